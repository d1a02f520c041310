/*
 * Loads the plug-in library with dlopen, resolves its twelve exports by name and accepts it only
 * at the host's interface version. PluginInstance then drives one instance through
 * ExecutePluginCommand, using a parameter list and call record of its own. ReadLogText drains an
 * instance's log queue through GetLogEx.
 */
#include "plugin_library.h"

#include <dlfcn.h>

#include <algorithm>

#include "abi/utf8.h"
#include "abi/variant.h"

namespace webrill::host {

namespace {

template <class Fn>
bool Resolve(void* handle, const char* name, Fn& function, std::string& error) {
    // Every export is looked up even after one is missing, but error keeps only the first missing
    // name.
    function = reinterpret_cast<Fn>(dlsym(handle, name));
    if (function == nullptr && error.empty()) error = std::string("the plug-in does not export ") + name;
    return function != nullptr;
}

}  // namespace

std::unique_ptr<PluginLibrary> PluginLibrary::Load(const std::string& path, std::string& error) {
    // RTLD_NOW resolves every symbol at load, so a missing dependency fails here rather than at a
    // later call. RTLD_LOCAL keeps the plug-in's symbols out of the global namespace.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* reason = dlerror();
        error = reason != nullptr ? reason : "cannot load " + path;
        return nullptr;
    }
    // The library is owned from here on, so each failure return below unloads it through the
    // destructor's dlclose.
    std::unique_ptr<PluginLibrary> library(new PluginLibrary(handle));
    PluginExports& e = library->exports_;
    error.clear();
    Resolve(handle, "GetPluginIntfVersion", e.GetPluginIntfVersion, error);
    Resolve(handle, "GetAppMinVersion", e.GetAppMinVersion, error);
    Resolve(handle, "GetModuleDescription", e.GetModuleDescription, error);
    Resolve(handle, "GetModuleType", e.GetModuleType, error);
    Resolve(handle, "GetCustomCommands", e.GetCustomCommands, error);
    Resolve(handle, "GetLogEx", e.GetLogEx, error);
    Resolve(handle, "ShowOptionsDialog", e.ShowOptionsDialog, error);
    Resolve(handle, "ExecutePluginCommand", e.ExecutePluginCommand, error);
    Resolve(handle, "GetData", e.GetData, error);
    Resolve(handle, "GetEvents", e.GetEvents, error);
    Resolve(handle, "ProcessData", e.ProcessData, error);
    Resolve(handle, "MultiThreadSupport", e.MultiThreadSupport, error);
    if (!error.empty()) return nullptr;
    // The version is checked only after all exports resolved, since calling GetPluginIntfVersion
    // needs its pointer.
    if (const uint32_t version = e.GetPluginIntfVersion(); version != WR_INTERFACE_VERSION) {
        error = "the plug-in has interface version " + std::to_string(version) + ", webrill-host needs " +
                std::to_string(WR_INTERFACE_VERSION);
        return nullptr;
    }
    return library;
}

std::string ReadLogText(const PluginExports& exports, uint32_t instanceId) {
    abi::OwnedParamsList params;
    std::string buffer(kLogBufferBytes, '\0');
    // A queue larger than the buffer is left where it is, with the size it needs in ResultValue;
    // it may grow again before the next call, hence a few tries.
    for (int attempt = 0; attempt < 4; ++attempt) {
        TPluginCallRec rec{};
        rec.RecSize = sizeof rec;
        rec.InstanceId = instanceId;
        rec.Params = params.Raw();
        rec.Data = buffer.data();
        rec.DataSize = static_cast<int32_t>(buffer.size());
        const int32_t size = exports.GetLogEx(&rec);
        // A positive return is the text length, capped at the buffer size.
        if (size > 0) return buffer.substr(0, std::min(buffer.size(), static_cast<size_t>(size)));
        const auto needed = static_cast<size_t>(rec.ResultValue);
        // The loop gives up when ResultValue is zero or negative, when the buffer already meets
        // the need, or when the need exceeds kLargestLogBytes. For example, a ResultValue of
        // 100000 against the 65536-byte buffer regrows it to 100000 bytes and tries again.
        if (rec.ResultValue <= 0 || needed <= buffer.size() || needed > kLargestLogBytes) return {};
        buffer.assign(needed, '\0');
    }
    return {};
}

PluginLibrary::~PluginLibrary() {
    dlclose(handle_);
}

PluginInstance::PluginInstance(const PluginExports& exports, uint32_t instanceId, uint32_t hostContext)
    : exports_(exports), instanceId_(instanceId), hostContext_(hostContext) {}

void PluginInstance::SetText(const char* name, const std::string& value) {
    Params().SetValue(name, abi::Variant::Adopt(abi::VarOleText(value)).Raw(), true);
}

void PluginInstance::SetPath(const char* name, const std::string& path) {
    // The UTF-8 path is converted to UTF-16 first, whereas SetText passes its string to VarOleText
    // as it is.
    Params().SetValue(name, abi::Variant::Adopt(abi::VarOleText(abi::Utf16FromUtf8(path))).Raw(), true);
}

void PluginInstance::SetInt(const char* name, int32_t value) {
    Params().SetValue(name, abi::VarInt32(value), true);
}

TPluginCallRec PluginInstance::DataRecord(TModuleTypes moduleTypes) {
    TPluginCallRec rec{};
    rec.RecSize = sizeof rec;
    rec.InstanceId = instanceId_;
    rec.HostContext = hostContext_;
    rec.ModuleTypes = moduleTypes;
    rec.Params = params_.Raw();
    return rec;
}

int32_t PluginInstance::Command(const std::string& command, TModuleTypes moduleTypes) {
    SetText("COMMAND", command);
    // rec_ is a member rather than a local, so the record holding the plug-in's answer outlives
    // the call.
    rec_ = DataRecord(moduleTypes);
    return exports_.ExecutePluginCommand(&rec_);
}

std::string PluginInstance::ResultText() const {
    return abi::VarToText(params_.View().GetValue("RESULT").Raw());
}

void PluginInstance::UnloadAndRelease() {
    Command("UNLOAD");
    // The releasing call uses a fresh record with no module types and the release flag set, and
    // COMMAND is set to UNLOAD again before it.
    rec_ = DataRecord(0);
    rec_.ReleaseFlag = WR_RELEASE_FLAG;
    SetText("COMMAND", "UNLOAD");
    exports_.ExecutePluginCommand(&rec_);
}

}  // namespace webrill::host
