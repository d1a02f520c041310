// Data, log and event exchange: what reaches the host through the exports and the message window.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "abi/params_list.h"
#include "support/message_window.h"
#include "support/test_host.h"
#include "support/test_plugin.h"

namespace webrill::testing {
namespace {

using Message = TestMessageWindow::Message;

// Loads instance 1 with host context 77 and a test window as the message target. TearDown runs
// before the members are destroyed and clears the handle, so the instance no longer holds it when
// the window goes.
class ExchangeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Set before LOAD, so every line formatted during the test begins with "Webrill. ".
        plugin->LogTitle = "Webrill";
        CallRecord call(1);
        // 77 comes back as the WParam of every message the window receives.
        call->HostContext = 77;
        call.Int("MessagesProcessorHandle", window.Handle());
        ASSERT_EQ(RunCommand(call, "LOAD"), 0);
    }
    void TearDown() override { plugin->MessagesProcessorHandle = 0; }

    // Keeps only the WR_WM_COPYDATA messages, in order of arrival, leaving out the waiting
    // announcements.
    std::vector<Message> CopyData() {
        std::vector<Message> copies;
        for (auto& m : window.Received()) {
            if (m.Msg == WR_WM_COPYDATA) copies.push_back(m);
        }
        return copies;
    }

    TestPluginScope scope;
    TestMessageWindow window;
    std::shared_ptr<module::TzunPlugin> plugin = InstanceOf(1);
};

// The level byte is the level plus one (1 gives 0x02, 0 gives 0x01). The title is followed by ".
// ", and CR and LF each become a space, so "a\r\nb" becomes "a  b". Without a title, only the byte
// and the message remain.
TEST_F(ExchangeTest, ALogLineIsTheLevelByteTheTitleAndTheMessageOnOneLine) {
    EXPECT_EQ(plugin->FormatLogLine(1, "a\r\nb"), "\x02Webrill. a  b");
    plugin->LogTitle.clear();
    EXPECT_EQ(plugin->FormatLogLine(0, "x"), "\x01x");
}

TEST_F(ExchangeTest, TheQueueKeepsTheNewestHundredLinesAndEveryLineIsAnnounced) {
    for (int i = 0; i < 150; ++i)
        plugin->Log(2, "line " + std::to_string(i));
    {
        // LockList keeps the queue locked while lines is in scope; the braces release it before
        // waiting on the window.
        auto lines = plugin->LogQueue.LockList();
        ASSERT_EQ(lines->size(), 100u);
        EXPECT_EQ(lines->front(), "\x03Webrill. line 50");
        EXPECT_EQ(lines->back(), "\x03Webrill. line 149");
    }
    window.WaitFor(150);
    EXPECT_EQ(window.CountOf(WR_MSG_LOG_WAITING), 150u);
    for (const auto& m : window.Received()) {
        EXPECT_EQ(m.WParam, 77u);  // the host context
        EXPECT_EQ(m.LParam, 0u);
    }
}

// LogNow first sends the queued lines as one batch, each ending in CRLF, then sends its own line
// alone without CRLF, and leaves the queue empty.
TEST_F(ExchangeTest, LogNowDeliversTheQueueThenTheLine) {
    plugin->Log(1, "queued");
    plugin->LogNow(2, "now");
    // Three messages: the announcement from Log and the two copies.
    window.WaitFor(3);
    const auto copies = CopyData();
    ASSERT_EQ(copies.size(), 2u);
    EXPECT_EQ(copies[0].LParam, uint64_t{WR_COPYDATA_LOG_BATCH});
    EXPECT_EQ(copies[0].Bytes, "\x02Webrill. queued\r\n");
    EXPECT_EQ(copies[1].LParam, uint64_t{WR_COPYDATA_LOG_LINE});
    EXPECT_EQ(copies[1].Bytes, "\x03Webrill. now");
    EXPECT_TRUE(plugin->LogQueue.LockList()->empty());
}

