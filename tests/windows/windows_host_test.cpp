// A Windows host under wine: the commands and data calls of a host's life.
#include <cstring>
#include <fstream>
#include <string>

#include "support/built_in_items.h"
#include "support/case_transcript.h"
#include "windows_host_fixture.h"

namespace {

using namespace webrill::testing;

// The steps run in the order a host uses them: LOAD and SET-STATE through LoadAsParser, then
// ITEMS, one data call, the options dialog and the two UNLOAD calls, each relying on the state the
// earlier ones left in the instance.
TEST_F(WindowsHostTest, AHostLoadsSwitchesOnReadsItemsHearsLogsAndUnloads) {
    LoadAsParser(folder.File("webrill.ini"));
    EXPECT_EQ(DeclaredItems(), kBuiltInItemsText);

    // A line logged at once goes through the window: WM_COPYDATA, sent.
    ExportWithoutData();
    // WaitFor gives up after 2000 ms, and the next line checks the message kind before any of its
    // fields are read.
    const HostWindow::Message line = window.WaitFor(WM_COPYDATA, 2000);
    ASSERT_EQ(line.Msg, UINT{WM_COPYDATA});
    // WParam carries the HostContext value 1234 that SetUp put into rec.
    EXPECT_EQ(line.WParam, WPARAM{1234});
    EXPECT_EQ(line.Kind, ULONG_PTR{WR_COPYDATA_LOG_LINE});
    // The expected bytes begin with the control byte 0x02 and have no line ending here, whereas
    // the same line fetched through GetLogEx in a later test ends with CR LF.
    EXPECT_EQ(line.Bytes, "\x02Webrill. No data for processing");

    // Without a display the front end can make no window: not accepted, and a line that says why.
    auto dialog = ExportOf<TShowOptionsDialog>(library, "ShowOptionsDialog");
    // The dialog is called with a copy of rec, and -1 is a value it must overwrite, so a call that
    // left ResultValue untouched fails the check below.
    TPluginCallRec show = rec;
    show.ResultValue = -1;
    dialog(&show);
    EXPECT_EQ(show.ResultValue, WR_DIALOG_NOT_ACCEPTED);
    // The line giving the reason may be any of the messages received so far, so all of them are
    // scanned, and said stays true once a match is found.
    bool said = false;
    for (const HostWindow::Message& message : window.Received())
        said = said || message.Bytes.find("The options dialog cannot be shown: no window can be made here") !=
                           std::string::npos;
    EXPECT_TRUE(said);
    UnloadAndRelease();
}

// The two exports are driven through the shared request cases with the settings file in the test's
// folder, and each client's reply is read through SentTo; the result must equal the expected
// transcript byte for byte.
TEST_F(WindowsHostTest, TheRequestCasesGiveTheRowsAndResponsesOfTheLinuxTranscript) {
    const std::string transcript =
        webrill::testing::RequestCasesTranscript({execute, processData}, 21, folder.File("webrill.ini"),
                                                 [](uint32_t client) { return SentTo(client); });
    // Binary mode keeps the transcript's CR LF pairs as they are, so line endings count in the
    // comparison.
    std::ifstream file(webrill::testing::ExpectedTranscriptPath(), std::ios::binary);
    ASSERT_TRUE(file) << webrill::testing::ExpectedTranscriptPath();
    const std::string expected((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ(webrill::testing::FirstDifference(expected, transcript), "");
}

// A 100 ms request timeout lets the unfinished request below time out well inside the 3000 ms wait
// for WR_MSG_DATA_READY.
TEST_F(WindowsHostTest, ARequestInBlocksAndATimedOutOneReachTheHost) {
    std::ofstream(folder.File("webrill.ini"))
        << "[Common]\nRequest timeout=100\nParse invalid requests=True\n";
    LoadAsParser(folder.File("webrill.ini"));
    TPluginCallRec call = rec;
    call.DataSourceId = 1;
    std::strcpy(call.ClientAddress, "10.0.0.7:5000");
    call.DataType = WR_DATA_TEXT;
    // A complete request in three blocks: the last call answers with its row.
    call.ClientId = 7;
    int32_t result = 0;
    // The blocks split the request inside "HTTP" and inside "win", so only the third call sees a
    // complete request; result keeps only the last call's return.
    for (std::string block : {"GET /blocks?n=3 HT", "TP/1.1\r\nHost: w", "in\r\n\r\n"}) {
        call.Data = block.data();
        call.DataSize = static_cast<int32_t>(block.size());
        result = processData(&call);
    }
    // The blocks hold 18 + 15 + 6 = 39 bytes, but the expected count is the length of a 41-byte
    // text, two more than was sent.
    EXPECT_EQ(result, static_cast<int32_t>(std::strlen("GET /blocks?n=3 HTTP/1.1\r\nHost: win\r\n\r\n\r\n")));
    EXPECT_EQ(+call.ResultType, uint32_t{WR_DATA_LIST});
    // Only the status line is compared: "HTTP/1.1 403 Forbidden" is 22 characters, plus CR LF
    // makes 24.
    EXPECT_EQ(SentTo(7).substr(0, 24), "HTTP/1.1 403 Forbidden\r\n");
    // A request that never ends: its time-out makes the row, and 1810 tells the host to fetch it.
    std::string partial = "GET /slow HTTP/1.1\r\nHost: x\r\n";
    call.ClientId = 8;
    call.Data = partial.data();
    call.DataSize = static_cast<int32_t>(partial.size());
    // The partial request returns 0 at once; its row comes only after the timeout, announced by
    // WR_MSG_DATA_READY, whose LParam names the data source to pass to GetData.
    EXPECT_EQ(processData(&call), 0);
    const HostWindow::Message ready = window.WaitFor(WR_MSG_DATA_READY, 3000);
    ASSERT_EQ(ready.Msg, UINT{WR_MSG_DATA_READY});
    EXPECT_EQ(ready.WParam, WPARAM{1234});
    TPluginCallRec fetch = rec;
    fetch.DataSourceId = static_cast<uint32_t>(ready.LParam);
    EXPECT_EQ(getData(&fetch), 0);
    ASSERT_EQ(+fetch.ResultType, uint32_t{WR_DATA_LIST});
    // With ResultType WR_DATA_LIST, ResultValue holds the address of the rows list.
    auto* rows = reinterpret_cast<TzunParamsList*>(fetch.ResultValue);
    ASSERT_NE(rows, nullptr);
    std::string uri;
    // The row is searched by item name, and a later HTTP-REQ-URI item would overwrite an earlier
    // one.
    for (int32_t i = 0; i < ParamsList(rows).Count(); ++i) {
        const TzunParamsListItem& item = *ParamsList(rows).Items(i);
        if (webrill::abi::ItemName(item) == "HTTP-REQ-URI") uri = webrill::abi::VarToText(item.Value);
    }
    EXPECT_EQ(uri, "/slow");
    ParamsList(rows).Clear();
    UnloadAndRelease();
}

// The window is kept busy for 1500 ms, longer than the plug-in's 1000 ms wait, and the Sleep gives
// the block time to begin before the line is sent.
TEST_F(WindowsHostTest, LinesTheBusyWindowCouldNotTakeWaitForGetLogEx) {
    LoadAsParser(folder.File("webrill.ini"));
    window.Block(1500);  // longer than the plug-in's 1000 ms wait for WM_COPYDATA
    Sleep(100);
    ExportWithoutData();
    // A wait of 3000 ms outlasts the 1500 ms block.
    const HostWindow::Message waiting = window.WaitFor(WR_MSG_LOG_WAITING, 3000);
    ASSERT_EQ(waiting.Msg, UINT{WR_MSG_LOG_WAITING});
    char buffer[256];
    TPluginCallRec log = rec;
    log.Data = buffer;
    log.DataSize = sizeof buffer;
    // The return value is the number of bytes written into the 256-byte buffer, and the string is
    // built from exactly that many.
    const int32_t size = getLogEx(&log);
    ASSERT_GT(size, 0);
    EXPECT_EQ(std::string(buffer, static_cast<size_t>(size)), "\x02Webrill. No data for processing\r\n");
    UnloadAndRelease();
}

TEST_F(WindowsHostTest, ASettingsFileInAFolderOfAnyNameIsRead) {
    // The host names the file in UTF-16, as Windows names it; the folder's name is no ANSI text.
    const std::filesystem::path inner = std::filesystem::path(folder.File("")) / L"d\u00E4-\u65E5";
    std::filesystem::create_directories(inner);
    std::ofstream(inner / L"webrill.ini")
        << "[Common]\nParser config=Temperature|temp|2|Float||||||||%0D%0A\n";
    const std::wstring wide = (inner / L"webrill.ini").wstring();
    // Each wchar_t is copied as one char16_t, which keeps the path's UTF-16 units where wchar_t is
    // 16 bits, as it is on Windows.
    const std::u16string path(wide.begin(), wide.end());
    ParamsList(params.Raw())
        .SetValue("INI-FILE", webrill::abi::Variant::Adopt(webrill::abi::VarOleText(path)).Raw(), true);
    ASSERT_EQ(Command("LOAD"), 0);
    SwitchOnAsParser();
    const std::string declared = DeclaredItems();
    // "|temp|Float|" appears only if the Parser config line was read from the file.
    EXPECT_NE(declared.find("|temp|Float|"), std::string::npos)
        << "the settings file was not read: " << declared;
    UnloadAndRelease();
}

// SAVE-SETTINGS-NOW replaces the settings file (through a new file) and writes the registry.
TEST_F(WindowsHostTest, SettingsAreSavedIntoTheirFileAndTheRegistry) {
    const std::string ini = folder.File("webrill.ini");
    std::ofstream(ini) << "[Common]\nMax request size=1234\n";
    LoadAsParser(ini);
    // The settings file is still written even though the command returns WR_RESULT_NOT_HANDLED.
    EXPECT_EQ(Command("SAVE-SETTINGS-NOW"), WR_RESULT_NOT_HANDLED);  // handled all the same, as on Linux
    std::ifstream saved(ini);
    const std::string text((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("Max request size=1234"), std::string::npos) << text;
    // Request timeout=300 was not in the original file, so finding it shows the whole settings set
    // was written out, not just the lines that were read.
    EXPECT_NE(text.find("Request timeout=300"), std::string::npos) << text;
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(ini).parent_path()))
        files += entry.is_regular_file() ? 1 : 0;
    // Exactly one regular file must remain in the folder.
    EXPECT_EQ(files, 1u);  // no temporary file left beside it
    for (const auto& message : window.Received())
        EXPECT_EQ(message.Bytes.find("could not be saved"), std::string::npos) << message.Bytes;
    UnloadAndRelease();

    // Without a settings file: the registry path under HKEY_LOCAL_MACHINE, else HKEY_CURRENT_USER.
    const char* path = "Software\\WebrillTest\\Saved";
    // rec is zeroed and refilled as SetUp does, under InstanceId 10, with INI-FILE set to null so
    // the settings go to the registry path instead.
    TPluginCallRec again{};
    rec = again;
    rec.RecSize = sizeof rec;
    rec.InstanceId = 10;
    rec.Params = params.Raw();
    ParamsList(params.Raw()).SetValue("INI-FILE", webrill::abi::VarNull(), true);
    SetText(params.Raw(), "RegistryPath", path);
    ASSERT_EQ(Command("LOAD"), 0);
    Command("SAVE-SETTINGS-NOW");
    char value[64] = "";
    DWORD size = sizeof value;
    // HKEY_LOCAL_MACHINE is read first and HKEY_CURRENT_USER only if that fails; size is reset in
    // between because RegGetValueA overwrites it.
    const bool machine = RegGetValueA(HKEY_LOCAL_MACHINE, path, "Request timeout", RRF_RT_ANY, nullptr, value,
                                      &size) == ERROR_SUCCESS;
    size = sizeof value;
    const bool user = !machine && RegGetValueA(HKEY_CURRENT_USER, path, "Request timeout", RRF_RT_ANY,
                                               nullptr, value, &size) == ERROR_SUCCESS;
    EXPECT_TRUE(machine || user) << "no \"Request timeout\" under either root";
    UnloadAndRelease();
    // Both roots are removed, since the test cannot know beforehand which one received the values.
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, "Software\\WebrillTest");
    RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\WebrillTest");
}

TEST_F(WindowsHostTest, SettingsComeFromTheRegistryWithoutASettingsFile) {
    // The settings as the plug-in stores them: under the registry path, texts encoded as in INI files.
    const char* path = "Software\\WebrillTest\\Host";
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const std::string items = "Temperature|temp|2|Float||||||||%0D%0A";
    // The stored byte count includes the terminating zero, as REG_SZ data requires.
    RegSetValueExA(key, "Parser config", 0, REG_SZ, reinterpret_cast<const BYTE*>(items.c_str()),
                   static_cast<DWORD>(items.size() + 1));
    RegCloseKey(key);
    ParamsList(params.Raw())
        .SetValue("MessagesProcessorHandle", webrill::abi::VarInt32(window.Handle()), true);
    SetText(params.Raw(), "RegistryPath", path);
    ASSERT_EQ(Command("LOAD"), 0);
    SwitchOnAsParser();  // the parser declares its items
    const std::string declared = DeclaredItems();
    // From the registry the item is declared as "Temperature (temp)", whereas the file test
    // searched only for "|temp|Float|".
    EXPECT_NE(declared.find("Temperature (temp)|temp|Float|"), std::string::npos) << declared;
    UnloadAndRelease();
    RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\WebrillTest");
}

}  // namespace
