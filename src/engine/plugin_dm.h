#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "abi/params_list.h"
#include "engine/data_source_cfg.h"
#include "engine/row_items.h"
#include "engine/rule_set.h"
#include "engine/serial_port_dm.h"
#include "module/plugin.h"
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
    // Present between LOAD and UNLOAD; read and replaced by the commands and the dialog only.
    std::unique_ptr<TDataSourceCfg> Config;
    std::atomic<bool> Closed{true};
    // What requests are handled by: the settings and the compiled filters and parser items,
    // replaced whole by every reload; present between LOAD and UNLOAD. Guarded by ProcessingLock.
    std::shared_ptr<const RuleSet> Rules;
    // One per data source, made and freed by state changes; guarded by ProcessingLock.
    std::vector<std::unique_ptr<TSerialPortDM>> DataSourceDMs;
    // Rows of requests the timers exported. They join OutputRows at the host's next data call, so
    // that the host can read OutputRows between its calls without a timer appending meanwhile.
    // Guarded by ProcessingLock.
    abi::OwnedParamsList PendingRows{abi::NewRowsParamsList()};
    // The texts of field names the rows share. Guarded by ProcessingLock.
    NameTexts FieldNames;

    // The language file: the library's path with the extension ".lng".
    std::string LanguageFilePath() const;
    // A translator for the language file, when there is one, and its language.
    void MakeTranslator();
    // Puts a new rule set in place for the requests that come after.
    void ReplaceRules(std::shared_ptr<const RuleSet> rules);
    // Makes the options dialog's front end; by default from the module next to the library.
    std::function<std::unique_ptr<ui::IDialogFrontEnd>(std::string& reason)> MakeDialogFrontEnd;

    // The data source's component, the last made first; none when there is none.
    TSerialPortDM* FindDataSourceDM(uint32_t dataSourceId);

  private:
    void zunPluginCreate();
    void zunPluginLoad();
    void zunPluginUnload();
    void zunPluginStateChanged(TModuleTypes types);
    void zunPluginBeforeGetParserItems();
    void zunPluginSaveSettingsNow();
    void zunPluginLoadSettingsNow();
    void zunPluginProcessData(TPluginCallRec& rec, int32_t& result);
    void zunPluginShowOptionsDialog(TPluginCallRec& rec, bool& success);
    // Under ProcessingLock.
    void HandOverPendingRows();
};

// Makes TaPlugin the class of new instances.
void RegisterPluginClass();

}  // namespace webrill::engine
