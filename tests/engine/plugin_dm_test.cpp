// The plug-in instance's configuration through the exports: LOAD reads the settings, the settings
// commands write them, SET-STATE rebuilds the rule lists.
#include "engine/plugin_dm.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "abi/params_list.h"
#include "module/instance_registry.h"
#include "rules/filters.h"
#include "rules/parser_items.h"
#include "support/message_window.h"
#include "support/scripted_services.h"
#include "support/temp_folder.h"
#include "support/test_host.h"
#include "ui/options_dialog.h"

namespace webrill::engine {
namespace {

namespace fs = std::filesystem;

using testing::ReadFile;

// Each test starts with the plug-in class registered and ends by destroying every instance and
// restoring the factory for the base TzunPlugin, so no instance and no class choice leaks into the
// next test.
class PluginDMTest : public ::testing::Test {
  protected:
    void SetUp() override { RegisterPluginClass(); }
    void TearDown() override {
        module::Registry()->DestroyAll();
        module::SetPluginClass(
            [](const TPluginCallRec& rec) { return std::make_unique<module::TzunPlugin>(rec); });
    }
    // Looks up instance 1 through the registry and keeps the shared pointer in the fixture, so the
    // returned reference stays usable after later commands; dynamic_cast throws if the instance is
    // not a TaPlugin.
    TaPlugin& Plugin() {
        testing::CallRecord call(1);
        instance = module::Registry()->Lookup(call.Rec());
        return dynamic_cast<TaPlugin&>(*instance);
    }
    // A result of -9 means that no RESULT is wanted: RESULT is added only for some other value,
    // and INI-FILE is added only when a path is given.
    int32_t Command(const char* command, const std::string& iniFile, TModuleTypes types = 0,
                    int32_t result = -9) {
        testing::CallRecord call(1);
        call->ModuleTypes = types;
        if (!iniFile.empty()) call.Text("INI-FILE", iniFile);
        if (result != -9) call.Int("RESULT", result);
        return testing::RunCommand(call, command);
    }

