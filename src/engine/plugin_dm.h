#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "engine/data_source_cfg.h"
#include "engine/serial_port_dm.h"
#include "module/plugin.h"
#include "rules/rule_context.h"
#include "rules/rule_lists.h"
#include "texts/text_resources.h"
#include "ui/front_end.h"

namespace webrill::engine {

// This plug-in: the HTTP request parser instance. It sets the base's published properties and
// handles the base's events.
class TaPlugin : public module::TzunPlugin {
  public:
    explicit TaPlugin(const TPluginCallRec& rec);
    ~TaPlugin() override;

    std::vector<std::string> Properties;  // the settings list
    std::unique_ptr<texts::TTextResources> TextResources;
    std::unique_ptr<TDataSourceCfg> Config;  // present between LOAD and UNLOAD
    std::atomic<bool> Closed{true};
    std::unique_ptr<rules::TParserItemList> ParserItems;
    std::unique_ptr<rules::TFilterList> Filters;
    // One per data source, made and freed by state changes; guarded by ProcessingLock.
    std::vector<std::unique_ptr<TSerialPortDM>> DataSourceDMs;
    // Rows of requests the timers exported. They join OutputRows at the host's next data call, so
    // that the host can read OutputRows between its calls without a timer appending meanwhile.
    // Guarded by ProcessingLock.
    abi::OwnedParamsList PendingRows{abi::NewRowsParamsList()};

    // The language file: the library's path with the extension ".lng".
    std::string LanguageFilePath() const;
    // What the rules read of this instance: its settings, its messages, and its log, to which each
    // message goes at once as an error. Valid while Config is (between LOAD and UNLOAD).
    rules::TRuleContext RuleContext();
    // Makes the options dialog's front end; by default from the module next to the library.
    std::function<std::unique_ptr<ui::IDialogFrontEnd>(std::string& reason)> MakeDialogFrontEnd;

    // The data source's component, the last made first; none when there is none.
    TSerialPortDM* FindDataSourceDM(uint32_t dataSourceId);

  private:
    void MakeTranslator();
    void zunPluginCreate();
    void zunPluginLoad();
    void zunPluginUnload();
    void zunPluginStateChanged(TModuleTypes types);
    void zunPluginBeforeGetParserItems();
    void zunPluginSaveSettingsNow();
    void zunPluginLoadSettingsNow();
    void zunPluginProcessData(TPluginCallRec& rec, int32_t& result);
    void zunPluginShowOptionsDialog(TPluginCallRec& rec, bool& success);
    void HandOverPendingRows();
};

// Makes TaPlugin the class of new instances.
void RegisterPluginClass();

}  // namespace webrill::engine
