/*
 * Implements the plug-in instance: the constructor binds the base's events to private handlers,
 * which build and replace the configuration, the per-data-source components and the rule set. LOAD
 * makes a TDataSourceCfg and reloads it, UNLOAD drops the rules and the configuration, and state
 * changes rebuild DataSourceDMs to match DataSources. Data calls run under ProcessingLock: they
 * move rows the timers queued in PendingRows into OutputRows, pass the block to its source's
 * component with the current Rules, and deliver sends and log lines only after the lock is
 * released. On OK, the options dialog replaces the configuration with one freshly reloaded.
 */
#include "engine/plugin_dm.h"

#include <algorithm>
#include <filesystem>

#include "module/instance_registry.h"
#include "platform/files.h"
#include "platform/tick_count.h"
#include "rules/rule_lists.h"
#include "settings/settings_bridge.h"
#include "texts/language_translator.h"
#include "ui/front_end_loader.h"
#include "ui/options_dialog.h"

namespace webrill::engine {

TaPlugin::TaPlugin(const TPluginCallRec& rec) : TzunPlugin(rec) {
    Description = "Webrill";
    LogTitle = "Webrill";
    ModuleType = WR_MODULE_BIT(mttDataParser);
    IsMultiThreadSupported = true;
    MinVersion = 4.0f;
    Properties = rules::PluginSettingsLines();
    OnLoad = [this](TzunPlugin&, TPluginCallRec&, int32_t&) { zunPluginLoad(); };
    OnUnload = [this](TzunPlugin&, TPluginCallRec&, int32_t&) { zunPluginUnload(); };
    OnStateChanged = [this](TzunPlugin&, TModuleTypes types) { zunPluginStateChanged(types); };
    OnBeforeGetParserItems = [this](TzunPlugin&) { zunPluginBeforeGetParserItems(); };
    OnSaveSettingsNow = [this](TzunPlugin&) { zunPluginSaveSettingsNow(); };
    OnLoadSettingsNow = [this](TzunPlugin&) { zunPluginLoadSettingsNow(); };
    OnProcessData = [this](TzunPlugin&, TPluginCallRec& rec, int32_t& result) {
        zunPluginProcessData(rec, result);
    };
    OnShowOptionsDialog = [this](TzunPlugin&, TPluginCallRec& rec, bool& success) {
        zunPluginShowOptionsDialog(rec, success);
    };
    // reason receives why the front end could not be loaded; the dialog handler writes it to the
    // error log.
    MakeDialogFrontEnd = [this](std::string& reason) {
        return ui::LoadFrontEnd(ModuleFolder + ui::kFrontEndModuleName, reason);
    };
    OnGetData = [this](TzunPlugin&, TPluginCallRec&, int32_t& result) {
        HandOverPendingRows();  // the base holds the processing lock around this handler
        result = 0;
    };
    // The translator must be installed before zunPluginCreate, which translates TextResources with
    // Translator when one is set.
    MakeTranslator();
    zunPluginCreate();
}

// Drops the file name's last extension: "webrill.dll" gives ModuleFolder + "webrill.lng"; a name
// without a dot keeps all of it, since rfind gives npos and substr then takes the whole string.
std::string TaPlugin::LanguageFilePath() const {
    const std::string name = ModuleFileName.substr(0, ModuleFileName.rfind('.'));
    return ModuleFolder + name + ".lng";
}

// The swap happens under ProcessingLock, so a data call uses either the old set or the new one
// whole; the old set, left in the parameter, is released only after the lock is gone.
void TaPlugin::ReplaceRules(std::shared_ptr<const RuleSet> rules) {
    std::lock_guard processing(ProcessingLock);
    Rules.swap(rules);
}

void TaPlugin::MakeTranslator() {
    auto translator = std::make_unique<texts::TLanguageTranslator>();
    translator->LanguageFile = LanguageFilePath();
    // When the file is missing, or whether it exists cannot be found out, LanguageFile is left
    // empty.
    std::error_code error;
    if (!std::filesystem::exists(platform::PathOf(translator->LanguageFile), error))
        translator->LanguageFile.clear();
    // The module's messages, and the grid's headers and choices of the options dialog.
    translator->ComponentProperties.insert(
        translator->ComponentProperties.end(),
        {"MsgNoData", "MsgWriteComplete", "MsgWriteCompleteError", "Columns", "Header", "ComboItems"});
    // Copied before the call because the order in which its arguments are initialised is
    // unspecified, so reading translator inside the call could follow the move.
    const std::string file = translator->LanguageFile;
    InstallTranslator(std::move(translator), file);
}

TaPlugin::~TaPlugin() {
    // The components' timers take the processing lock: they stop before the rest goes.
    DataSourceDMs.clear();
}

TSerialPortDM* TaPlugin::FindDataSourceDM(uint32_t dataSourceId) {
    for (auto dm = DataSourceDMs.rbegin(); dm != DataSourceDMs.rend(); ++dm) {
        if ((*dm)->DataSourceId == dataSourceId) return dm->get();
    }
    return nullptr;
}

// An empty Language is stored as "NONE" before the texts are translated from "EN"; Closed stays
// true until LOAD.
void TaPlugin::zunPluginCreate() {
    TextResources = std::make_unique<texts::TTextResources>();
    if (Language.empty()) Language = "NONE";
    if (Translator) Translator->TranslateObject(*TextResources, Language, "EN");
    Closed = true;
}

// Data calls answer -1 until the reload puts a rule set in Rules.
void TaPlugin::zunPluginLoad() {
    Config = std::make_unique<TDataSourceCfg>(*this);
    Closed = false;
    Config->Reload(kAllModuleTypes);
}

// ReplaceRules waits for a data call that holds ProcessingLock; after it, data calls find no Rules
// and answer -1.
void TaPlugin::zunPluginUnload() {
    Closed = true;
    ReplaceRules(nullptr);
    Config.reset();
}

void TaPlugin::zunPluginStateChanged(TModuleTypes types) {
    // Components dropped from the list gather here, to be freed once the lock is released.
    std::vector<std::unique_ptr<TSerialPortDM>> removed;
    {
        std::lock_guard processing(ProcessingLock);
        std::vector<std::unique_ptr<TSerialPortDM>> kept;
        // removed takes the whole old list; a component whose source is still listed is moved back
        // into kept, so it keeps its state.
        removed.swap(DataSourceDMs);
        // With no active module type, every component is dropped.
        if (ActiveModuleTypes() != 0) {
            for (const module::TConfigDataSource& source : DataSources) {
                const auto id = static_cast<uint32_t>(source.Id);
                // Searching from the back takes the newest old component for the id; the entry it
                // leaves behind is null, which the test skips.
                auto same = std::find_if(removed.rbegin(), removed.rend(),
                                         [&](auto& dm) { return dm && dm->DataSourceId == id; });
                if (same != removed.rend()) {
                    kept.push_back(std::move(*same));
                } else if (std::none_of(kept.begin(), kept.end(),
                                        [&](auto& dm) { return dm->DataSourceId == id; })) {
                    kept.push_back(std::make_unique<TSerialPortDM>(*this, id, source.Name, source.FullName));
                }
            }
        }
        DataSourceDMs = std::move(kept);
    }
    // Freed outside the lock: each waits for its timer's handler, which takes the lock.
    removed.clear();
    // The configuration reloads after the lock is released, with the new components already in
    // place.
    if (Config) Config->Reload(types);
}

void TaPlugin::zunPluginBeforeGetParserItems() {
    if (!Config) return;
    ClearDeclaredItems();
    module::AddBuiltInItems(DeclaredItems, true);
    for (const rules::TParserItem& item : rules::BuildParserItemList(*Config, ModuleState(mttDataParser))) {
        std::string caption = item.Caption;
        // Caption "Host name" with Name "Host" gives "Host name (Host)"; an empty caption gives
        // "Host"; a caption equal to the name stays as it is.
        if (caption.empty()) {
            caption = item.Name;
        } else if (caption != item.Name) {
            caption += " (" + item.Name + ")";
        }
        AddDeclaredItem(item.Name, caption, module::ItemTypeIndex(item.DataTypeName), "0");
    }
}

void TaPlugin::zunPluginSaveSettingsNow() {
    if (!Config) return;
    std::string failure;
    // A false return and an exception both end in one error log line; UnwritableStoreMessage gives
    // the text for the false return.
    try {
        if (!settings::SaveSettings(*this, *Config, Properties))
            failure = settings::UnwritableStoreMessage(*this);
    } catch (const std::exception& error) {
        failure = error.what();
    }
    if (!failure.empty()) LogNow(module::kLogError, "The settings could not be saved (" + failure + ")");
}

void TaPlugin::zunPluginLoadSettingsNow() {
    if (Config) Config->Reload(kAllModuleTypes);
}

void TaPlugin::zunPluginProcessData(TPluginCallRec& rec, int32_t& result) {
    // The lease lives past the locked scope so that Deliver can run after the lock is released.
    CallWorkLease work;
    {
        std::lock_guard processing(ProcessingLock);
        // Only a missing rule set answers -1; every later early return answers 0, and so does a
        // block whose processing throws.
        result = -1;
        if (!Rules) return;
        // Queued rows go to OutputRows even on calls whose block is then ignored.
        HandOverPendingRows();
        result = 0;
        if (Closed) return;
        TSerialPortDM* component = FindDataSourceDM(rec.DataSourceId);
        if (component == nullptr) return;
        // Only calls that include the data parser module type, and only while that module state is
        // on.
        if ((rec.ModuleTypes & WR_MODULE_BIT(mttDataParser)) == 0 || !ModuleState(mttDataParser)) return;
        if (rec.DataSize <= 0 || rec.Data == nullptr) return;
        // Every early return above also skips Deliver; only a block that gets this far has its
        // work delivered.
        work->Begin(*this);
        try {
            result = component->ProcessBlock(rec, platform::TickCount(), *Rules, *work);
        } catch (const std::exception&) {
            // Nothing but the program's own failure (out of memory) gets here: this block is dropped.
        }
        // Runs after every block that reached the component, also one whose processing threw.
        component->KeepChecking();
    }
    // Sends and log lines may wait: they go out once the lock is released.
    work->Deliver(*this);
}

// Nothing happens when the host gave no OutputRows list or nothing is queued; otherwise the queue
// is appended and emptied, so each row is handed over once.
void TaPlugin::HandOverPendingRows() {
    if (OutputRows == nullptr || PendingRows.View().Count() == 0) return;
    abi::ParamsList(OutputRows).AppendFrom(PendingRows.Raw());
    PendingRows.View().Clear();
}

void TaPlugin::zunPluginShowOptionsDialog(TPluginCallRec& rec, bool& success) {
    // success stays false when no front end could be made and when the dialog ends with anything
    // but OK.
    success = false;
    std::string reason;
    std::unique_ptr<ui::IDialogFrontEnd> frontEnd = MakeDialogFrontEnd ? MakeDialogFrontEnd(reason) : nullptr;
    if (!frontEnd) {
        LogNow(module::kLogError, "The options dialog cannot be shown: " + reason);
        return;
    }
    // The form is centred over the host's window, which only the front end can read.
    struct OwnerReader {
        TaPlugin& Plugin;
        // ReadWindowRect holds a pointer into frontEnd; reader, declared after frontEnd, is
        // destroyed before it on every way out, so the handler is cleared first.
        ~OwnerReader() { Plugin.ReadWindowRect = nullptr; }
    } reader{*this};
    ReadWindowRect = [front = frontEnd.get()](uintptr_t window, module::TRect& rect) {
        ui::WindowBounds bounds;
        if (!front->ReadWindowBounds(window, bounds)) return false;
        rect = {bounds.Left, bounds.Top, bounds.Right, bounds.Bottom};
        return true;
    };
    ui::TfrmOption form(*this, Properties, TextResources->MsgRegExpError, frontEnd->Services());
    form.Tag = (rec.ModuleTypes & WR_MODULE_BIT(mttDataQuery)) != 0 ? 0 : 10;
    form.Show();
    const ui::ModalResult result = frontEnd->RunModal(form, OwnerForm);
    form.Close(result);
    if (result != ui::ModalResult::OK) return;
    success = true;
    if (!Config) return;  // not loaded: LOAD will read what was saved
    // The new configuration reads what the dialog saved and puts its rules in place.
    auto config = std::make_unique<TDataSourceCfg>(*this);
    config->Reload(kAllModuleTypes);
    // The old configuration is freed when config goes out of scope, after the swap.
    Config.swap(config);
}

// Every instance the host asks for becomes a new TaPlugin made from that call record.
void RegisterPluginClass() {
    module::SetPluginClass([](const TPluginCallRec& rec) { return std::make_unique<TaPlugin>(rec); });
}

}  // namespace webrill::engine