// With handle 0, lines are dropped outright and not even queued.
TEST_F(ExchangeTest, WithoutAWindowNothingIsLogged) {
    plugin->MessagesProcessorHandle = 0;
    plugin->Log(1, "lost");
    plugin->LogNow(1, "lost too");
    EXPECT_TRUE(plugin->LogQueue.LockList()->empty());
}

// A window that does not answer must not lose lines. Whatever could not be delivered stays in the
// queue in order, and once the window answers again the next LogNow empties it.
TEST(LogFallbackTest, AWindowThatDoesNotAnswerGetsTheLinesQueued) {
    TestPluginScope scope;
    TestMessageWindow stuck(false);
    auto plugin = InstanceOf(1);
    plugin->MessagesProcessorHandle = stuck.Handle();
    stuck.Fill();
    plugin->Log(1, "first");      // its 1809 cannot be delivered, the line stays queued
    plugin->LogNow(2, "second");  // the batch send times out: both lines end up queued
    {
        auto lines = plugin->LogQueue.LockList();
        EXPECT_EQ(*lines, (std::vector<std::string>{"\x02"
                                                    "first",
                                                    "\x03"
                                                    "second"}));
    }
    stuck.Flush();
    plugin->LogNow(2, "third");  // the window answers again: nothing was lost
    EXPECT_TRUE(plugin->LogQueue.LockList()->empty());
    // Cleared before the window is destroyed at the end of the test, as TearDown does for the
    // fixture.
    plugin->MessagesProcessorHandle = 0;
}

// A failing command queues its stack trace as a single level-0 line (byte 0x01). The rfind at
// position 0 checks only the prefix.
TEST_F(ExchangeTest, ACommandThatFailsLeavesAStackTraceAtLevelZero) {
    CallRecord call(1);
    EXPECT_EQ(RunCommand(call, "ASSERT"), -3);
    auto lines = plugin->LogQueue.LockList();
    ASSERT_EQ(lines->size(), 1u);
    EXPECT_EQ(lines->front().rfind("\x01Webrill. ", 0), 0u);
    EXPECT_GT(lines->front().size(), 20u);  // the frames, on one line
}

// Exporting an empty list returns 0 without calling OnProcessData, sets Data to null, and sends
// "No data for processing" at level 1 as a single copy.
TEST_F(ExchangeTest, ExportingWithoutDataLogsNoDataAndSkipsTheHandler) {
    int handled = 0;
    plugin->OnProcessData = [&](module::TzunPlugin&, TPluginCallRec&, int32_t&) { ++handled; };
    CallRecord call(1);
    abi::OwnedParamsList empty;
    call->ModuleTypes = WR_MODULE_BIT(mttDataExport);
    call->DataType = WR_DATA_LIST;
    call->Data = empty.Raw();
    EXPECT_EQ(ProcessData(call.Ptr()), 0);
    EXPECT_EQ(handled, 0);
    EXPECT_EQ(+call->Data, nullptr);
    window.WaitFor(1);
    ASSERT_EQ(CopyData().size(), 1u);
    EXPECT_EQ(CopyData()[0].Bytes, "\x02Webrill. No data for processing");
}

