// Command dispatch of the module base: LOAD, UNLOAD, SET-ITEMS, SET-STATE, ITEMS, EVENTS-SUPPORT,
// EVENT, the settings commands and custom commands.
#include <cctype>

#include "abi/errors.h"
#include "abi/params_list.h"
#include "abi/text_trim.h"
#include "module/call_params.h"
#include "module/call_record.h"
#include "module/plugin.h"

namespace webrill::module {

namespace {

// Shared icon of the host: a count of the instances that took it. There is no icon to load on this
// platform; the count is kept so that the first and the last instance are known.
std::atomic<int32_t> gSharedIconCount{0};

// Enters the command lock and checks that this is the only command in progress.
class CommandScope {
  public:
    // Increments the depth before checking it. A nested command on the same thread gets past the
    // recursive lock and sees 2, so it undoes its increment and throws. Because the constructor
    // threw, the destructor never runs for that scope and the outer command keeps its depth of 1.
    // The already-built lock_ member still releases.
    explicit CommandScope(TzunPlugin& plugin) : plugin_(plugin), lock_(plugin.CommandLock) {
        if (++plugin_.CommandDepth != 1) {
            --plugin_.CommandDepth;
            throw EAssertionFailed(kAssertionFailure, kPluginModuleUnit);
        }
    }
    ~CommandScope() { --plugin_.CommandDepth; }
    CommandScope(const CommandScope&) = delete;
    CommandScope& operator=(const CommandScope&) = delete;

  private:
    TzunPlugin& plugin_;
    // Recursive lock: other threads wait here, while the same thread re-entering passes and is
    // refused by the depth check instead.
    std::lock_guard<std::recursive_mutex> lock_;
};

// The n-th ";"-separated field (from 0), trimmed; empty when the line has fewer.
std::string Field(std::string_view line, size_t n) {
    // Example: for "12;Name;Full" and n=1, the first find gives 2, so start is 3 and end is 7,
    // yielding "Name". For n=3 the third find fails and the result is empty.
    size_t start = 0;
    for (size_t i = 0; i < n; ++i) {
        start = line.find(';', start);
        if (start == std::string_view::npos) return {};
        ++start;
    }
    const size_t end = line.find(';', start);
    return std::string(abi::TrimControls(
        line.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start)));
}

// Accepts an optional sign followed by digits only, over the whole int32 range; value is untouched
// on false. "-2147483648" passes the loop bound and fits. "+2147483648" passes the loop but fails
// the INT32_MAX check. The loop stops once the magnitude exceeds 2^31, so long digit strings
// cannot overflow the int64.
bool ReadDecimal(const std::string& text, int32_t& value) {
    if (text.empty()) return false;
    size_t i = text[0] == '-' || text[0] == '+' ? 1 : 0;
    if (i == text.size()) return false;
    int64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
        magnitude = magnitude * 10 + (text[i] - '0');
        if (magnitude > 2147483648LL) return false;
    }
    const int64_t signedValue = text[0] == '-' ? -magnitude : magnitude;
    if (signedValue > INT32_MAX) return false;
    value = static_cast<int32_t>(signedValue);
    return true;
}

// Runs fn and swallows any exception, so an optional callback or a cleanup step cannot stop the
// steps that follow it.
template <class Fn>
void Dropping(Fn fn) {
    try {
        fn();
    } catch (...) {
    }
}

}  // namespace

// The scope is taken first, so language, window handle and owner form change only under the
// command lock. Each is updated only when its parameter is present.
int32_t TzunPlugin::ExecuteCommand(const std::string& command, TPluginCallRec& rec) {
    CommandScope scope(*this);
    UpdateLanguage(rec);
    if (auto window = ReadIntParam(rec.Params, "MessagesProcessorHandle")) MessagesProcessorHandle = *window;
    if (auto owner = ReadIntParam(rec.Params, "OWNERFORM")) OwnerForm = static_cast<uint32_t>(*owner);
    return Dispatch(command, rec);
}

