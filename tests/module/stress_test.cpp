// Several host threads on one instance at once: commands, data calls and log reads while log lines
// and notifications flow. Run under the thread sanitizer, any unguarded access is reported.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "abi/params_list.h"
#include "support/message_window.h"
#include "support/test_host.h"
#include "support/test_plugin.h"

namespace webrill::testing {
namespace {

TEST(StressTest, CommandsDataCallsAndLogReadsOnOneInstance) {
    TestPluginScope scope;
    TestMessageWindow window;
    auto plugin = InstanceOf(1);
    plugin->LogTitle = "Webrill";
    std::atomic<int> rowsAdded{0};
    plugin->OnProcessData = [&](module::TzunPlugin& sender, TPluginCallRec&, int32_t& result) {
        std::lock_guard processing(sender.ProcessingLock);  // the handler takes it for the rows
        if (sender.OutputRows != nullptr) {
            abi::ParamsList(sender.OutputRows).Add("N", abi::VarInt32(++rowsAdded));
            abi::ParamsList(sender.OutputRows).AddRowSeparator();
        }
        sender.Log(1, "processed");
        sender.NotifyDataReady(1, 2);
        result = 0;
    };
    plugin->OnGetData = [](module::TzunPlugin& sender, TPluginCallRec&, int32_t&) {
        sender.LogNow(2, "got");
    };

    constexpr int kRounds = 300;
    {  // loaded with the parser role on: the data calls' first rounds find rows to add
        CallRecord call(1);
        call.Int("MessagesProcessorHandle", window.Handle()).Int("RESULT", 1);
        call->ModuleTypes = WR_MODULE_BIT(mttDataParser);
        RunCommand(call, "LOAD");
        RunCommand(call, "SET-STATE");
    }
    std::atomic<int> dataThreadsStarted{0};
    std::vector<std::thread> threads;
    threads.emplace_back([&] {  // commands: load, state changes, unload
        while (dataThreadsStarted < 2)
            std::this_thread::yield();
        for (int i = 0; i < kRounds; ++i) {
            CallRecord call(1);
            call.Int("MessagesProcessorHandle", window.Handle()).Int("RESULT", i % 2);
            call->ModuleTypes = WR_MODULE_BIT(mttDataParser);
            RunCommand(call, "LOAD");
            RunCommand(call, "SET-STATE");
            call.Text("LINES", "a\nb");
            RunCommand(call, "LOG");  // through the queue's bound, as the plug-in logs
            if (i % 10 == 9) RunCommand(call, "UNLOAD");
        }
    });
    for (int t = 0; t < 2; ++t) {
        threads.emplace_back([&] {  // data calls
            for (int i = 0; i < kRounds; ++i) {
                CallRecord call(1);
                char bytes[] = "GET / HTTP/1.1\r\n\r\n";
                call->ModuleTypes = WR_MODULE_BIT(mttDataParser);
                call->Data = bytes;
                call->DataSize = sizeof bytes - 1;
                ProcessData(call.Ptr());
                if (i == 0) ++dataThreadsStarted;  // the commands may begin to change the state
                GetData(call.Ptr());
                GetEvents(call.Ptr());
            }
        });
    }
    threads.emplace_back([&] {  // the host reading its log
        char buffer[1 << 14];
        for (int i = 0; i < kRounds; ++i) {
            CallRecord call(1);
            call->Data = buffer;
            call->DataSize = i % 5 == 0 ? 0 : sizeof buffer;
            GetLogEx(call.Ptr());
        }
    });
    for (auto& thread : threads)
        thread.join();

    EXPECT_LE(plugin->LogQueue.LockList()->size(), module::kMaxLogLines);
    EXPECT_GT(rowsAdded, 0);
    EXPECT_EQ(plugin->CommandDepth, 0);
    plugin->MessagesProcessorHandle = 0;
}

}  // namespace
}  // namespace webrill::testing
