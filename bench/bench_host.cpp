/*
 * Drives one plug-in instance through its two exports the way a host would. The constructor writes
 * the settings to an INI file of the instance's own and sends LOAD and then SET-STATE with the
 * parser role, throwing if either answers non-zero. Feed hands each block to ProcessData as data
 * source 1 and empties any rows list it gets back. The destructor sends UNLOAD twice, the second
 * time with the release flag, then deletes the INI file and its lock file.
 */
#include "bench_host.h"

#include <dlfcn.h>
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "abi/params_list.h"
#include "engine/plugin_dm.h"
#include "platform/named_lock.h"
#include "settings/ini_backend.h"
#include "settings/text_encoding.h"
#include "support/scoped_environment.h"

// The host functions the plug-in looks up: responses go nowhere.
extern "C" __attribute__((visibility("default"))) int32_t WEBRILL_STDCALL fSendData(uint32_t, uint32_t,
                                                                                    uint32_t, const void*,
                                                                                    int32_t) {
    // Both host callbacks accept every call, discard it and answer 0.
    return 0;
}
extern "C" __attribute__((visibility("default"))) int32_t WEBRILL_STDCALL fSendString(uint32_t, uint32_t,
                                                                                      uint32_t, const char*) {
    return 0;
}

namespace webrill::bench {

namespace {

uint32_t NextInstanceId() {
    // Incremented before it is returned, so the first instance gets 1001 and the next 1002;
    // distinct ids give each instance its own INI file name.
    static uint32_t next = 1000;
    return ++next;
}

std::string IniFileText(const std::map<std::string, std::string>& settings) {
    // Everything goes under one [Common] section, with keys in the map's sorted order; an empty
    // map yields only the section line. Only values pass through EncodeSettingText; names are
    // written as they are.
    std::string text = "[Common]\n";
    for (const auto& [name, value] : settings)
        text += name + "=" + settings::EncodeSettingText(value) + "\n";
    return text;
}

// One folder per process for every instance's files. The registry hives and the lock files are
// pointed there once: glibc keeps every string setenv makes, which a fuzzer would count as a leak of
// each input. The folder goes when the process ends.
class HarnessFolder {
  public:
    HarnessFolder() {
        // mkdtemp rewrites the XXXXXX in place, so pattern then holds the folder's real name; a
        // failure throws out of the first HarnessPath call, and so out of the first BenchHost
        // constructor.
        char pattern[] = "/tmp/webrill-bench-XXXXXX";
        if (mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
        environment_.Set("WEBRILL_REGISTRY_LOCAL_MACHINE", path_ + "/lm.sqlite");
        environment_.Set("WEBRILL_REGISTRY_CURRENT_USER", path_ + "/cu.sqlite");
        environment_.Set("TMPDIR", path_);
    }
    ~HarnessFolder() {
        std::error_code error;
        std::filesystem::remove_all(path_, error);
    }
    const std::string& Path() const { return path_; }

  private:
    std::string path_;
    testing::ScopedEnvironment environment_;
};

const std::string& HarnessPath() {
    // A function-local static, built on the first call only and destroyed when the process exits.
    static const HarnessFolder folder;
    return folder.Path();
}

}  // namespace

BenchHost::Exports BenchHost::Linked() {
    engine::RegisterPluginClass();
    return {&ExecutePluginCommand, &ProcessData};
}

BenchHost::Exports BenchHost::Loaded(const std::string& path) {
    // RTLD_NOW resolves every symbol at load, so an unresolved one fails here rather than on the
    // first call; the handle is not kept, so the library stays loaded.
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) throw std::runtime_error(std::string("cannot load the plug-in: ") + dlerror());
    Exports exports{reinterpret_cast<TExecutePluginCommand>(dlsym(library, "ExecutePluginCommand")),
                    reinterpret_cast<TProcessData>(dlsym(library, "ProcessData"))};
    if (exports.Execute == nullptr || exports.Process == nullptr)
        throw std::runtime_error("missing exports in " + path);
    return exports;
}

BenchHost::BenchHost(const std::map<std::string, std::string>& settings, Exports exports)
    : BenchHost(IniText{IniFileText(settings)}, exports) {}

int32_t BenchHost::Run(const char* command, abi::ParamsList params, TModuleTypes types, bool release) {
    params.SetValue("COMMAND", abi::Variant::Adopt(abi::VarOleText(command)).Raw(), true);
    // Value-initialised, so every field not set below is zero.
    TPluginCallRec rec{};
    rec.RecSize = sizeof rec;
    rec.InstanceId = instanceId_;
    rec.ModuleTypes = types;
    rec.Params = params.Raw();
    if (release) rec.ReleaseFlag = WR_RELEASE_FLAG;
    return exports_.Execute(&rec);
}

BenchHost::BenchHost(IniText iniText, Exports exports) : exports_(exports), instanceId_(NextInstanceId()) {
    iniFile_ = HarnessPath() + "/webrill-" + std::to_string(instanceId_) + ".ini";
    const std::string& ini = iniFile_;
    std::ofstream(ini, std::ios::binary) << iniText.Text;
    abi::OwnedParamsList params;
    params.View().SetValue("INI-FILE", abi::Variant::Adopt(abi::VarOleText(ini)).Raw(), true);
    params.View().SetValue("HANDLE", abi::VarInt32(1), true);
    if (const int32_t loaded = Run("LOAD", params.View()); loaded != 0)
        throw std::runtime_error("LOAD answered " + std::to_string(loaded));
    // The same list goes on to SET-STATE, so that call also carries INI-FILE and HANDLE; data
    // source 1 declared here is the one Feed names in every record.
    params.View().SetValue("DATA-SOURCES-IN-CFG", abi::Variant::Adopt(abi::VarOleText("1;Bench;Bench")).Raw(),
                           true);
    params.View().SetValue("RESULT", abi::VarInt32(1), true);
    if (const int32_t set = Run("SET-STATE", params.View(), WR_MODULE_BIT(mttDataParser)); set != 0)
        throw std::runtime_error("SET-STATE answered " + std::to_string(set));
}

BenchHost::~BenchHost() {
    abi::OwnedParamsList params;
    Run("UNLOAD", params.View());
    Run("UNLOAD", params.View(), 0, true);
    std::remove(iniFile_.c_str());
    // The lock file's path comes from the lock name IniBackend derives for this INI file, so the
    // shared folder keeps none of this instance's files.
    std::remove(platform::NamedLock::LockFilePath(settings::IniBackend::LockName(iniFile_)).c_str());
}

int32_t BenchHost::Command(const char* command) {
    abi::OwnedParamsList params;
    return Run(command, params.View());
}

int32_t BenchHost::Feed(uint32_t clientId, std::string_view block) {
    TPluginCallRec rec{};
    rec.RecSize = sizeof rec;
    rec.InstanceId = instanceId_;
    rec.ModuleTypes = WR_MODULE_BIT(mttDataParser);
    rec.DataSourceId = 1;
    rec.ClientId = clientId;
    // 15 bytes copies the 14 characters and the terminating NUL.
    std::memcpy(rec.ClientAddress, "10.0.0.7:40000", 15);
    rec.Params = callParams_.Raw();
    rec.DataType = WR_DATA_TEXT;
    rec.Data = const_cast<char*>(block.data());
    rec.DataSize = static_cast<int32_t>(block.size());
    const int32_t result = exports_.Process(&rec);
    // A returned rows list is emptied, as a host that takes the rows would, so repeated Feeds do
    // the same work instead of growing a list.
    if (rec.ResultType == WR_DATA_LIST && rec.ResultValue != 0)
        abi::ParamsList(reinterpret_cast<TzunParamsList*>(rec.ResultValue)).Clear();
    return result;
}

std::map<std::string, std::string> RealisticRules() {
    return {
        {"Filter", "1||0||/favicon.ico||0\r\n1||1||^(PUT|DELETE) ||0\r\n2||0||HTTP/1.||0\r\n"},
        {"Parser config",
         "Device|device|2|Integer||||||||\r\n"
         "Temperature|temp|6|Float|||||NULL|temp=(-?[\\d.]+)|1|\r\n"
         "Agent|agent|6|String|||||none|User-Agent: ([^\\r\\n]+)|1|\r\n"
         "Method|method|3|String|1|4|||||\r\n"
         "Taken|taken|4|Date|||&|3|24.12.2023|||\r\n"},
    };
}

}  // namespace webrill::bench