int32_t TzunPlugin::Dispatch(const std::string& command, TPluginCallRec& rec) {
    // LOAD, UNLOAD, EVENT and custom commands catch their own exceptions; the others leave for the
    // export, which reports them.
    auto guarded = [](auto fn) -> int32_t {
        try {
            return fn();
        } catch (...) {
            return WR_RESULT_EXCEPTION;
        }
    };
    abi::ParamsList params(rec.Params);
    if (command == "LOAD") {
        return guarded([&] {
            Load(rec);
            return 0;
        });
    }
    if (command == "UNLOAD") {
        return guarded([&] {
            Unload(rec);
            return 0;
        });
    }
    // Refused unless ITEMS is text; the parser-items callback runs only after the declared items
    // were replaced.
    if (command == "SET-ITEMS") {
        const abi::Variant items = params.GetValue("ITEMS");
        if (!abi::VarIsText(items.Raw())) return WR_RESULT_REFUSED;
        ParseDeclaredItems(DeclaredItems, abi::VarToText(items.Raw()), true);
        if (OnSetParserItems) OnSetParserItems(*this);
        return 0;
    }
    if (command == "SET-STATE") return SetState(rec);
    // Writes into an existing RESULT item and refuses when there is none; the callback runs before
    // the text is built, so it can still change DeclaredItems.
    if (command == "ITEMS") {
        TzunParamsListItem* result = params.FindItem("RESULT");
        if (result == nullptr) return WR_RESULT_REFUSED;
        if (OnBeforeGetParserItems) OnBeforeGetParserItems(*this);
        ItemsText = DeclaredItemsText(DeclaredItems);
        abi::ItemSetValue(*result, abi::Variant::Adopt(abi::VarOleText(ItemsText)).Raw());
        return 0;
    }
    if (command == "EVENTS-SUPPORT") {
        params.SetValue("RESULT", abi::Variant::Adopt(abi::VarOleText(EventsSupported)).Raw(), false);
        return 0;
    }
    // Refused without EVENT-TYPE and 0 without a handler. The handler starts from
    // WR_RESULT_REFUSED, so it must set result to report success.
    if (command == "EVENT") {
        const auto eventType = ReadTextParam(rec.Params, "EVENT-TYPE");
        if (!eventType) return WR_RESULT_REFUSED;
        if (!OnEvent) return 0;
        return guarded([&] {
            int32_t result = WR_RESULT_REFUSED;
            OnEvent(*this, *eventType, rec, result);
            return result;
        });
    }
    if (command == "SAVE-SETTINGS-NOW" || command == "LOAD-SETTINGS-NOW") {
        SettingsNow(rec, command == "LOAD-SETTINGS-NOW");
        // Reported as not handled even after the settings callbacks ran.
        return WR_RESULT_NOT_HANDLED;
    }
    // Every other command goes to the custom handler, with not handled as the default result.
    if (!OnExecuteCustomCommand) return WR_RESULT_NOT_HANDLED;
    return guarded([&] {
        int32_t result = WR_RESULT_NOT_HANDLED;
        OnExecuteCustomCommand(*this, command, rec, result);
        return result;
    });
}

void TzunPlugin::Load(TPluginCallRec& rec) {
    // Only the first LOAD does the work; later ones only count, so each UNLOAD pairs with one
    // LOAD.
    if (++LoadCount > 1) return;
    try {
        LoadFirst(rec);
    } catch (...) {
        --LoadCount;  // a LOAD that failed loaded nothing: the next one is the first again
        throw;
    }
}

void TzunPlugin::LoadFirst(TPluginCallRec& rec) {
    DialogShown = false;
    HostContext = rec.HostContext;
    RegistryPath = ReadTextParam(rec.Params, "RegistryPath").value_or("");
    INISectionPrefix = ReadTextParam(rec.Params, "INISectionPrefix").value_or("");
    // A nonzero HANDLE makes the main program the host module, releasing the one held before.
    // Otherwise a module loaded under ApplicationName is looked up, but only while none is held.
    if (auto handle = ReadIntParam(rec.Params, "HANDLE"); handle && *handle != 0) {
        platform::ReleaseModule(HostModule);
        HostModule = platform::MainProgramModule();
    }
    ApplicationName = ReadPathParam(rec.Params, "ApplicationName").value_or("");
    if (HostModule == nullptr && !ApplicationName.empty())
        HostModule = platform::FindLoadedModule(ApplicationName);
    CurrentIniFile = ReadPathParam(rec.Params, "INI-FILE").value_or("");
    {
        // The row lists are made under the processing lock that data calls use; lists that already
        // exist are kept.
        std::lock_guard processing(ProcessingLock);
        if (OutputRows == nullptr) OutputRows = abi::NewRowsParamsList();
        if (EventRows == nullptr) EventRows = abi::NewRowsParamsList();
    }
    // Runs after HostModule is settled, since the senders are looked up in it.
    TakeHostCallbacks();
    Unloaded = false;
    if (OnLoad) {
        int32_t result = 0;
        // The result is not read. An exception from OnLoad reaches Load, which takes the count
        // back.
        OnLoad(*this, rec, result);
    }
}

void TzunPlugin::TakeHostCallbacks() {
    // The senders are cleared first, so they stay null when there is no host module; the shared
    // count rises only when one is held.
    SendData = nullptr;
    SendString = nullptr;
    SendByte = nullptr;
    if (HostModule == nullptr) return;
    ++gSharedIconCount;
    SendData = reinterpret_cast<TfSendData>(platform::ModuleSymbol(HostModule, "fSendData"));
    SendString = reinterpret_cast<TfSendString>(platform::ModuleSymbol(HostModule, "fSendString"));
    SendByte = reinterpret_cast<TfSendByte>(platform::ModuleSymbol(HostModule, "fSendByte"));
}