// Exporting a rows list appends a "$NEW_ROW$" separator after its last item. With the slot
// emptied, the null slot still counts, so the count is 2 and the separator sits at index 1.
// Success is logged at level 2.
TEST_F(ExchangeTest, ExportingARowsListClosesItsLastRow) {
    plugin->OnProcessData = [](module::TzunPlugin&, TPluginCallRec&, int32_t& result) { result = 0; };
    for (const bool emptySlot : {false, true}) {  // hosts may leave a slot empty
        abi::OwnedParamsList rows(abi::NewRowsParamsList());
        rows.View().Add("A", abi::VarInt32(1));
        if (emptySlot) {
            TzunParamsListItem* taken = rows.View().Items(0);
            rows.View().SetItem(0, nullptr);
            taken->Class->Destroy(taken);
        }
        CallRecord call(1);
        call->ModuleTypes = WR_MODULE_BIT(mttDataExport);
        call->DataType = WR_DATA_LIST;
        call->Data = rows.Raw();
        EXPECT_EQ(ProcessData(call.Ptr()), 0);
        ASSERT_EQ(rows.View().Count(), 2);
        EXPECT_EQ(abi::ItemName(*rows.View().Items(1)), "$NEW_ROW$");
        window.WaitFor(1);
        ASSERT_FALSE(CopyData().empty());
        EXPECT_EQ(CopyData().back().Bytes, "\x03Webrill. Data have been processed successfully");
    }
}

// A parser handler replies by setting Data, DataType and DataSize. ProcessData returns the
// handler's 14, passes the reply pointer back, and puts OutputRows in ResultValue as a list
// because a row was added.
TEST_F(ExchangeTest, AReplyComesBackInTheDataSlotAndRowsInTheResultSlot) {
    // Static, so the pointer handed back stays valid after the handler returns.
    static char reply[] = "GET / HTTP/1.1";
    plugin->OnProcessData = [](module::TzunPlugin& sender, TPluginCallRec& rec, int32_t& result) {
        // The handler takes ProcessingLock itself around adding to OutputRows.
        std::lock_guard processing(sender.ProcessingLock);  // the handler takes it for the rows
        abi::ParamsList(sender.OutputRows).Add("X", abi::VarInt32(1));
        rec.DataType = WR_DATA_TEXT;
        rec.Data = reply;
        rec.DataSize = 14;
        result = 14;
    };
    CallRecord call(1);
    char bytes[] = "raw";
    call->ModuleTypes = WR_MODULE_BIT(mttDataParser);
    call->Data = bytes;
    call->DataSize = 3;
    EXPECT_EQ(ProcessData(call.Ptr()), 14);
    EXPECT_EQ(+call->Data, static_cast<void*>(reply));
    EXPECT_EQ(+call->ResultType, WR_DATA_LIST);
    EXPECT_EQ(reinterpret_cast<TzunParamsList*>(call->ResultValue), plugin->OutputRows);
}

// A positive result with no reply data becomes 0, Data is nulled, and ResultValue stays 0 because
// no rows were added.
TEST_F(ExchangeTest, APositiveResultWithoutAReplyCountsForNothing) {
    plugin->OnProcessData = [](module::TzunPlugin&, TPluginCallRec&, int32_t& result) { result = 5; };
    CallRecord call(1);
    char bytes[] = "raw";
    call->ModuleTypes = WR_MODULE_BIT(mttDataParser);
    call->Data = bytes;
    EXPECT_EQ(ProcessData(call.Ptr()), 0);
    EXPECT_EQ(+call->Data, nullptr);
    EXPECT_EQ(+call->ResultValue, 0);  // no rows were added
}

// A throwing handler gives -3 and logs "processed with errors" at level 1.
TEST_F(ExchangeTest, AFailingHandlerGivesMinusThreeAndLogsTheError) {
    plugin->OnProcessData = [](module::TzunPlugin&, TPluginCallRec&, int32_t&) {
        throw std::runtime_error("x");
    };
    CallRecord call(1);
    call->ModuleTypes = WR_MODULE_BIT(mttDataParser);
    EXPECT_EQ(ProcessData(call.Ptr()), -3);
    window.WaitFor(1);
    ASSERT_FALSE(CopyData().empty());
    EXPECT_EQ(CopyData().back().Bytes, "\x02Webrill. Data have been processed with errors");
}

