// webrill-host's reading of an instance's log queue, against a GetLogEx that keeps its lines until
// the buffer holds them all, as the plug-in does.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "plugin_library.h"

namespace webrill::host {
namespace {

std::string gQueue;
int gCalls = 0;

int32_t WEBRILL_STDCALL FakeGetLogEx(TPluginCallRec* rec) {
    ++gCalls;
    rec->ResultValue = static_cast<intptr_t>(gQueue.size());
    if (gQueue.empty() || gQueue.size() > static_cast<size_t>(rec->DataSize)) return 0;
    std::memcpy(rec->Data, gQueue.data(), gQueue.size());
    const auto size = static_cast<int32_t>(gQueue.size());
    gQueue.clear();
    return size;
}

TEST(LogReaderTest, AQueueLargerThanTheBufferIsReadWithTheSizeThePlugInAsksFor) {
    PluginExports exports;
    exports.GetLogEx = FakeGetLogEx;
    const struct {
        const char* name;
        std::string queue;
        int calls;
    } cases[] = {
        {"empty", "", 1},
        {"small", "\x02one\r\n", 1},
        {"larger than the buffer", std::string(kLogBufferBytes + 100, 'x') + "\r\n", 2},
    };
    for (const auto& c : cases) {
        gQueue = c.queue;
        gCalls = 0;
        EXPECT_EQ(ReadLogText(exports, 1), c.queue) << c.name;
        EXPECT_EQ(gCalls, c.calls) << c.name;
        EXPECT_TRUE(gQueue.empty()) << c.name;
    }
    gQueue = std::string(kLargestLogBytes + 1, 'x');  // beyond any sensible queue: left alone
    EXPECT_EQ(ReadLogText(exports, 1), "");
}

}  // namespace
}  // namespace webrill::host
