/*
 * Defines the test plug-in class and the scope that installs it as the factory for new instances.
 * Static counters let tests see how many instances were made and destroyed. Setting
 * failNextConstruction makes exactly one later construction throw. InstanceOf looks an id up in
 * the module's registry, using a call record built for that id.
 */
#include "support/test_plugin.h"

#include <stdexcept>

#include "abi/errors.h"
#include "module/call_params.h"
#include "module/instance_registry.h"
#include "support/test_host.h"

namespace webrill::testing {

std::atomic<int> TestPlugin::created{0};
std::atomic<int> TestPlugin::destroyed{0};
std::atomic<bool> TestPlugin::failNextConstruction{false};

TestPlugin::TestPlugin(const TPluginCallRec& rec) : TzunPlugin(rec) {
    // exchange clears the flag as it reads it, so only the next construction fails. A construction
    // that fails never reaches the created count.
    if (failNextConstruction.exchange(false)) throw std::runtime_error("construction failed");
    ++created;
}

TestPlugin::~TestPlugin() {
    ++destroyed;
}

int32_t TestPlugin::ExecuteCommand(const std::string& command, TPluginCallRec& rec) {
    if (command == "QUEUE-LOG") {
        for (auto& line :
             module::TThreadStringList::SplitLines(module::ReadTextParam(rec.Params, "LINES").value_or("")))
            LogQueue.Add(line);
        return 0;
    }
    if (command == "LOG") {
        for (auto& line :
             module::TThreadStringList::SplitLines(module::ReadTextParam(rec.Params, "LINES").value_or("")))
            Log(module::kLogProblem, line);
        return 0;
    }
    if (command == "THROW") throw std::runtime_error("command failed");
    if (command == "ASSERT") throw EAssertionFailed(kAssertionFailure, "tests");
    // A missing VALUE answers -100.
    if (command == "RESULT-OF") return module::ReadIntParam(rec.Params, "VALUE").value_or(-100);
    return TzunPlugin::ExecuteCommand(command, rec);
}

std::shared_ptr<module::TzunPlugin> InstanceOf(uint32_t id) {
    CallRecord call(id);
    return module::Registry()->Lookup(call.Rec());
}

TestPluginScope::TestPluginScope() {
    module::SetPluginClass([](const TPluginCallRec& rec) { return std::make_unique<TestPlugin>(rec); });
}

TestPluginScope::~TestPluginScope() {
    // Releases the registry's instances before the default class is put back. The step is skipped
    // when there is no registry.
    if (auto* registry = module::Registry()) registry->DestroyAll();
    module::SetPluginClass(
        [](const TPluginCallRec& rec) { return std::make_unique<module::TzunPlugin>(rec); });
}

}  // namespace webrill::testing
