// A soak: 8 threads send 200,000 requests of many clients over two data sources while the host
// reloads the settings through the options dialog, toggles SET-STATE and runs LOAD-SETTINGS-NOW.
// Every request that completed has its row exactly once. Run under the thread sanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "support/engine_host.h"
#include "support/scripted_services.h"
#include "ui/options_dialog.h"

namespace webrill::engine {
namespace {

// Presses OK in every dialog it is given.
class AcceptingFrontEnd : public ui::IDialogFrontEnd {
  public:
    ui::IDialogServices& Services() override { return services_; }
    // Commands btnOK before returning OK, so every ShowOptionsDialog call in the control thread
    // takes the accepted path with no one at a display.
    ui::ModalResult RunModal(ui::IOptionsDialog& dialog, uintptr_t) override {
        dialog.Command("btnOK");
        return ui::ModalResult::OK;
    }

  private:
    testing::ScriptedServices services_;
};

TEST(EngineSoakTest, EveryCompletedRequestHasItsRowExactlyOnce) {
    testing::EngineHost host(testing::EngineHost::Settings{{"Response type", "3"}});
    // Each options dialog this plug-in opens gets a fresh accepting front end; the lambda ignores
    // the reason argument.
    host.Plugin().MakeDialogFrontEnd = [](std::string&) { return std::make_unique<AcceptingFrontEnd>(); };
    constexpr int kThreads = 8;
    constexpr int kRequestsPerThread = 25000;
    std::atomic<bool> running{true};
    // One list per feeder thread, written only by that thread, so it needs no lock; the main
    // thread reads the lists only after the joins.
    std::vector<std::vector<std::string>> completed(kThreads);
    std::mutex rowsMutex;
    std::map<std::string, int> rowCount;
    auto collect = [&] {
        const auto rows = host.TakeRows();
        std::lock_guard lock(rowsMutex);
        for (const auto& row : rows) {
            for (const std::string& variable : row) {
                // rfind at position 0 is a starts-with test; the prefix is 20 characters long, so
                // substr(20) leaves the bare target, e.g. /soak?t=3&i=7.
                if (variable.rfind("HTTP-REQ-URI=String:", 0) == 0) ++rowCount[variable.substr(20)];
            }
        }
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kRequestsPerThread; ++i) {
                const std::string target = "/soak?t=" + std::to_string(t) + "&i=" + std::to_string(i);
                const std::string request = "GET " + target + " HTTP/1.1\r\nHost: h\r\n\r\n";
                // Client ids are t * 25000 + i + 1, so thread 0 uses 1 to 25000 and thread 1 uses
                // 25001 to 50000, and no two requests share a client.
                const auto client = static_cast<uint32_t>(t * kRequestsPerThread + i + 1);
                const uint32_t source = 1 + static_cast<uint32_t>(i % 2);
                // The cut moves with i, from 0 (an empty first piece) up to one byte short of the
                // whole request, so each split position gets exercised many times.
                const size_t cut = static_cast<size_t>(i) % request.size();
                host.Feed(source, client, request.substr(0, cut));
                // Only the second feed's answer decides completion; a target is recorded only when
                // its Result is positive.
                if (host.Feed(source, client, request.substr(cut)).Result > 0) completed[t].push_back(target);
            }
        });
    }
    std::thread control([&] {
        for (int round = 0; running; ++round) {
            testing::CallRecord state(host.InstanceId);
            state->ModuleTypes = WR_MODULE_BIT(mttDataParser);
            state.Text("INI-FILE", host.IniFile).Int("RESULT", 1);
            // Even rounds configure only data source 1 and odd rounds configure both, so source 2
            // keeps appearing and disappearing while requests for it are fed.
            state.Text("DATA-SOURCES-IN-CFG", round % 2 == 0 ? "1;Port 1;P1" : "1;Port 1;P1\r\n2;Port 2;P2");
            testing::RunCommand(state, "SET-STATE");
            host.Command("LOAD-SETTINGS-NOW");
            testing::CallRecord dialog(host.InstanceId);
            dialog.Text("INI-FILE", host.IniFile);
            ShowOptionsDialog(dialog.Ptr());
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    std::thread reader([&] {
        while (running) {
            collect();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    for (auto& thread : threads)
        thread.join();
    running = false;
    control.join();
    reader.join();
    // A last pass after the reader stopped picks up the rows produced since its final collect.
    collect();
    size_t total = 0;
    for (const auto& targets : completed) {
        total += targets.size();
        for (const std::string& target : targets)
            ASSERT_EQ(rowCount[target], 1) << target;
    }
    // Past the loop, every completed target has a count of exactly 1, so equal sizes leave no room
    // for a key whose request never completed.
    EXPECT_EQ(rowCount.size(), total);  // no row without a completed request
    // Demands more than 200000 / 3 = 66666 completions, not all of them.
    EXPECT_GT(total, static_cast<size_t>(kThreads * kRequestsPerThread / 3));
}

}  // namespace
}  // namespace webrill::engine