    testing::TempFolder temp;
    // A reference into temp, which is declared first and is therefore constructed before it.
    const fs::path& folder = temp.Path();
    std::shared_ptr<module::TzunPlugin> instance;
};

TEST_F(PluginDMTest, LoadReadsTheNamedIniFile) {
    const fs::path ini = folder / "webrill.ini";
    // Line breaks inside values are stored escaped as %0D%0A and come back below as separate lines
    // and as CRLF text.
    std::ofstream(ini)
        << "[Common]\nMax request size=1024\nResponse type=2\nHTML text=Hello%0D%0Aworld%0D%0A\n"
           "Filter=1||1||^GET||1%0D%0A0||0||off||1%0D%0A\n";
    ASSERT_EQ(Command("LOAD", ini.string()), 0);
    TaPlugin& plugin = Plugin();
    ASSERT_TRUE(plugin.Config);
    EXPECT_FALSE(plugin.Closed);
    EXPECT_DOUBLE_EQ(plugin.Config->spMaxSize_Value, 1024);
    EXPECT_EQ(plugin.Config->comboRespType_ItemIndex, 2);
    EXPECT_EQ(plugin.Config->edtHTMLResp_Lines, (component::StringList{"Hello", "world"}));
    ASSERT_TRUE(plugin.Rules);
    EXPECT_EQ(plugin.Rules->Filters.size(), 1u);  // the disabled row is not built
    EXPECT_EQ(plugin.Rules->Limits.MaxRequestBytes, 1024u);
    EXPECT_EQ(plugin.Rules->Response.ResponseType, 2);
    EXPECT_EQ(plugin.Rules->Response.Text, "Hello\r\nworld\r\n");

    // UNLOAD sets Closed and drops both Config and Rules; the plugin reference still works
    // afterwards because the fixture holds the instance.
    ASSERT_EQ(Command("UNLOAD", ini.string()), 0);
    EXPECT_TRUE(plugin.Closed);
    EXPECT_FALSE(plugin.Config);
    EXPECT_FALSE(plugin.Rules);
}

TEST_F(PluginDMTest, LoadWithASectionPrefixReadsOnlyThatSection) {
    const fs::path ini = folder / "shared.ini";
    // [Port2.Common] sets only the size, so its response type shows whether [Common] fills in a
    // missing key.
    std::ofstream(ini) << "[Common]\nMax request size=111\nResponse type=2\n"
                          "[Port2.Common]\nMax request size=2222\n"
                          "[Port3.Common]\nMax request size=3333\nResponse type=4\n";
    testing::CallRecord call(1);
    call.Text("INI-FILE", ini.string()).Text("INISectionPrefix", "Port3");
    ASSERT_EQ(testing::RunCommand(call, "LOAD"), 0);
    EXPECT_DOUBLE_EQ(Plugin().Config->spMaxSize_Value, 3333);
    EXPECT_EQ(Plugin().Config->comboRespType_ItemIndex, 4);
    ASSERT_EQ(testing::RunCommand(call, "UNLOAD"), 0);

    call.Text("INISectionPrefix", "Port2");
    ASSERT_EQ(testing::RunCommand(call, "LOAD"), 0);
    EXPECT_DOUBLE_EQ(Plugin().Config->spMaxSize_Value, 2222);
    EXPECT_EQ(Plugin().Config->comboRespType_ItemIndex, 1);  // the default, not [Common]'s 2
}

TEST_F(PluginDMTest, SaveSettingsNowWritesEverySettingIntoTheNamedFile) {
    // With no INI-FILE, the settings start from their defaults.
    ASSERT_EQ(Command("LOAD", ""), 0);
    Plugin().Config->chkExportAll_Checked = false;
    const fs::path ini = folder / "saved.ini";
    // The file named in this call receives the settings, and the command answers -2.
    EXPECT_EQ(Command("SAVE-SETTINGS-NOW", ini.string()), -2);
    const std::string text = ReadFile(ini);
    // The file starts with the section header, and Left=576 is the first key written.
    EXPECT_EQ(text.rfind("[Common]\nLeft=576\n", 0), 0u);
    EXPECT_NE(text.find("\nExport whole header=False\n"), std::string::npos);
    EXPECT_NE(text.find("\nHTML text=OK%0D%0A\n"), std::string::npos);
    size_t keys = 0;
    for (char c : text)
        keys += c == '=' ? 1 : 0;
    // Counts the '=' signs as the number of keys written.
    EXPECT_EQ(keys, 27u);
    EXPECT_EQ(Plugin().CurrentIniFile, "");  // the instance's own location is unchanged
}

TEST_F(PluginDMTest, LoadSettingsNowCopiesAnotherFileIntoTheOwnLocation) {
    const fs::path own = folder / "own.ini";
    const fs::path other = folder / "other.ini";
    std::ofstream(other) << "[Common]\nRequest timeout=1500\n";
    ASSERT_EQ(Command("LOAD", own.string()), 0);
    // A LOAD of a file that does not exist leaves that file uncreated.
    EXPECT_FALSE(fs::exists(own));
    EXPECT_EQ(Command("LOAD-SETTINGS-NOW", other.string()), -2);
    EXPECT_DOUBLE_EQ(Plugin().Config->spReqTimeout_Value, 1500);
    // The settings loaded from the other file are then also written into own.ini, the instance's
    // own location.
    EXPECT_NE(ReadFile(own).find("\nRequest timeout=1500\n"), std::string::npos);
}

TEST_F(PluginDMTest, WithoutAnIniFileTheRegistryEmulationKeepsTheSettings) {
    testing::CallRecord call(1);
    call.Text("RegistryPath", "\\Software\\Webrill");
    ASSERT_EQ(testing::RunCommand(call, "LOAD"), 0);
    Plugin().Config->Width = 777;
    ASSERT_EQ(testing::RunCommand(call, "SAVE-SETTINGS-NOW"), -2);
    // Saving without an INI file creates the emulated hive under the test folder's lm directory.
    EXPECT_TRUE(fs::exists(folder / "lm" / "hive.sqlite"));
    Plugin().Config->Width = 1;
    ASSERT_EQ(testing::RunCommand(call, "LOAD-SETTINGS-NOW"), -2);
    // LOAD-SETTINGS-NOW brings back the saved width over the change made in memory.
    EXPECT_EQ(Plugin().Config->Width, 777);
}

TEST_F(PluginDMTest, OnlyAParserStateChangeRebuildsTheItems) {
    const fs::path ini = folder / "items.ini";
    std::ofstream(ini)
        << "[Common]\nParser "
           "config=Temperature|T|6|Float||||||t=(%5Cd%2B)|1|%0D%0AT2|T2|5|Integer|||||7|||%0D%0A"
           "|plain|5|Weird|||||x|||%0D%0A\n";
    ASSERT_EQ(Command("LOAD", ini.string()), 0);
    EXPECT_EQ(Plugin().Rules->Items.size(), 0u);  // the parser role is still off
    ASSERT_EQ(Command("SET-STATE", ini.string(), WR_MODULE_BIT(mttDataExport), 1), 0);
    EXPECT_EQ(Plugin().Rules->Items.size(), 0u);  // not addressed to the parser role
    ASSERT_EQ(Command("SET-STATE", ini.string(), WR_MODULE_BIT(mttDataParser), 1), 0);
    ASSERT_EQ(Plugin().Rules->Items.size(), 3u);
    EXPECT_EQ(Plugin().Rules->Items[0].Argument, "t=(\\d+)");

    testing::CallRecord items(1);
    // RESULT is passed as null, and ITEMS writes the list text into it.
    items.Null("RESULT");
    ASSERT_EQ(testing::RunCommand(items, "ITEMS"), 0);
    const std::string text = abi::VarToText(items.Params().GetValue("RESULT").Raw());
    // A Client ID row comes first; an item with a caption is listed as the caption with its name
    // in brackets, followed by its name and type, and Weird is listed with an empty type.
    EXPECT_NE(text.find("\r\nClient ID|CLIENTID|Integer|\r\nTemperature (T)|T|Float|0\r\nT2|T2|Integer|0\r\n"
                        "plain|plain||0"),
              std::string::npos)
        << text;
}

TEST_F(PluginDMTest, TheRulesLogToTheHostAtOnceAsErrors) {
    const fs::path ini = folder / "rules.ini";
    // The filter pattern ( is not a valid regular expression, and the Integer item carries abc,
    // which fails integer formatting, so each rule gives one error.
    std::ofstream(ini) << "[Common]\nFilter=1||1||(||0%0D%0A\nParser config=|n|5|Integer|||||abc|||%0D%0A\n";
    testing::TestMessageWindow window;
    testing::CallRecord load(1);
    load.Text("INI-FILE", ini.string());
    // Log messages reach the test window through this handle.
    load.Int("MessagesProcessorHandle", window.Handle());
    ASSERT_EQ(testing::RunCommand(load, "LOAD"), 0);
    ASSERT_EQ(Command("SET-STATE", ini.string(), WR_MODULE_BIT(mttDataParser), 1), 0);
    testing::CallRecord call(1);
    call->ModuleTypes = WR_MODULE_BIT(mttDataParser);
    call->DataSourceId = 0;  // DATA-SOURCES-IN-CFG named none: look the component up instead
    std::string request = "GET / HTTP/1.1\r\n\r\n";
    // A component with id 0 is added so that the lookup for data source 0 finds one.
    Plugin().DataSourceDMs.push_back(std::make_unique<TSerialPortDM>(Plugin(), 0, "P", "P"));
    // Data points into request, which lives until the end of the test.
    call->Data = request.data();
    call->DataSize = static_cast<int32_t>(request.size());
    EXPECT_GT(ProcessData(call.Ptr()), 0);
    const TzunParamsListItem* item = abi::ParamsList(Plugin().OutputRows).FindItem("n");
    ASSERT_NE(item, nullptr);
    // The item whose formatting failed is still output, but as a null value.
    EXPECT_EQ(item->Value.VType, WR_VT_NULL);

    std::vector<std::string> lines;
    // Only the WM_COPYDATA messages carry the log text.
    for (const auto& message : window.WaitFor(2)) {
        if (message.Msg == WR_WM_COPYDATA) lines.push_back(message.Bytes);
    }
    EXPECT_EQ(
        lines,
        (std::vector<std::string>{
            "\x01Webrill. An invalid regular expression ( [missing closing parenthesis]. Please, use "
            "valid regexp syntax.",
            "\x01Webrill. Error occurred while parameter formatting ('abc' is not a valid integer value)"}));
}

TEST_F(PluginDMTest, SettingsThatCannotBeSavedAreReportedInTheLog) {
    // Creates the parent folder and fills the file with text that is neither a database nor a
    // hive.
    const auto garbage = [](const fs::path& file) {
        fs::create_directories(file.parent_path());
        std::ofstream(file) << "not a database, not a hive";
    };
    const fs::path lm = folder / "lm" / "hive.sqlite", cu = folder / "cu" / "hive.sqlite";
    // The registry cases expect one message that names both hive paths.
    const std::string registryLog =
        "\x01Webrill. The settings could not be saved (registry key \"\\Software\\Webrill\" in " +
        lm.string() + " or " + cu.string() + " cannot be written)";
    struct Case {
        const char* name;
        std::string iniFile;  // empty: the registry
        std::function<void()> prepare;
        std::string log;  // the message, or the beginning of it
    };
    const std::vector<Case> cases = {
        {"INI folder missing", (folder / "no-such-folder" / "webrill.ini").string(), [] {},
         "\x01Webrill. The settings could not be saved (Cannot create "},
        {"INI folder is a file", (folder / "plain" / "webrill.ini").string(),
         [&] { std::ofstream(folder / "plain") << "x"; },
         "\x01Webrill. The settings could not be saved (Cannot create "},
        {"hives that are not databases", "", [&] { garbage(lm), garbage(cu); }, registryLog},
        {"hive folders that are files", "",
         [&] { std::ofstream(folder / "lm") << "x", std::ofstream(folder / "cu") << "x"; }, registryLog},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty folder, so files left by an earlier case cannot affect
        // it.
        fs::remove_all(folder);
        fs::create_directories(folder);
        c.prepare();
        testing::TestMessageWindow window;
        testing::CallRecord load(1);
        if (!c.iniFile.empty()) load.Text("INI-FILE", c.iniFile);
        load.Text("RegistryPath", "\\Software\\Webrill").Int("MessagesProcessorHandle", window.Handle());
        // LOAD succeeds in every case; only the save fails.
        ASSERT_EQ(testing::RunCommand(load, "LOAD"), 0);
        testing::CallRecord save(1);
        if (!c.iniFile.empty()) save.Text("INI-FILE", c.iniFile);
        EXPECT_EQ(testing::RunCommand(save, "SAVE-SETTINGS-NOW"), -2);  // handled, nothing to answer
        std::vector<std::string> logged;
        for (const auto& message : window.WaitFor(1))
            logged.push_back(message.Bytes);
        // Each failed save logs exactly one message.
        ASSERT_EQ(logged.size(), 1u);
        EXPECT_EQ(logged[0].substr(0, c.log.size()), c.log);
        if (!c.iniFile.empty()) {
            // A failed INI save leaves no regular file at the path.
            EXPECT_FALSE(fs::is_regular_file(c.iniFile));
        }
        // The instances are destroyed between cases, so the next LOAD creates instance 1 anew.
        module::Registry()->DestroyAll();
    }
}

// A front end that sets the maximum request size in the dialog and presses OK (or Cancel).
class ScriptedFrontEnd : public ui::IDialogFrontEnd {
  public:
    explicit ScriptedFrontEnd(bool accept) : accept_(accept) {}
    ui::IDialogServices& Services() override { return services_; }
    // Sets the spin edit for the maximum request size to 1024 before pressing the button, so
    // whether 1024 reaches the settings shows whether OK or Cancel was honoured.
    ui::ModalResult RunModal(ui::IOptionsDialog& dialog, uintptr_t) override {
        static_cast<ui::TSpinEdit*>(dialog.FindControl("spMaxSize"))->Value = 1024;
        dialog.Command(accept_ ? "btnOK" : "btnCancel");
        return accept_ ? ui::ModalResult::OK : ui::ModalResult::Cancel;
    }

