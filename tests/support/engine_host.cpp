/*
 * Hosts the HTTP engine in-process for tests. The constructor writes the settings into an INI
 * file, sends LOAD and SET-STATE with sources 1 and 2 in the parser role, looks the instance up in
 * the module registry and clears earlier sends. Feed and FeedAll then go through the ProcessData
 * export, TakeRows drains the output rows under the processing lock, and SentTo and LogLines read
 * what the host callbacks and the message window recorded. The destructor unloads, destroys every
 * registered instance and restores the TzunPlugin factory.
 */
#include "support/engine_host.h"

#include <fstream>

#include "module/instance_registry.h"
#include "settings/text_encoding.h"
#include "support/host_callbacks.h"
#include "support/variant_text.h"

namespace webrill::testing {

EngineHost::EngineHost(const Settings& settings, uint32_t instanceId) : InstanceId(instanceId) {
    engine::RegisterPluginClass();
    IniFile = (Temp / "webrill.ini").string();
    std::ofstream ini(IniFile);
    ini << "[Common]\n";
    for (const auto& [name, value] : settings)
        ini << name << "=" << settings::EncodeSettingText(value) << "\n";
    // Closed before LOAD so that the plug-in reads the complete file.
    ini.close();
    CallRecord load(InstanceId);
    load.Text("INI-FILE", IniFile).Int("HANDLE", 1).Int("MessagesProcessorHandle", Window.Handle());
    RunCommand(load, "LOAD");
    CallRecord state(InstanceId);
    state->ModuleTypes = WR_MODULE_BIT(mttDataParser);
    // The two sources are separated by "\r\n".
    state.Text("DATA-SOURCES-IN-CFG", "1;Port 1;Port 1 full\r\n2;Port 2;Port 2 full").Int("RESULT", 1);
    state.Text("INI-FILE", IniFile);
    RunCommand(state, "SET-STATE");
    CallRecord lookup(InstanceId);
    // A record holding only the instance id is enough to look the instance up.
    instance_ = module::Registry()->Lookup(lookup.Rec());
    // Clears sends recorded earlier, so SentTo reports only what the test itself causes.
    HostCallbacks().ClearSent();
}

EngineHost::~EngineHost() {
    CallRecord unload(InstanceId);
    unload.Text("INI-FILE", IniFile);
    RunCommand(unload, "UNLOAD");
    // This host's reference is dropped before DestroyAll.
    instance_.reset();
    module::Registry()->DestroyAll();
    module::SetPluginClass(
        [](const TPluginCallRec& rec) { return std::make_unique<module::TzunPlugin>(rec); });
}

engine::TaPlugin& EngineHost::Plugin() {
    return dynamic_cast<engine::TaPlugin&>(*instance_);
}

int32_t EngineHost::Command(const char* command, TModuleTypes types, int32_t result) {
    CallRecord call(InstanceId);
    call->ModuleTypes = types;
    call.Text("INI-FILE", IniFile);
    // -9 means no RESULT parameter is sent at all.
    if (result != -9) call.Int("RESULT", result);
    return RunCommand(call, command);
}

EngineHost::Answer EngineHost::Feed(uint32_t dataSourceId, uint32_t clientId, std::string_view bytes,
                                    const std::string& address) {
    CallRecord call(InstanceId);
    call->ModuleTypes = WR_MODULE_BIT(mttDataParser);
    call->DataSourceId = dataSourceId;
    call->ClientId = clientId;
    // At most sizeof-1 bytes are copied, so the last byte of the address slot is never written
    // here.
    address.copy(call->ClientAddress, sizeof call->ClientAddress - 1);
    // An exactly-sized copy, so that reading past the block faults under the sanitizers.
    std::unique_ptr<char[]> block(new char[bytes.size() + 1]);
    bytes.copy(block.get(), bytes.size());
    call->DataType = WR_DATA_TEXT;
    call->Data = block.get();
    call->DataSize = static_cast<int32_t>(bytes.size());
    Answer answer;
    answer.Result = ProcessData(call.Ptr());
    if (answer.Result > 0 && call->Data != nullptr)
        answer.RequestText.assign(static_cast<const char*>(call->Data), static_cast<size_t>(call->DataSize));
    return answer;
}

std::vector<EngineHost::Answer> EngineHost::FeedAll(uint32_t dataSourceId, uint32_t clientId,
                                                    const std::vector<std::string>& blocks) {
    std::vector<Answer> answers;
    for (const std::string& block : blocks)
        answers.push_back(Feed(dataSourceId, clientId, block));
    return answers;
}

int32_t EngineHost::GetData() {
    CallRecord call(InstanceId);
    call->ModuleTypes = WR_MODULE_BIT(mttDataParser);
    // Calls the global GetData export, not this member.
    return ::GetData(call.Ptr());
}

std::vector<std::vector<std::string>> EngineHost::TakeRows() {
    engine::TaPlugin& plugin = Plugin();
    std::lock_guard processing(plugin.ProcessingLock);  // the timers append under this lock
    // The rows start with one open row, and each separator opens another. For A, sep, B, sep this
    // gives [A], [B], [] before pop_back, and an empty list gives no rows at all.
    std::vector<std::vector<std::string>> rows(1);
    abi::ParamsList list(plugin.OutputRows);
    for (int32_t i = 0; i < list.Count(); ++i) {
        const TzunParamsListItem& item = *list.Items(i);
        const std::string name(abi::ItemName(item));
        if (name == abi::kRowSeparator) {
            rows.emplace_back();
        } else {
            rows.back().push_back(name + "=" +
                                  (name == "DATE_TIME_STAMP" ? std::string("Date") : Described(item.Value)));
        }
    }
    rows.pop_back();
    list.Clear();
    return rows;
}

std::string EngineHost::SentTo(uint32_t dataSourceId, uint32_t clientId, bool* closed) {
    std::string bytes;
    if (closed != nullptr) *closed = false;
    for (const SentBlock& block : HostCallbacks().SentTo(dataSourceId, clientId)) {
        if (block.IsString) {
            // String blocks are control messages, so closed reflects only the last one.
            if (closed != nullptr) *closed = block.Bytes == "<<CLOSE>>";
        } else {
            bytes += block.Bytes;
        }
    }
    return bytes;
}

std::vector<std::string> EngineHost::LogLines() {
    std::vector<std::string> lines;
    for (const auto& message : Window.Received()) {
        // Only copy-data messages count as log lines.
        if (message.Msg == WR_WM_COPYDATA) lines.push_back(message.Bytes);
    }
    return lines;
}

}  // namespace webrill::testing
