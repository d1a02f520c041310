// Many clients of two data sources fed from several threads while the host changes the state,
// reloads the settings and the timers end stale requests. Run under the thread sanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "support/engine_host.h"

namespace webrill::engine {
namespace {

using testing::EngineHost;

TEST(EngineStressTest, FeedingWhileTheStateAndSettingsChange) {
    // The request timeout lets the timers end the requests that are never finished, while the
    // filter and parser rows give the rule lists something to rebuild on each SET-STATE.
    EngineHost host(EngineHost::Settings{
        {"Request timeout", "100"},
        {"Parse invalid requests", "True"},
        {"Response type", "3"},
        {"Filter", "1||1||^HEAD ||0\r\n"},
        {"Parser config", "|n|6|Integer|||||0|n=(\\d+)|1|\r\n|when|5|Date|||||24.12.2023|||\r\n"},
    });
    constexpr int kFeeders = 4;
    constexpr int kRequestsPerFeeder = 150;
    std::atomic<bool> feeding{true};
    std::atomic<int> completed{0}, wrongTexts{0};

    std::vector<std::thread> feeders;
    for (int f = 0; f < kFeeders; ++f) {
        feeders.emplace_back([&, f] {
            for (int i = 0; i < kRequestsPerFeeder; ++i) {
                // Client ids are 1000 * (f + 1) + i, with i below 150, so each feeder has its own
                // range; feeder 2, for example, uses 3000 to 3149.
                const auto client = static_cast<uint32_t>(1000 * (f + 1) + i);
                const uint32_t source = 1 + static_cast<uint32_t>(i % 2);
                // The body is n= followed by i % 100 + 100, which always has three digits (i = 7
                // gives n=107), so the body is exactly the 5 bytes that Content-Length declares.
                const std::string request =
                    "POST /s?n=" + std::to_string(i) +
                    " HTTP/1.1\r\nContent-Length: 5\r\n\r\nn=" + std::to_string(i % 100 + 100);
                // Every tenth request (i = 9, 19, ...) sends only its first 20 bytes and is never
                // finished, which gives 15 such requests per feeder.
                if (i % 10 == 9) {  // left incomplete: the timer ends it
                    host.Feed(source, client, request.substr(0, 20));
                    continue;
                }
                const size_t cut = static_cast<size_t>(i) % request.size();
                host.Feed(source, client, request.substr(0, cut));
                const auto answer = host.Feed(source, client, request.substr(cut));
                if (answer.Result > 0) {
                    ++completed;
                    // A completed answer counts as wrong unless its RequestText holds three CRLF
                    // pairs followed directly by the body.
                    if (answer.RequestText.find("\r\n\r\n\r\nn=") == std::string::npos) ++wrongTexts;
                }
            }
        });
    }
    std::thread control([&] {
        // Stops after 200 rounds or once the feeders are done, whichever comes first; every third
        // round configures only data source 1.
        for (int round = 0; feeding && round < 200; ++round) {
            testing::CallRecord state(host.InstanceId);
            state->ModuleTypes = WR_MODULE_BIT(mttDataParser);
            state.Text("INI-FILE", host.IniFile).Int("RESULT", 1);
            state.Text("DATA-SOURCES-IN-CFG",
                       round % 3 == 0 ? "1;Port 1;Port 1 full" : "1;Port 1;P1\r\n2;Port 2;P2");
            testing::RunCommand(state, "SET-STATE");
            host.Command("LOAD-SETTINGS-NOW");
            std::this_thread::yield();
        }
    });
    std::thread reader([&] {
        while (feeding) {
            // The rows are discarded; taking them only keeps the output drained while the feeding
            // goes on.
            host.TakeRows();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    for (auto& feeder : feeders)
        feeder.join();
    feeding = false;
    control.join();
    reader.join();

    EXPECT_GT(completed, 0);
    EXPECT_EQ(wrongTexts, 0);
    // Whatever stayed open is ended by the timers, and the done sessions go.
    TaPlugin& plugin = host.Plugin();
    // Holds ProcessingLock while walking the components, so the check is serialized with
    // everything else that takes that lock; the engine counts as drained once no component has a
    // client left.
    const auto drained = [&] {
        std::lock_guard processing(plugin.ProcessingLock);
        for (auto& component : plugin.DataSourceDMs) {
            if (!component->FWebrillClients.empty()) return false;
        }
        return true;
    };
    // Polls every 20 ms for up to 10 seconds; the final check reports the failure if any clients
    // remain.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!drained() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(drained());
}

}  // namespace
}  // namespace webrill::engine
