#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "abi/params_list.h"
#include "webrill/abi.h"

namespace webrill::host {

// The twelve exports of a plug-in, resolved by name.
struct PluginExports {
    TGetPluginIntfVersion GetPluginIntfVersion = nullptr;
    TGetAppMinVersion GetAppMinVersion = nullptr;
    TGetModuleDescription GetModuleDescription = nullptr;
    TGetModuleType GetModuleType = nullptr;
    TGetCustomCommands GetCustomCommands = nullptr;
    TGetLogEx GetLogEx = nullptr;
    TShowOptionsDialog ShowOptionsDialog = nullptr;
    TExecutePluginCommand ExecutePluginCommand = nullptr;
    TGetData GetData = nullptr;
    TGetEvents GetEvents = nullptr;
    TProcessData ProcessData = nullptr;
    TMultiThreadSupport MultiThreadSupport = nullptr;
};

// A loaded plug-in library; unloaded with the object.
class PluginLibrary {
  public:
    // Nothing, with the reason in error, when the file cannot be loaded, lacks an export or has
    // another interface version than this host's.
    static std::unique_ptr<PluginLibrary> Load(const std::string& path, std::string& error);
    ~PluginLibrary();
    PluginLibrary(const PluginLibrary&) = delete;
    PluginLibrary& operator=(const PluginLibrary&) = delete;

    const PluginExports& Exports() const { return exports_; }

  private:
    explicit PluginLibrary(void* handle) : handle_(handle) {}
    void* handle_;
    PluginExports exports_;
};

// What the log queue of an instance holds (GetLogEx), in a buffer of kLogBufferBytes or of the
// size the plug-in asks for (up to kLargestLogBytes); empty when there is nothing.
inline constexpr size_t kLogBufferBytes = 1 << 16;
inline constexpr size_t kLargestLogBytes = 64u << 20;
std::string ReadLogText(const PluginExports& exports, uint32_t instanceId);

// One instance of the plug-in: its id, the host context it is told at LOAD, and a call record
// with a parameter list of its own. Not for use by two threads at once.
class PluginInstance {
  public:
    PluginInstance(const PluginExports& exports, uint32_t instanceId, uint32_t hostContext);

    uint32_t InstanceId() const { return instanceId_; }
    uint32_t HostContext() const { return hostContext_; }
    const PluginExports& Exports() const { return exports_; }
    abi::ParamsList Params() { return params_.View(); }
    void SetText(const char* name, const std::string& value);
    // A file name of this system (UTF-8 bytes) as the UTF-16 text the contract carries.
    void SetPath(const char* name, const std::string& path);
    void SetInt(const char* name, int32_t value);

    // ExecutePluginCommand with "COMMAND" set; the record keeps what the plug-in answered.
    int32_t Command(const std::string& command, TModuleTypes moduleTypes = 0);
    std::string ResultText() const;
    // UNLOAD, then the call that releases the instance.
    void UnloadAndRelease();
    // A record for one data call of this instance, its fields cleared.
    TPluginCallRec DataRecord(TModuleTypes moduleTypes);

  private:
    const PluginExports& exports_;
    const uint32_t instanceId_;
    const uint32_t hostContext_;
    abi::OwnedParamsList params_;
    TPluginCallRec rec_{};
};

}  // namespace webrill::host