// NotifyDataReady posts WR_MSG_DATA_READY with a nonzero token in LParam. A GetData whose
// DataSourceId equals a live token swaps in the stored ids once. Any other id leaves the record
// untouched.
TEST_F(ExchangeTest, GetDataTakesTheIdsOfALiveNotificationOnce) {
    plugin->OnGetData = [](module::TzunPlugin&, TPluginCallRec&, int32_t&) {};
    plugin->NotifyDataReady(3, 44);
    const auto messages = window.WaitFor(1);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].Msg, uint32_t{WR_MSG_DATA_READY});
    const auto handle = static_cast<uint32_t>(messages[0].LParam);
    ASSERT_NE(handle, 0u);

    CallRecord call(1);
    call->ModuleTypes = WR_MODULE_BIT(mttDataParser);
    // token + 1000 matches no live notification, so both ids come back unchanged.
    call->DataSourceId = handle + 1000;  // stale
    call->ClientId = 5;
    EXPECT_EQ(GetData(call.Ptr()), 0);
    EXPECT_EQ(+call->DataSourceId, handle + 1000);
    EXPECT_EQ(+call->ClientId, 5u);

    call->DataSourceId = handle;
    EXPECT_EQ(GetData(call.Ptr()), 0);
    EXPECT_EQ(+call->DataSourceId, 3u);
    EXPECT_EQ(+call->ClientId, 44u);
    call->DataSourceId = handle;
    EXPECT_EQ(GetData(call.Ptr()), 0);
    EXPECT_EQ(+call->DataSourceId, handle);  // consumed
}

// Twenty notifications are live, yet no plain data source id from 1 to 1000 matches one.
// Afterwards the last token still gives ClientId 119 (100 + 19), so those lookups consumed
// nothing.
TEST_F(ExchangeTest, ADataSourceIdNeverTakesANotification) {
    plugin->OnGetData = [](module::TzunPlugin&, TPluginCallRec&, int32_t&) {};
    for (uint32_t i = 0; i < 20; ++i)
        plugin->NotifyDataReady(7, 100 + i);
    const auto messages = window.WaitFor(20);
    ASSERT_EQ(messages.size(), 20u);
#if !defined(__i386__)
    for (const auto& message : messages)
        EXPECT_GE(message.LParam, 0x80000000u);
#endif
    CallRecord call(1);
    call->ModuleTypes = WR_MODULE_BIT(mttDataParser);
    for (uint32_t dataSourceId = 1; dataSourceId <= 1000; ++dataSourceId) {
        call->DataSourceId = dataSourceId;
        call->ClientId = 5;
        GetData(call.Ptr());
        ASSERT_EQ(+call->ClientId, 5u) << "data source " << dataSourceId << " took a notification";
    }
    call->DataSourceId = static_cast<uint32_t>(messages[19].LParam);
    GetData(call.Ptr());
    EXPECT_EQ(+call->ClientId, 119u);  // all of them still there
}

// Each token is the low 31 bits of the sequence number with the top bit set. 0 and 0x80000000 give
// the same token, so tokens never fall below 0x80000000 and repeat after 2^31 steps.
TEST(NotificationTokenTest, StaysAboveTheDataSourceIdsAndWrapsWithinItsRange) {
    EXPECT_EQ(module::NotificationToken(0), 0x80000000u);
    EXPECT_EQ(module::NotificationToken(1), 0x80000001u);
    EXPECT_EQ(module::NotificationToken(0x7FFFFFFFu), 0xFFFFFFFFu);
    EXPECT_EQ(module::NotificationToken(0x80000000u), 0x80000000u);  // the sequence wrapped
    EXPECT_EQ(module::NotificationToken(0xFFFFFFFFu), 0xFFFFFFFFu);
}

