// The exports as a host calls them, with the test plug-in class registered.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "module/instance_registry.h"
#include "support/finishes_in_time.h"
#include "support/test_host.h"
#include "support/test_plugin.h"

namespace webrill::testing {
namespace {

// Each test sees only its own instance churn: the test plug-in's created and destroyed counters
// are static and keep running across tests, so the fixture measures them against a snapshot.
class ExportsTest : public ::testing::Test {
  protected:
    // The snapshot is taken before the test body runs, so Created() and Destroyed() start at zero
    // in every test, whatever earlier tests made.
    void SetUp() override {
        created0 = TestPlugin::created;
        destroyed0 = TestPlugin::destroyed;
    }
    int Created() const { return TestPlugin::created - created0; }
    int Destroyed() const { return TestPlugin::destroyed - destroyed0; }

    // Returns the same instance the exports use for that id and creates it when none exists yet,
    // so a test can set published fields or handlers before calling an export.
    std::shared_ptr<module::TzunPlugin> Instance(uint32_t id) { return InstanceOf(id); }

    TestPluginScope scope;
    int created0 = 0;
    int destroyed0 = 0;
};

TEST_F(ExportsTest, TheInterfaceVersionIsFour) {
    EXPECT_EQ(GetPluginIntfVersion(), 4u);
}

// Four exports check RecSize and answer -1 for a short record without creating an instance; the
// query export GetAppMinVersion does not check it.
TEST_F(ExportsTest, ARecordOfTheWrongSizeIsRefusedOnlyWhereItIsChecked) {
    CallRecord call(7);
    call.Text("COMMAND", "RESULT-OF").Int("VALUE", 3);
    // One byte short of the record the exports expect.
    call->RecSize = sizeof(TPluginCallRec) - 1;
    EXPECT_EQ(ExecutePluginCommand(call.Ptr()), -1);
    EXPECT_EQ(GetData(call.Ptr()), -1);
    EXPECT_EQ(GetEvents(call.Ptr()), -1);
    EXPECT_EQ(ProcessData(call.Ptr()), -1);
    EXPECT_EQ(Created(), 0);
    // The query exports make no record check: this one creates the instance and answers.
    EXPECT_FLOAT_EQ(GetAppMinVersion(call.Ptr()), 4.0f);
    EXPECT_EQ(Created(), 1);
    call->RecSize = sizeof(TPluginCallRec);
    // With the size restored, the same record reaches the instance and RESULT-OF echoes VALUE 3.
    EXPECT_EQ(ExecutePluginCommand(call.Ptr()), 3);
}

// Instances are keyed by the record's id: the same id finds the instance made by its first call,
// and a new id makes another.
TEST_F(ExportsTest, TheFirstCallMakesTheInstanceAndLaterCallsReuseIt) {
    CallRecord call(11);
    EXPECT_EQ(RunCommand(call.Int("VALUE", 5), "RESULT-OF"), 5);
    EXPECT_EQ(Created(), 1);
    // The record still carries VALUE 5 from the chained Int above, so the reused instance gives
    // the same answer.
    EXPECT_EQ(RunCommand(call, "RESULT-OF"), 5);
    EXPECT_EQ(GetModuleType(call.Ptr()), 0u);
    EXPECT_EQ(Created(), 1);
    CallRecord other(12);
    // Without a VALUE parameter RESULT-OF answers -100, unlike the -1 given when there is no
    // instance at all.
    EXPECT_EQ(RunCommand(other, "RESULT-OF"), -100);
    EXPECT_EQ(Created(), 2);
}

TEST_F(ExportsTest, AReleaseCallDestroysTheInstanceAndAnswersAsIfThereWasNone) {
    CallRecord call(21);
    // -100 shows that a live instance answered; this record has no VALUE.
    EXPECT_EQ(RunCommand(call, "RESULT-OF"), -100);
    call->ReleaseFlag = WR_RELEASE_FLAG;
    // With the release flag set, the instance is destroyed and the command gets the no-instance
    // answer -1 instead of running.
    EXPECT_EQ(RunCommand(call, "RESULT-OF"), -1);
    EXPECT_EQ(Destroyed(), 1);
    call->ReleaseFlag = 0;
    EXPECT_EQ(RunCommand(call, "RESULT-OF"), -100);  // a fresh instance
    // Two creations in all: one by the first call and one by the call after the release.
    EXPECT_EQ(Created(), 2);
}

// A release flag on an id with no instance creates nothing and still passes the record check, for
// commands and queries alike.
TEST_F(ExportsTest, AReleaseForAnUnknownIdCreatesNothing) {
    CallRecord call(31);
    call->ReleaseFlag = WR_RELEASE_FLAG;
    EXPECT_EQ(RunCommand(call, "RESULT-OF"), -1);
    call->Params = nullptr;  // a release needs no parameters to pass the record check
    EXPECT_EQ(ExecutePluginCommand(call.Ptr()), -1);
    // Query exports with the flag set also find no instance.
    EXPECT_EQ(GetModuleType(call.Ptr()), 0u);
    EXPECT_EQ(GetModuleDescription(call.Ptr()), nullptr);
    EXPECT_EQ(Created(), 0);
    // A Count() of 0 shows that none of the calls above left anything registered.
    EXPECT_EQ(module::Registry()->Count(), 0u);
}

// Each call makes its own attempt to construct an instance for id 41, so the flag is set again
// before each one.
TEST_F(ExportsTest, AFailingConstructorGivesEveryExportItsNoInstanceAnswer) {
    CallRecord call(41);
    TestPlugin::failNextConstruction = true;
    EXPECT_EQ(RunCommand(call, "RESULT-OF"), -1);
    TestPlugin::failNextConstruction = true;
    EXPECT_FLOAT_EQ(GetAppMinVersion(call.Ptr()), -1.0f);
    TestPlugin::failNextConstruction = true;
    EXPECT_EQ(ProcessData(call.Ptr()), -1);
    TestPlugin::failNextConstruction = true;
    ShowOptionsDialog(call.Ptr());
    // Unary plus turns the field into a plain prvalue, so EXPECT_EQ, which binds its arguments by
    // reference, compares a number.
    EXPECT_EQ(+call->ResultValue, WR_DIALOG_NO_INSTANCE);
    EXPECT_EQ(module::Registry()->Count(), 0u);
}

// Every export has a fixed answer when there is no record: -1 for commands and data calls, 0 or
// null for queries, and -1.0 for the minimum version.
TEST_F(ExportsTest, NullRecordsAndIdZeroHaveNoInstance) {
    EXPECT_FLOAT_EQ(GetAppMinVersion(nullptr), -1.0f);
    EXPECT_EQ(GetModuleDescription(nullptr), nullptr);
    EXPECT_EQ(GetModuleType(nullptr), 0u);
    EXPECT_EQ(GetCustomCommands(nullptr), 0);
    EXPECT_EQ(GetLogEx(nullptr), 0);
    EXPECT_EQ(MultiThreadSupport(nullptr), 0);
    // ShowOptionsDialog returns nothing; with a null record it only has to return.
    ShowOptionsDialog(nullptr);
    EXPECT_EQ(ExecutePluginCommand(nullptr), -1);
    EXPECT_EQ(GetData(nullptr), -1);
    EXPECT_EQ(GetEvents(nullptr), -1);
    EXPECT_EQ(ProcessData(nullptr), -1);

    // Id 0 never gets an instance, even though the record itself is valid.
    CallRecord zero(0);
    EXPECT_EQ(RunCommand(zero, "RESULT-OF"), -1);
    EXPECT_EQ(MultiThreadSupport(zero.Ptr()), 0);
    ShowOptionsDialog(zero.Ptr());
    EXPECT_EQ(+zero->ResultValue, WR_DIALOG_NO_INSTANCE);
    EXPECT_EQ(Created(), 0);
}

// Query exports read the fields the instance publishes, so setting those fields directly changes
// the answers at once.
TEST_F(ExportsTest, QueryExportsAnswerThePublishedProperties) {
    CallRecord call(51);
    auto instance = Instance(51);
    instance->Description = "HTTP parser";
    instance->ModuleType = WR_MODULE_BIT(mttDataParser) | WR_MODULE_BIT(mttMenuExt);
    instance->ModuleOptions = 1u << moXMLOptions;
    instance->IsMultiThreadSupported = false;
    instance->MinVersion = 4.5f;
    EXPECT_STREQ(GetModuleDescription(call.Ptr()), "HTTP parser");
    EXPECT_EQ(GetModuleType(call.Ptr()), 0x82u | (0x2u << 16));
    EXPECT_EQ(MultiThreadSupport(call.Ptr()), 0);
    EXPECT_FLOAT_EQ(GetAppMinVersion(call.Ptr()), 4.5f);
}

// GetCustomCommands returns the bytes written, or 0 with ResultValue holding the size needed; it
// writes nothing unless the instance has the mttMenuExt bit and the buffer is large enough.
TEST_F(ExportsTest, CustomCommandsNeedTheMenuRoleAndABufferLargeEnough) {
    CallRecord call(61);
    auto instance = Instance(61);
    // The line "RUN|Run it|Runs it|1|20\r\n" takes 3+1+6+1+7+1+1+1+2+2 = 25 bytes.
    instance->CustomCommands.LockWrite()->push_back({"RUN", "Run it", "Runs it", 1, 20});  // 25 bytes
    char buffer[32];
    // The buffer is filled with a marker byte, so any write the export should not make shows up.
    std::memset(buffer, 0xAA, sizeof buffer);
    call->Data = buffer;
    call->DataSize = 10;

    // Without the menu role the export answers 0 and reports no needed size.
    EXPECT_EQ(GetCustomCommands(call.Ptr()), 0);  // no mttMenuExt
    EXPECT_EQ(+call->ResultValue, 0);
    EXPECT_EQ(+call->ResultType, WR_DATA_INT32);

    instance->ModuleType = WR_MODULE_BIT(mttMenuExt);
    EXPECT_EQ(GetCustomCommands(call.Ptr()), 0);
    EXPECT_EQ(+call->ResultValue, 25);  // the size needed
    // A buffer that is too small is left untouched.
    EXPECT_EQ(static_cast<uint8_t>(buffer[0]), 0xAA);

    // Exactly the line's length is enough, because no terminating zero is written.
    call->DataSize = 25;
    EXPECT_EQ(GetCustomCommands(call.Ptr()), 25);
    EXPECT_EQ(std::string(buffer, 25), "RUN|Run it|Runs it|1|20\r\n");
    EXPECT_EQ(static_cast<uint8_t>(buffer[25]), 0xAA);  // no terminating zero
}

// Each queued line comes back followed by "\r\n", so "one\ntwo" becomes two lines of 3+2+3+2 = 10
// bytes.
TEST_F(ExportsTest, GetLogExCopiesDropsOrKeepsTheQueuedLines) {
    CallRecord call(71);
    call.Text("LINES", "one\ntwo");
    ASSERT_EQ(RunCommand(call, "QUEUE-LOG"), 0);
    char buffer[16];
    call->Data = buffer;

    call->DataSize = 5;  // too small: the lines stay and the size needed is told
    EXPECT_EQ(GetLogEx(call.Ptr()), 0);
    EXPECT_EQ(+call->ResultValue, 10);

    call->DataSize = 16;
    // A 16-byte buffer fits the 10 bytes, so the lines are copied out and removed from the queue.
    EXPECT_EQ(GetLogEx(call.Ptr()), 10);
    EXPECT_EQ(std::string(buffer, 10), "one\r\ntwo\r\n");
    EXPECT_EQ(GetLogEx(call.Ptr()), 0);  // the queue was emptied
    EXPECT_EQ(+call->ResultValue, 0);

    ASSERT_EQ(RunCommand(call, "QUEUE-LOG"), 0);
    call->DataSize = 0;  // the host drops the lines
    EXPECT_EQ(GetLogEx(call.Ptr()), 0);
    call->DataSize = 16;
    // The DataSize of 0 above emptied the queue, so even a large buffer now receives nothing.
    EXPECT_EQ(GetLogEx(call.Ptr()), 0);
    EXPECT_EQ(+call->ResultValue, 0);
}

// The dialog export reports through ResultValue as a 4-byte int32: no handler, accepted, not
// accepted or no instance.
TEST_F(ExportsTest, ShowOptionsDialogReportsHandlerAndOutcome) {
    CallRecord call(81);
    ShowOptionsDialog(call.Ptr());
    EXPECT_EQ(+call->ResultValue, WR_DIALOG_NO_HANDLER);
    EXPECT_EQ(+call->ResultType, WR_DATA_INT32);
    EXPECT_EQ(+call->ResultSize, 4);

    auto instance = Instance(81);
    bool shownDuringHandler = false;
    // While the handler runs, DialogShown is set and the INI-FILE and LANGUAGE parameters have
    // already been copied to the instance.
    instance->OnShowOptionsDialog = [&](module::TzunPlugin& sender, TPluginCallRec&, bool& success) {
        shownDuringHandler = sender.DialogShown;
        success = sender.CurrentIniFile == "/tmp/a.ini" && sender.Language == "DE";
    };
    call.Text("INI-FILE", "/tmp/a.ini").Text("LANGUAGE", "DE").Int("OWNERFORM", 77);
    ShowOptionsDialog(call.Ptr());
    EXPECT_EQ(+call->ResultValue, WR_DIALOG_ACCEPTED);
    EXPECT_TRUE(shownDuringHandler);
    // DialogShown is cleared again once the handler returns.
    EXPECT_FALSE(instance->DialogShown);
    // The OWNERFORM parameter is stored on the instance as OwnerForm.
    EXPECT_EQ(instance->OwnerForm, 77u);

    // This handler sets success and then throws.
    instance->OnShowOptionsDialog = [](module::TzunPlugin&, TPluginCallRec&, bool& success) {
        success = true;
        throw std::runtime_error("dialog failed");
    };
    ShowOptionsDialog(call.Ptr());
    EXPECT_EQ(+call->ResultValue, WR_DIALOG_ACCEPTED);  // the flag as it stood when the exception came
    // DialogShown is cleared on the exception path too.
    EXPECT_FALSE(instance->DialogShown);
}

// After an accepted dialog, every other instance whose RegistryPath equals the shown one's gets
// OnLoadSettingsNow; the shown instance itself is not reloaded.
TEST_F(ExportsTest, AnAcceptedDialogReloadsTheInstancesThatShareItsSettings) {
    auto shown = Instance(91);
    auto sibling = Instance(92);
    auto stranger = Instance(93);
    // silent shares the path but has no reload handler, so the reload has to pass over it.
    auto silent = Instance(94);
    shown->RegistryPath = sibling->RegistryPath = silent->RegistryPath = "Software\\Webrill";
    stranger->RegistryPath = "Software\\webrill";  // compared with case
    int siblingReloads = 0, strangerReloads = 0, shownReloads = 0;
    shown->OnLoadSettingsNow = [&](module::TzunPlugin&) { ++shownReloads; };
    sibling->OnLoadSettingsNow = [&](module::TzunPlugin&) { ++siblingReloads; };
    stranger->OnLoadSettingsNow = [&](module::TzunPlugin&) { ++strangerReloads; };
    bool accept = false;
    shown->OnShowOptionsDialog = [&](module::TzunPlugin&, TPluginCallRec&, bool& success) {
        success = accept;
    };

    CallRecord call(91);
    ShowOptionsDialog(call.Ptr());
    // A rejected dialog reloads nobody.
    EXPECT_EQ(+call->ResultValue, WR_DIALOG_NOT_ACCEPTED);
    EXPECT_EQ(siblingReloads, 0);
    accept = true;
    ShowOptionsDialog(call.Ptr());
    EXPECT_EQ(siblingReloads, 1);
    // stranger's path differs only in letter case, and it is not reloaded.
    EXPECT_EQ(strangerReloads, 0);
    EXPECT_EQ(shownReloads, 0);
}

// Reloading a sibling waits while that sibling's CommandLock is held; this wait must not hold up
// the creation of a new instance.
TEST_F(ExportsTest, AReloadWaitingForABusySiblingHoldsUpNoOtherInstance) {
    auto shown = Instance(95);
    auto first = Instance(96);  // reloaded before the busy one: tells that the reload has begun
    auto busy = Instance(97);
    shown->RegistryPath = first->RegistryPath = busy->RegistryPath = "Software\\Webrill";
    shown->OnShowOptionsDialog = [](module::TzunPlugin&, TPluginCallRec&, bool& success) { success = true; };
    std::atomic<bool> reloading{false};
    first->OnLoadSettingsNow = [&](module::TzunPlugin&) { reloading = true; };
    busy->OnLoadSettingsNow = [](module::TzunPlugin&) {};
    // The test thread holds busy's CommandLock, as a running command on that instance would, so
    // the reload blocks when it reaches busy.
    std::unique_lock openDialog(busy->CommandLock);  // the busy sibling shows its dialog
    std::thread accepting([] {
        CallRecord call(95);
        ShowOptionsDialog(call.Ptr());
    });
    // The loop spins until first has been reloaded, so the accepting thread is inside the reload
    // before the new instance is requested.
    while (!reloading)
        std::this_thread::yield();
    // The reload now waits for the busy sibling; a new instance is made all the same.
    EXPECT_TRUE(FinishesWithin(std::chrono::seconds(5), [] {
        CallRecord call(98);
        RunCommand(call, "PING");
    }));
    // Releasing the lock lets the reload get past busy and the accepting thread finish, so the
    // join returns.
    openDialog.unlock();
    accepting.join();
}

// A command needs a live parameter list with a COMMAND entry: -1 without one, -2 for a command
// with no handler, and -3 for THROW or for a list whose Magic is wrong.
TEST_F(ExportsTest, CommandsNeedALiveListAndACommand) {
    CallRecord call(101);
    EXPECT_EQ(ExecutePluginCommand(call.Ptr()), -1);  // no "COMMAND"
    call.Null("COMMAND");
    EXPECT_EQ(ExecutePluginCommand(call.Ptr()), -1);
    EXPECT_EQ(RunCommand(call, "THROW"), -3);
    EXPECT_EQ(RunCommand(call, "PING"), -2);  // no handler for a custom command
    // A list whose Magic is 0 is refused as invalid before any command runs.
    call.Rec().Params->Magic = 0;
    EXPECT_EQ(ExecutePluginCommand(call.Ptr()), -3);  // "Invalid call parameters"
    // Magic is put back, so the list is valid again.
    call.Rec().Params->Magic = WR_LIST_MAGIC;
}

// The data exports clear ResultValue and answer 0 when there is no handler; an instance marked
// Unloaded is refused with -1.
TEST_F(ExportsTest, DataCallsAreRefusedForUnloadedInstancesAndClearTheResult) {
    CallRecord call(111);
    call->ResultValue = 1234;
    EXPECT_EQ(ProcessData(call.Ptr()), 0);
    EXPECT_EQ(+call->ResultValue, 0);
    call->ResultValue = 1234;
    EXPECT_EQ(GetData(call.Ptr()), 0);
    EXPECT_EQ(+call->ResultValue, 0);

    // Setting Unloaded on the instance makes all three data exports refuse the call.
    Instance(111)->Unloaded = true;
    EXPECT_EQ(ProcessData(call.Ptr()), -1);
    EXPECT_EQ(GetData(call.Ptr()), -1);
    EXPECT_EQ(GetEvents(call.Ptr()), -1);
}

// LibraryEnd destroys every instance and leaves no registry until LibraryStart makes a new one.
TEST_F(ExportsTest, LibraryEndDestroysEveryInstanceLeft) {
    Instance(121);
    Instance(122);
    // Both instances made above are destroyed here, not at the end of the scope.
    module::LibraryEnd();
    EXPECT_EQ(Destroyed(), 2);
    CallRecord call(121);
    EXPECT_EQ(RunCommand(call, "RESULT-OF"), -1);  // no registry: no instance
    module::LibraryStart();
    // After LibraryStart the id gets a fresh instance again.
    EXPECT_EQ(RunCommand(call, "RESULT-OF"), -100);
}

// Six threads share four ids and release now and then, so creation, lookup and release race on the
// same entries.
TEST_F(ExportsTest, ConcurrentCallsMakeOneInstancePerIdAndReleaseCleanly) {
    constexpr int kThreads = 6;
    constexpr int kRounds = 300;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < kRounds; ++i) {
                // Ids 200 to 203 in turn, so no more than four instances can exist.
                CallRecord call(static_cast<uint32_t>(200 + i % 4));
                call.Int("VALUE", 9);
                // Every seventh round carries the release flag, offset by the thread number, so
                // releases of one id come from different threads.
                if ((i + t) % 7 == 0) call->ReleaseFlag = WR_RELEASE_FLAG;
                const int32_t result = RunCommand(call, "RESULT-OF");
                // A release answers -1 whether or not an instance was there; any other call finds
                // or makes one and echoes 9.
                EXPECT_TRUE(result == 9 || (call->ReleaseFlag == WR_RELEASE_FLAG && result == -1));
                GetModuleType(call.Ptr());
                // Clearing the flag makes ProcessData an ordinary data call, which may create the
                // instance again.
                call->ReleaseFlag = 0;
                ProcessData(call.Ptr());
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_LE(module::Registry()->Count(), 4u);
    module::Registry()->DestroyAll();
    // Equal counts after DestroyAll mean that no instance was destroyed twice or leaked while the
    // threads raced.
    EXPECT_EQ(Created(), Destroyed());
}

}  // namespace
}  // namespace webrill::testing