  private:
    bool accept_;
    testing::ScriptedServices services_;
};

TEST_F(PluginDMTest, TheOptionsDialogSavesAndEveryInstanceOfTheSettingsReloads) {
    const fs::path ini = folder / "shared.ini";
    testing::TestMessageWindow window;
    // Two instances load the same INI file and report to the same window.
    for (uint32_t id : {1u, 2u}) {
        testing::CallRecord load(id);
        load.Text("INI-FILE", ini.string()).Int("MessagesProcessorHandle", window.Handle());
        ASSERT_EQ(testing::RunCommand(load, "LOAD"), 0);
    }
    TaPlugin& plugin = Plugin();
    auto dialog = [&](bool accept) {
        // Each call installs a front end that accepts or cancels, as the argument chooses.
        plugin.MakeDialogFrontEnd = [accept](std::string&) {
            return std::make_unique<ScriptedFrontEnd>(accept);
        };
        testing::CallRecord call(1);
        call.Text("INI-FILE", ini.string());
        ShowOptionsDialog(call.Ptr());
        return call->ResultValue;
    };
    EXPECT_EQ(dialog(false), WR_DIALOG_NOT_ACCEPTED);
    // After Cancel, the default 65535 stays in memory.
    EXPECT_DOUBLE_EQ(plugin.Config->spMaxSize_Value, 65535);
    EXPECT_EQ(testing::ReadFile(ini).find("Max request size"), std::string::npos);  // the placement only
    EXPECT_NE(testing::ReadFile(ini).find("Width="), std::string::npos);
    EXPECT_EQ(dialog(true), WR_DIALOG_ACCEPTED);
    EXPECT_DOUBLE_EQ(plugin.Config->spMaxSize_Value, 1024);
    testing::CallRecord second(2);
    auto sibling = module::Registry()->Lookup(second.Rec());
    // Instance 2 loaded the same file, and it sees 1024 as well.
    EXPECT_DOUBLE_EQ(dynamic_cast<TaPlugin&>(*sibling).Config->spMaxSize_Value, 1024);

    // The factory can refuse and give a reason; the dialog then reports that it was not accepted
    // and logs the reason.
    plugin.MakeDialogFrontEnd = [](std::string& reason) {
        reason = "no display";
        return std::unique_ptr<ui::IDialogFrontEnd>();
    };
    testing::CallRecord call(1);
    ShowOptionsDialog(call.Ptr());
    EXPECT_EQ(call->ResultValue, WR_DIALOG_NOT_ACCEPTED);
    bool logged = false;
    // Other messages may arrive in the window too; it is enough that any one of them matches the
    // expected log line.
    for (const auto& message : window.WaitFor(1)) {
        logged |= message.Bytes == "\x01Webrill. The options dialog cannot be shown: no display";
    }
    EXPECT_TRUE(logged);
}

}  // namespace
}  // namespace webrill::engine
