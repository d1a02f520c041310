// The command dispatcher of the module base, through ExecutePluginCommand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "abi/errors.h"
#include "abi/params_list.h"
#include "support/host_callbacks.h"
#include "support/test_host.h"
#include "support/test_plugin.h"

namespace webrill::testing {
namespace {

// Each test gets its own TestPluginScope and instance 1 of the plug-in. The scope is declared
// before the plugin pointer, and members are built in declaration order, so InstanceOf(1) runs
// inside a live scope. The pointer is released before the scope ends. The loads and unloads
// counters move only after CountLoads has installed its handlers.
class CommandsTest : public ::testing::Test {
  protected:
    TestPluginScope scope;
    std::shared_ptr<module::TzunPlugin> plugin = InstanceOf(1);
    int loads = 0, unloads = 0;

    // Replaces the instance's OnLoad and OnUnload with plain counters. Tests that never call this
    // keep whatever handlers the instance already has.
    void CountLoads() {
        plugin->OnLoad = [this](module::TzunPlugin&, TPluginCallRec&, int32_t&) { ++loads; };
        plugin->OnUnload = [this](module::TzunPlugin&, TPluginCallRec&, int32_t&) { ++unloads; };
    }
    // Builds a new CallRecord for instance 1 on every call, so parameters set by one command never
    // carry over into the next.
    int32_t Run(const char* command) {
        CallRecord call(1);
        return RunCommand(call, command);
    }
};

// LOAD and UNLOAD nest like a counter. Only the LOAD from count zero calls OnLoad, and only the
// UNLOAD that brings the count back to zero calls OnUnload and releases the row lists.
TEST_F(CommandsTest, LoadAndUnloadAreCounted) {
    CountLoads();
    EXPECT_EQ(Run("LOAD"), 0);
    EXPECT_EQ(Run("LOAD"), 0);
    EXPECT_EQ(Run("UNLOAD"), 0);
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(unloads, 0);
    // Two LOADs and one UNLOAD leave the count at one, so the instance is still loaded and keeps
    // its OutputRows list.
    EXPECT_FALSE(plugin->Unloaded);
    EXPECT_NE(plugin->OutputRows, nullptr);
    EXPECT_EQ(Run("UNLOAD"), 0);
    EXPECT_EQ(unloads, 1);
    EXPECT_TRUE(plugin->Unloaded);
    // The last UNLOAD sets both row lists to null, not only the output list.
    EXPECT_EQ(plugin->OutputRows, nullptr);
    EXPECT_EQ(plugin->EventRows, nullptr);
}

// An UNLOAD at count zero returns 0 and leaves LoadCount, the unload handler and the Unloaded flag
// as they were.
TEST_F(CommandsTest, UnloadOfAnInstanceNeverLoadedDoesNothing) {
    CountLoads();
    EXPECT_EQ(Run("UNLOAD"), 0);
    EXPECT_EQ(plugin->LoadCount, 0);
    EXPECT_EQ(unloads, 0);
    EXPECT_FALSE(plugin->Unloaded);
    EXPECT_EQ(Run("LOAD"), 0);
    EXPECT_EQ(loads, 1);  // the count did not go below zero
}

// LOAD copies HostContext from the call record, and RegistryPath, INISectionPrefix and INI-FILE
// from its parameters. INI-FILE ends up in CurrentIniFile.
TEST_F(CommandsTest, LoadTakesTheHostsParameters) {
    CallRecord call(1);
    call->HostContext = 0xC0FFEE;
    call.Text("RegistryPath", "Software\\Webrill")
        .Text("INISectionPrefix", "P_")
        .Text("INI-FILE", "/tmp/w.ini");
    // With HANDLE present, the host module is taken from the handle and the ApplicationName text
    // plays no part in finding it.
    call.Int("HANDLE", 1).Text("ApplicationName", "ignored when HANDLE is given");
    EXPECT_EQ(RunCommand(call, "LOAD"), 0);
    EXPECT_EQ(plugin->HostContext, 0xC0FFEEu);
    EXPECT_EQ(plugin->RegistryPath, "Software\\Webrill");
    EXPECT_EQ(plugin->INISectionPrefix, "P_");
    EXPECT_EQ(plugin->CurrentIniFile, "/tmp/w.ini");
    // The test program is the host: its exported send functions are found.
    EXPECT_NE(plugin->SendData.load(), nullptr);
    EXPECT_NE(plugin->SendString.load(), nullptr);
    EXPECT_NE(plugin->SendByte.load(), nullptr);
}

// The host module is looked up by HANDLE when one is given, otherwise by ApplicationName. An
// unknown or empty name leaves SendData null, but LOAD still returns 0 in every case.
TEST_F(CommandsTest, TheHostModuleIsFoundByHandleOrByName) {
    const struct {
        const char* applicationName;
        bool withHandle;
        bool found;
    } cases[] = {
        {"webrill_unit_tests", false, true},
        {"no-such-program", false, false},
        {"", false, false},
        {"", true, true},
    };
    for (const auto& c : cases) {
        auto instance = InstanceOf(2);
        CallRecord call(2);
        call.Text("ApplicationName", c.applicationName);
        if (c.withHandle) call.Int("HANDLE", 1);
        // The outcome of the module lookup shows only in SendData, never in LOAD's result.
        ASSERT_EQ(RunCommand(call, "LOAD"), 0);
        EXPECT_EQ(instance->SendData.load() != nullptr, c.found) << c.applicationName;
        // Brings instance 2 back to count zero, so the next case's LOAD is again a first load that
        // looks the module up.
        EXPECT_EQ(RunCommand(call, "UNLOAD"), 0);
    }
}

// A HANDLE that is text rather than a number makes LOAD return -3 and leaves LoadCount at 0. No
// UNLOAD is then owed for the failed attempt, which is why a single UNLOAD later ends the one real
// load.
TEST_F(CommandsTest, ALoadThatFailsDoesNotCount) {
    CountLoads();
    CallRecord bad(1);
    bad.Text("HANDLE", "not a number");
    EXPECT_EQ(RunCommand(bad, "LOAD"), -3);
    EXPECT_EQ(plugin->LoadCount, 0);
    EXPECT_EQ(Run("LOAD"), 0);  // the corrected LOAD loads
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(Run("UNLOAD"), 0);  // and one UNLOAD ends it
    EXPECT_EQ(unloads, 1);
    EXPECT_TRUE(plugin->Unloaded);
}

// Name lookups in the host's parameter list step over null slots. Here slot 0 is emptied, and
// INI-FILE in the next slot is still found by LOAD. ITEMS and UNLOAD also walk the same list
// without failing.
TEST_F(CommandsTest, EmptySlotsInTheHostsListAreSkipped) {
    CallRecord call(1);
    call.Text("first", "x").Text("INI-FILE", "settings.ini").Null("RESULT");
    TzunParamsListItem* taken = call.Params().Items(0);
    call.Params().SetItem(0, nullptr);  // hosts may leave a slot empty
    // The item is destroyed through its own class only after the list has stopped pointing at it,
    // so the list never holds a freed item.
    taken->Class->Destroy(taken);
    EXPECT_EQ(RunCommand(call, "LOAD"), 0);
    EXPECT_EQ(plugin->CurrentIniFile, "settings.ini");  // found past the empty slot
    // ITEMS succeeds here because the call carries a RESULT item, added as Null.
    EXPECT_EQ(RunCommand(call, "ITEMS"), 0);
    EXPECT_EQ(RunCommand(call, "UNLOAD"), 0);
}

// Command names are compared with case. "load" is unknown and gets -2. Unknown names go to
// OnExecuteCustomCommand with the result preset to -2; whatever the handler leaves there is
// returned, and an exception from the handler becomes -3.
TEST_F(CommandsTest, CommandNamesMatchWithCase) {
    EXPECT_EQ(Run("load"), -2);
    std::string seen;
    plugin->OnExecuteCustomCommand = [&](module::TzunPlugin&, const std::string& command, TPluginCallRec&,
                                         int32_t& result) {
        seen = command;
        EXPECT_EQ(result, -2);
        result = 17;
    };
    EXPECT_EQ(Run("load"), 17);
    EXPECT_EQ(seen, "load");
    plugin->OnExecuteCustomCommand = [](module::TzunPlugin&, const std::string&, TPluginCallRec&, int32_t&) {
        throw std::runtime_error("custom failed");
    };
    // The exception is caught inside the dispatcher and turned into -3, so the test never sees it.
    EXPECT_EQ(Run("custom"), -3);
}

// SET-STATE uses RESULT 1 to switch on the roles named in the record's ModuleTypes and RESULT 2 to
// switch them off; roles not named keep their state. Trace: parser on gives 0x02, export and
// logging on give 0x16, parser off leaves 0x14.
TEST_F(CommandsTest, SetStateSwitchesTheAddressedRoles) {
    std::vector<TModuleTypes> changes;
    plugin->OnStateChanged = [&](module::TzunPlugin&, TModuleTypes types) { changes.push_back(types); };
    CallRecord call(1);
    call->ModuleTypes = WR_MODULE_BIT(mttDataParser);
    call.Int("RESULT", 1);
    EXPECT_EQ(RunCommand(call, "SET-STATE"), 0);
    EXPECT_EQ(plugin->ActiveModuleTypes(), WR_MODULE_BIT(mttDataParser));
    call->ModuleTypes = WR_MODULE_BIT(mttDataExport) | WR_MODULE_BIT(mttLogging);
    EXPECT_EQ(RunCommand(call, "SET-STATE"), 0);
    // 0x16 is the parser bit 0x02 plus 0x14 from export and logging. RESULT is still 1 from the
    // first call.
    EXPECT_EQ(plugin->ActiveModuleTypes(), 0x16);
    call->ModuleTypes = WR_MODULE_BIT(mttDataParser);
    call.Int("RESULT", 2);
    EXPECT_EQ(RunCommand(call, "SET-STATE"), 0);
    EXPECT_FALSE(plugin->ModuleState(mttDataParser));
    EXPECT_TRUE(plugin->ModuleState(mttDataExport));
    // In each entry OnStateChanged receives the call's ModuleTypes. That is why the third entry is
    // 0x02 even though the active set is then 0x14.
    EXPECT_EQ(changes, (std::vector<TModuleTypes>{0x02, 0x14, 0x02}));
}

// DATA-SOURCES-IN-CFG is read before RESULT is checked. Lines split at CRLF and fields at ";",
// with spaces and tabs trimmed. "x" is not a number and -1 is negative, so both lines are dropped.
// "7;Second" has no third field and gets an empty FullName.
TEST_F(CommandsTest, SetStateReadsTheDataSourcesEvenWithoutResult) {
    CallRecord call(1);
    call.Text("DATA-SOURCES-IN-CFG",
              " 5 ; Port 1 ;\tPort 1 full\r\nx;bad;line\r\n-1;skipped;too\r\n7;Second");
    EXPECT_EQ(RunCommand(call, "SET-STATE"), -1);  // no "RESULT"
    ASSERT_EQ(plugin->DataSources.size(), 2u);
    EXPECT_EQ(plugin->DataSources[0].Id, 5);
    EXPECT_EQ(plugin->DataSources[0].Name, "Port 1");
    EXPECT_EQ(plugin->DataSources[0].FullName, "Port 1 full");
    EXPECT_EQ(plugin->DataSources[1].Id, 7);
    EXPECT_EQ(plugin->DataSources[1].FullName, "");
    call.Null("RESULT");
    // A Null RESULT is treated like a missing one: the data sources are read but the command still
    // returns -1.
    EXPECT_EQ(RunCommand(call, "SET-STATE"), -1);
}

// Without RESULT, ITEMS returns -1 before asking OnBeforeGetParserItems. With RESULT present it
// asks first, then writes the declared items as a BSTR into RESULT and also keeps the text in
// ItemsText.
TEST_F(CommandsTest, ItemsNeedsAResultItem) {
    int asked = 0;
    plugin->OnBeforeGetParserItems = [&](module::TzunPlugin& sender) {
        ++asked;
        // The arguments are name, caption, type and default. The text puts the caption first:
        // "Temperature|TEMP|Float|0", with type 5 shown as Float.
        sender.AddDeclaredItem("TEMP", "Temperature", 5, "0");
    };
    CallRecord call(1);
    EXPECT_EQ(RunCommand(call, "ITEMS"), -1);
    EXPECT_EQ(asked, 0);
    call.Null("RESULT");
    EXPECT_EQ(RunCommand(call, "ITEMS"), 0);
    EXPECT_EQ(asked, 1);
    const abi::Variant result = call.Params().GetValue("RESULT");
    EXPECT_EQ(result.Raw().VType, WR_VT_BSTR);
    EXPECT_EQ(abi::VarToText(result.Raw()), "Temperature|TEMP|Float|0");
    EXPECT_EQ(plugin->ItemsText, "Temperature|TEMP|Float|0");
}

// SET-ITEMS needs ITEMS as text; a missing or integer ITEMS gives -1. Each CRLF line is split at
// "|", and a line without bars is dropped. The lowercase "integer" still gives type 8, printed
// back as "Integer". "Text" gives 17, which ITEMS prints with empty type and default fields. OLD
// disappears because the list is replaced, not extended.
TEST_F(CommandsTest, SetItemsReplacesTheDeclaredItems) {
    int told = 0;
    plugin->OnSetParserItems = [&](module::TzunPlugin&) { ++told; };
    plugin->AddDeclaredItem("OLD", "Old", 0, "");
    CallRecord call(1);
    EXPECT_EQ(RunCommand(call, "SET-ITEMS"), -1);
    call.Int("ITEMS", 3);
    EXPECT_EQ(RunCommand(call, "SET-ITEMS"), -1);  // not text
    call.Text("ITEMS", "Caption|NAME|integer|0\r\nno bars here\r\nOther|N2|Text");
    EXPECT_EQ(RunCommand(call, "SET-ITEMS"), 0);
    // OnSetParserItems ran once, for the successful call only, not for the two rejected ones.
    EXPECT_EQ(told, 1);
    ASSERT_EQ(plugin->DeclaredItems.size(), 2u);
    EXPECT_EQ(plugin->DeclaredItems[0].DataType, 8);
    EXPECT_EQ(plugin->DeclaredItems[1].DataType, 17);
    call.Null("RESULT");
    EXPECT_EQ(RunCommand(call, "ITEMS"), 0);
    EXPECT_EQ(abi::VarToText(call.Params().GetValue("RESULT").Raw()), "Caption|NAME|Integer|0\r\nOther|N2||");
}

// EVENTS-SUPPORT writes EventsSupported only into a RESULT the host already supplied. Without one
// it returns 0 and adds no item.
TEST_F(CommandsTest, EventsSupportAnswersOnlyIntoAnExistingResult) {
    plugin->EventsSupported = "ALARM";
    CallRecord call(1);
    const int32_t before = call.Params().Count();
    EXPECT_EQ(RunCommand(call, "EVENTS-SUPPORT"), 0);
    EXPECT_EQ(call.Params().Count(), before + 1);  // only "COMMAND" was added, by the test host
    EXPECT_EQ(call.Params().FindIndex("RESULT"), -1);
    call.Null("RESULT");
    EXPECT_EQ(RunCommand(call, "EVENTS-SUPPORT"), 0);
    EXPECT_EQ(abi::VarToText(call.Params().GetValue("RESULT").Raw()), "ALARM");
}

// EVENT needs EVENT-TYPE or it returns -1. With no handler it returns 0. A handler sees the result
// preset to -1 and the value it leaves is returned. A throwing handler gives -3.
TEST_F(CommandsTest, EventGoesToItsHandler) {
    CallRecord call(1);
    EXPECT_EQ(RunCommand(call, "EVENT"), -1);
    call.Text("EVENT-TYPE", "ALARM");
    EXPECT_EQ(RunCommand(call, "EVENT"), 0);  // no handler
    std::string seen;
    plugin->OnEvent = [&](module::TzunPlugin&, const std::string& type, TPluginCallRec&, int32_t& result) {
        seen = type;
        EXPECT_EQ(result, -1);
        result = 4;
    };
    EXPECT_EQ(RunCommand(call, "EVENT"), 4);
    EXPECT_EQ(seen, "ALARM");
    plugin->OnEvent = [](module::TzunPlugin&, const std::string&, TPluginCallRec&, int32_t&) {
        throw std::runtime_error("event failed");
    };
    EXPECT_EQ(RunCommand(call, "EVENT"), -3);
}

// Both settings commands point CurrentIniFile at the INI-FILE parameter while their handler runs,
// then put back the instance's own file. Both return -2 even though they were handled.
TEST_F(CommandsTest, SettingsCommandsUseTheNamedFileAndKeepTheirOwn) {
    plugin->CurrentIniFile = "/own.ini";
    std::vector<std::string> saves, loadsFrom;
    plugin->OnSaveSettingsNow = [&](module::TzunPlugin& sender) { saves.push_back(sender.CurrentIniFile); };
    plugin->OnLoadSettingsNow = [&](module::TzunPlugin& sender) {
        loadsFrom.push_back(sender.CurrentIniFile);
    };
    CallRecord call(1);
    call.Text("INI-FILE", "/other.ini");
    EXPECT_EQ(RunCommand(call, "SAVE-SETTINGS-NOW"), -2);
    EXPECT_EQ(plugin->CurrentIniFile, "/own.ini");
    EXPECT_EQ(RunCommand(call, "LOAD-SETTINGS-NOW"), -2);
    EXPECT_EQ(plugin->CurrentIniFile, "/own.ini");
    // The second save comes from LOAD-SETTINGS-NOW: it loads from /other.ini, then saves into
    // /own.ini after the own file has been restored.
    EXPECT_EQ(saves, (std::vector<std::string>{"/other.ini", "/own.ini"}));
    EXPECT_EQ(loadsFrom, (std::vector<std::string>{"/other.ini"}));

    plugin->OnSaveSettingsNow = [](module::TzunPlugin&) { throw std::runtime_error("disk full"); };
    EXPECT_EQ(RunCommand(call, "SAVE-SETTINGS-NOW"), -3);
    EXPECT_EQ(plugin->CurrentIniFile, "/own.ini");  // restored on the failing path too
}

// UNLOAD saves the settings only when INI-FILE names a file other than the one LOAD took. The save
// into /b.ini still happens when OnUnload throws, and UNLOAD still returns 0.
TEST_F(CommandsTest, UnloadSavesIntoANewlyNamedFile) {
    std::vector<std::string> saves;
    plugin->OnSaveSettingsNow = [&](module::TzunPlugin& sender) { saves.push_back(sender.CurrentIniFile); };
    CallRecord call(1);
    call.Text("INI-FILE", "/a.ini");
    ASSERT_EQ(RunCommand(call, "LOAD"), 0);
    ASSERT_EQ(RunCommand(call, "UNLOAD"), 0);  // same file: nothing saved
    EXPECT_TRUE(saves.empty());
    ASSERT_EQ(RunCommand(call, "LOAD"), 0);
    call.Text("INI-FILE", "/b.ini");
    plugin->OnUnload = [](module::TzunPlugin&, TPluginCallRec&, int32_t&) {
        throw std::runtime_error("ignored");
    };
    EXPECT_EQ(RunCommand(call, "UNLOAD"), 0);
    EXPECT_EQ(saves, (std::vector<std::string>{"/b.ini"}));
}

// A command started from inside another command's handler raises EAssertionFailed. CommandDepth is
// 1 during the outer command, and the refused inner call does not leave it raised, so it is back
// to 0 afterwards.
TEST_F(CommandsTest, ACommandInsideACommandFailsTheDepthCheck) {
    bool refused = false;
    plugin->OnExecuteCustomCommand = [&](module::TzunPlugin& sender, const std::string& command,
                                         TPluginCallRec& rec, int32_t& result) {
        if (command != "OUTER") return;
        try {
            sender.ExecuteCommand("INNER", rec);
        } catch (const EAssertionFailed&) {
            refused = true;
        }
        result = sender.CommandDepth;
    };
    EXPECT_EQ(Run("OUTER"), 1);  // the inner attempt gave its depth back
    EXPECT_TRUE(refused);
    EXPECT_EQ(plugin->CommandDepth, 0);
}

// MessagesProcessorHandle and OWNERFORM are read on every command, even an unknown one that
// returns -2.
TEST_F(CommandsTest, EveryCommandTakesTheWindowAndOwnerHandles) {
    CallRecord call(1);
    call.Int("MessagesProcessorHandle", 42).Int("OWNERFORM", 43);
    EXPECT_EQ(RunCommand(call, "NOTHING"), -2);
    EXPECT_EQ(plugin->MessagesProcessorHandle, 42);
    EXPECT_EQ(plugin->OwnerForm, 43u);
    plugin->MessagesProcessorHandle = 0;  // no real window behind 42
}

// LANGUAGE is read on every command. OnChangeLanguage fires only when the value differs from the
// current Language, and runs after the new value is stored. A command with no LANGUAGE item, or
// with EN, announces nothing.
TEST_F(CommandsTest, ALanguageSwitchIsAnnouncedWithTheNewLanguage) {
    std::vector<std::string> announced;
    plugin->OnChangeLanguage = [&](module::TzunPlugin& sender) { announced.push_back(sender.Language); };
    CallRecord call(1);
    call.Text("LANGUAGE", "EN");
    Run("X");
    RunCommand(call, "X");  // the same language: nothing
    call.Text("LANGUAGE", "DE");
    RunCommand(call, "X");
    EXPECT_EQ(plugin->Language, "DE");
    EXPECT_TRUE(plugin->LanguageApplied);
    EXPECT_EQ(announced, (std::vector<std::string>{"DE"}));
}

// Both failures return -3. Only the EAssertionFailed from ASSERT reaches the host's exception
// hook, which counts it and records its class name. The window handle is 0, so nothing is sent to
// a window.
TEST_F(CommandsTest, ExceptionsThatLeaveTheDispatcherReachTheHostsHook) {
    const int before = HostCallbacks().exceptionsHandled;
    CallRecord call(1);
    call.Int("MessagesProcessorHandle", 0);
    EXPECT_EQ(RunCommand(call, "ASSERT"), -3);
    EXPECT_EQ(HostCallbacks().exceptionsHandled, before + 1);
    EXPECT_EQ(HostCallbacks().lastExceptionClass, "EAssertionFailed");
    EXPECT_EQ(RunCommand(call, "THROW"), -3);  // other classes stay with the reporter
    EXPECT_EQ(HostCallbacks().exceptionsHandled, before + 1);
}

}  // namespace
}  // namespace webrill::testing