TEST_F(ExchangeTest, ConsumingANotificationTrimsTheOldestBeyondFifty) {
    plugin->OnGetData = [](module::TzunPlugin&, TPluginCallRec&, int32_t&) {};
    for (uint32_t i = 0; i < 60; ++i)
        plugin->NotifyDataReady(1, i);
    const auto messages = window.WaitFor(60);
    ASSERT_EQ(messages.size(), 60u);
    CallRecord call(1);
    call->ModuleTypes = WR_MODULE_BIT(mttDataParser);
    call->DataSourceId = static_cast<uint32_t>(messages[59].LParam);
    // Trimming happens when a notification is consumed: 59 remain, so the 9 oldest go and 50 are
    // left.
    ASSERT_EQ(GetData(call.Ptr()), 0);
    ASSERT_EQ(+call->ClientId, 59u);
    // 59 were left, the 9 oldest went: the first notification is gone, the tenth is there.
    for (const auto& [index, live] : {std::pair{0, false}, std::pair{8, false}, std::pair{9, true}}) {
        call->DataSourceId = static_cast<uint32_t>(messages[index].LParam);
        // 999 is a sentinel: a live token overwrites ClientId with the index it was notified with,
        // for example 9 for index 9.
        call->ClientId = 999;
        GetData(call.Ptr());
        EXPECT_EQ(call->ClientId != 999u, live) << index;
    }
}

// The first GetEvents hands out EventRows and keeps its row. The second call, made while
// ResultValue still holds that list, empties it.
TEST_F(ExchangeTest, GetEventsHandsTheListOutAndClearsItWhenHandedBack) {
    abi::ParamsList(plugin->EventRows).Add("E", abi::VarInt32(1));
    CallRecord call(1);
    // 0 means no list is being handed back, so nothing is cleared on this call.
    call->ResultValue = 0;
    EXPECT_EQ(GetEvents(call.Ptr()), 0);
    EXPECT_EQ(reinterpret_cast<TzunParamsList*>(call->ResultValue), plugin->EventRows);
    EXPECT_EQ(+call->ResultType, WR_DATA_LIST);
    EXPECT_EQ(plugin->EventRows->Count, 1);
    EXPECT_EQ(GetEvents(call.Ptr()), 0);
    EXPECT_EQ(plugin->EventRows->Count, 0);
}

// SetBuiltInValues adds its items in a fixed order and returns how many it added. With client 9,
// CLIENTID is added and DATA_SOURCE_NAME takes the client address. With empty packets and client 0
// it adds 4, leaves out CLIENTID, and the name stays "Port".
TEST_F(ExchangeTest, BuiltInValuesFollowTheClient) {
    abi::OwnedParamsList row;
    EXPECT_EQ(plugin->SetBuiltInValues(row.Raw(), "full", "packet", 3, 9, "Port", "Port 3", "10.0.0.1"), 7);
    std::vector<std::string> names;
    for (int32_t i = 0; i < row.View().Count(); ++i)
        names.emplace_back(abi::ItemName(*row.View().Items(i)));
    EXPECT_EQ(names, (std::vector<std::string>{"FULL_DATA_PACKET", "DATA_PACKET", "DATE_TIME_STAMP",
                                               "DATA_SOURCE_ID", "DATA_SOURCE_FULL_NAME", "CLIENTID",
                                               "DATA_SOURCE_NAME"}));
    EXPECT_EQ(abi::VarToText(row.View().GetValue("DATA_SOURCE_NAME").Raw()), "10.0.0.1");
    EXPECT_EQ(row.View().GetValue("DATE_TIME_STAMP").Raw().VType, WR_VT_DATE);
    EXPECT_GT(row.View().GetValue("DATE_TIME_STAMP").Raw().Value.Date, 45000.0);

    abi::OwnedParamsList bare;
    EXPECT_EQ(plugin->SetBuiltInValues(bare.Raw(), "", "", 3, 0, "Port", "Port 3", "10.0.0.1"), 4);
    EXPECT_EQ(abi::VarToText(bare.View().GetValue("DATA_SOURCE_NAME").Raw()), "Port");
    EXPECT_EQ(bare.View().FindIndex("CLIENTID"), -1);
}

}  // namespace
}  // namespace webrill::testing
