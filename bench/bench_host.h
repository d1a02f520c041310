#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "abi/params_list.h"
#include "webrill/abi.h"

namespace webrill::bench {

// An instance of the plug-in loaded through the exports as a host does: settings from an INI file
// of its own, the parser role on for data source 1. Rows are emptied after each call, as a host
// that stores them would. Its files, the registry hives and the lock files stay in a folder of the
// process's own, removed when the process ends.
class BenchHost {
  public:
    // The exports a host calls: those linked into this program, or those of a loaded plug-in.
    struct Exports {
        TExecutePluginCommand Execute;
        TProcessData Process;
    };
    static Exports Linked();
    // webrill.so at that path, loaded as a host loads it (never unloaded).
    static Exports Loaded(const std::string& path);

    explicit BenchHost(const std::map<std::string, std::string>& settings = {}, Exports exports = Linked());
    // The settings file's text as it stands (the settings fuzz target).
    struct IniText {
        std::string_view Text;
    };
    explicit BenchHost(IniText ini, Exports exports = Linked());
    ~BenchHost();
    BenchHost(const BenchHost&) = delete;
    BenchHost& operator=(const BenchHost&) = delete;

    // A command without parameters ("SAVE-SETTINGS-NOW"); its result.
    int32_t Command(const char* command);
    // One block of a client; ProcessData's result.
    int32_t Feed(uint32_t clientId, std::string_view block);
    uint32_t InstanceId() const { return instanceId_; }

  private:
    int32_t Run(const char* command, abi::ParamsList params, TModuleTypes types = 0, bool release = false);

    Exports exports_;
    uint32_t instanceId_;
    std::string iniFile_;
    abi::OwnedParamsList callParams_;  // the data calls' (empty) parameter list
};

// The realistic rule set: three filters (one a regular expression) and five items (two regular
// expressions, one date).
std::map<std::string, std::string> RealisticRules();

}  // namespace webrill::bench