void TzunPlugin::Unload(TPluginCallRec& rec) {
    --gSharedIconCount;
    // UNLOAD without LOAD makes the count -1, which is reset to 0, and then returns because the
    // count is not 0. Teardown runs only when the count falls exactly to 0.
    const int32_t count = --LoadCount;
    if (count < 0) LoadCount = 0;
    if (count != 0) return;
    Unloaded = true;
    for (auto& state : ModuleStates)
        state = false;
    const std::string iniFile = ReadPathParam(rec.Params, "INI-FILE").value_or("");
    // Settings are saved only when INI-FILE differs from the current path; the callback sees the
    // new path.
    if (iniFile != CurrentIniFile) {
        CurrentIniFile = iniFile;
        if (OnSaveSettingsNow) Dropping([&] { OnSaveSettingsNow(*this); });
    }
    if (OnUnload) {
        Dropping([&] {
            int32_t result = 0;
            OnUnload(*this, rec, result);
        });
    }
    DialogShown = false;
    ReleaseRows();
    platform::ReleaseModule(HostModule);
    HostModule = nullptr;
    MessagesProcessorHandle = 0;
}

void TzunPlugin::ReleaseRows() {
    // Data calls fill the rows under the processing lock; the lists go only when none is running.
    std::lock_guard processing(ProcessingLock);
    Dropping([&] { abi::DestroyParamsList(OutputRows); });
    OutputRows = nullptr;
    Dropping([&] { abi::DestroyParamsList(EventRows); });
    EventRows = nullptr;
}

int32_t TzunPlugin::SetState(TPluginCallRec& rec) {
    if (auto sources = ReadTextParam(rec.Params, "DATA-SOURCES-IN-CFG")) {
        DataSources.clear();
        // Each line reads "id;name;full name". Lines whose id is unreadable or -1 are skipped, and
        // an exception on one line drops only that line.
        for (const std::string& line : TThreadStringList::SplitLines(*sources)) {
            Dropping([&] {
                int32_t id;
                if (!ReadDecimal(Field(line, 0), id) || id == -1) return;
                DataSources.push_back({id, Field(line, 1), Field(line, 2)});
            });
        }
    }
    const auto result = ReadIntParam(rec.Params, "RESULT");
    // The data sources were already replaced before this refusal.
    if (!result) return WR_RESULT_REFUSED;
    // Each of the 8 type bits set in ModuleTypes gets true only when RESULT is 1. Example:
    // ModuleTypes 0b101 with RESULT 1 sets types 0 and 2; bits not set keep their state.
    for (int type = 0; type < 8; ++type) {
        if (rec.ModuleTypes & WR_MODULE_BIT(type)) ModuleStates[type] = *result == 1;
    }
    if (OnStateChanged) OnStateChanged(*this, rec.ModuleTypes);
    return 0;
}

void TzunPlugin::SettingsNow(TPluginCallRec& rec, bool load) {
    const std::string kept = CurrentIniFile;
    // Restore puts the kept path back on every exit, including exceptions from the callbacks.
    struct Restore {
        TzunPlugin& plugin;
        const std::string& kept;
        ~Restore() { plugin.CurrentIniFile = kept; }
    } restore{*this, kept};
    CurrentIniFile = ReadPathParam(rec.Params, "INI-FILE").value_or("");
    // LOAD-SETTINGS-NOW loads from the given file, then the path reverts, so its save callback
    // sees the kept file. SAVE-SETTINGS-NOW saves with the given file.
    if (load) {
        if (OnLoadSettingsNow) OnLoadSettingsNow(*this);
        CurrentIniFile = kept;
    }
    if (OnSaveSettingsNow) OnSaveSettingsNow(*this);
}

void TzunPlugin::UpdateLanguage(const TPluginCallRec& rec) {
    const auto language = ReadTextParam(rec.Params, "LANGUAGE");
    // Nothing changes while Language is still empty, or when LANGUAGE is absent, empty or
    // unchanged.
    if (!language || language->empty() || Language.empty() || *language == Language) return;
    // Clearing the flag lets ApplyLanguage run the translator again; it runs while Language still
    // holds the previous value.
    LanguageApplied = false;
    ApplyLanguage();
    if (OnChangeLanguage) {
        // Set before the callback so the callback sees the new language; it is set again
        // afterwards, so a change the callback makes to it does not stay.
        Language = *language;
        Dropping([&] { OnChangeLanguage(*this); });
    }
    Language = *language;
}

void TzunPlugin::ApplyLanguage() {
    if (LanguageApplied || Language.empty()) return;
    Dropping([&] { TranslateComponent(*this); });
    // Marked applied even when the translation threw, so it is not retried until the flag is
    // cleared again.
    LanguageApplied = true;
}

void TzunPlugin::TranslateComponent(TzunPlugin& component) {
    // An empty language becomes "NONE" before it is passed to the translator together with "EN".
    if (Language.empty()) Language = "NONE";
    if (Translator) Translator->Translate(component, Language, "EN");
}

}  // namespace webrill::module
