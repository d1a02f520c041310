// The sessions of a data source driven by hand with a fake clock, as the timer and ProcessData
// drive them: what ends when.
#include "engine/serial_port_dm.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/plugin_dm.h"
#include "support/engine_host.h"
#include "support/test_host.h"

namespace webrill::engine {
namespace {

using Settings = testing::EngineHost::Settings;

class SessionClock {
  public:
    explicit SessionClock(const Settings& settings) : host_(settings), plugin_(host_.Plugin()) {
        component_ = plugin_.FindDataSourceDM(1);
    }

    int32_t Feed(uint32_t clientId, std::string bytes, uint32_t nowMs) {
        testing::CallRecord call(host_.InstanceId);
        call->DataSourceId = 1;
        call->ClientId = clientId;
        std::strcpy(call->ClientAddress, "10.0.0.1:80");
        call->Data = bytes.data();
        call->DataSize = static_cast<int32_t>(bytes.size());
        std::lock_guard processing(plugin_.ProcessingLock);
        work_.Begin(plugin_);
        return component_->ProcessBlock(call.Rec(), nowMs, *plugin_.Rules, work_);
    }
    // A tick of the timer at nowMs; the problems it logs.
    std::vector<std::string> Tick(uint32_t nowMs) {
        std::lock_guard processing(plugin_.ProcessingLock);
        work_.Begin(plugin_);
        component_->ExpireSessions(nowMs, *plugin_.Rules, work_);
        return work_.Problems();
    }
    bool Open(uint32_t clientId) {
        std::lock_guard processing(plugin_.ProcessingLock);
        return component_->FWebrillClients.count(clientId) != 0;
    }
    size_t Sessions() {
        std::lock_guard processing(plugin_.ProcessingLock);
        return component_->FWebrillClients.size();
    }

  private:
    testing::EngineHost host_;
    TaPlugin& plugin_;
    TSerialPortDM* component_ = nullptr;
    CallWork work_;
};

TEST(SerialPortDMTest, UnderSteadyLoadAStalledRequestEndsWithinItsTimeOutPlusOneTick) {
    SessionClock clock(Settings{{"Request timeout", "300"}});
    ASSERT_EQ(clock.Feed(1, "GET /stalled HTTP/1.1\r\nHo", 10), 0);  // stalls
    ASSERT_EQ(clock.Feed(2, "PUT /x HTTP/1.1\r\n\r\n", 100), 0);     // rejected: lingers
    uint32_t stalledEndedAt = 0, rejectedFreedAt = 0, slowBytes = 0;
    for (uint32_t now = 0; now <= 3000; now += 50) {
        // Another client's complete request every 50 ms: the sessions' check is never put off.
        EXPECT_GT(clock.Feed(1000 + now, "GET /busy HTTP/1.1\r\n\r\n", now), 0);
        if (now % 200 == 0 && slowBytes < 10) clock.Feed(3, std::string(1, "GET /slow "[slowBytes++]), now);
        if (now == 1500) {
            EXPECT_TRUE(clock.Open(3));
        }
        if (now == 0 || now % kCheckIntervalMs != 0) continue;
        const std::vector<std::string> problems = clock.Tick(now);
        if (!clock.Open(1) && stalledEndedAt == 0) {
            stalledEndedAt = now;
            EXPECT_EQ(problems,
                      std::vector<std::string>{"Partial request from 10.0.0.1:80 has been ignored"});
        }
        if (!clock.Open(2) && rejectedFreedAt == 0) rejectedFreedAt = now;
    }
    EXPECT_EQ(stalledEndedAt, 600u);    // its last byte at 10: past 300 ms at the tick of 600
    EXPECT_EQ(rejectedFreedAt, 1200u);  // quiet since 100: past the linger second at 1200
    // A client that keeps sending, one byte every 200 ms, is not cut off while it sends: its last
    // byte came at 1800, so it ended at the tick of 2400.
    EXPECT_FALSE(clock.Open(3));
    EXPECT_EQ(clock.Sessions(), 0u);  // complete requests never kept a session
}

TEST(SerialPortDMTest, ARejectedClientsBytesKeepItsSessionUntilItIsQuiet) {
    SessionClock clock(Settings{});
    ASSERT_EQ(clock.Feed(2, "PUT /x HTTP/1.1\r\nContent-Length: 100\r\n\r\n", 0), 0);
    EXPECT_EQ(clock.Feed(2, "GET /smuggled HTTP/1.1\r\n\r\n", 900), 0);  // swallowed
    EXPECT_TRUE(clock.Tick(1500).empty());
    EXPECT_TRUE(clock.Open(2));  // quiet only since 900
    clock.Tick(1901);
    EXPECT_FALSE(clock.Open(2));
    EXPECT_GT(clock.Feed(2, "GET /later HTTP/1.1\r\n\r\n", 2000), 0);  // a new connection's request
}

}  // namespace
}  // namespace webrill::engine
