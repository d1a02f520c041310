#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/plugin_dm.h"
#include "support/message_window.h"
#include "support/temp_folder.h"
#include "support/test_host.h"

namespace webrill::testing {

// A host for the HTTP engine: loads an instance with the settings given (stored names, as in the
// INI file), switches the parser role on for data sources 1 and 2, feeds blocks through the
// ProcessData export and collects what comes back.
class EngineHost {
  public:
    struct Answer {
        int32_t Result = 0;
        std::string RequestText;  // what the record's data slot holds afterwards
    };

    using Settings = std::map<std::string, std::string>;
    explicit EngineHost(const Settings& settings = {}, uint32_t instanceId = 1);
    ~EngineHost();

    Answer Feed(uint32_t dataSourceId, uint32_t clientId, std::string_view bytes,
                const std::string& address = "127.0.0.1:5000");
    // Every block fed, in turn; the answer of each.
    std::vector<Answer> FeedAll(uint32_t dataSourceId, uint32_t clientId,
                                const std::vector<std::string>& blocks);
    // GetData as a host calls it on a data-ready notice (the handle of none here); its result.
    int32_t GetData();
    // The rows added since the last call, each as "NAME=Type:text" lines (the time stamp without
    // its value), and empties the list as a host does.
    std::vector<std::vector<std::string>> TakeRows();
    // What went out to the client: the response bytes and whether "<<CLOSE>>" followed.
    std::string SentTo(uint32_t dataSourceId, uint32_t clientId, bool* closed = nullptr);
    // The log lines delivered at once, in order.
    std::vector<std::string> LogLines();

    int32_t Command(const char* command, TModuleTypes types = 0, int32_t result = -9);
    engine::TaPlugin& Plugin();

    TempFolder Temp;
    TestMessageWindow Window;
    const uint32_t InstanceId;
    std::string IniFile;

  private:
    std::shared_ptr<module::TzunPlugin> instance_;
};

}  // namespace webrill::testing
