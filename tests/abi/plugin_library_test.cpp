// The built plug-in loaded the way a host loads it: dlopen, the twelve exports by name, records and
// lists made from abi.h and the list code alone.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "abi/params_list.h"
#include "support/built_in_items.h"
#include "support/case_transcript.h"
#include "support/scoped_environment.h"
#include "webrill/abi.h"

// The host's send functions: what went to each client.
std::mutex gSentMutex;
// Bytes each client received, keyed by client id. fSendString puts a "|" before each string, which
// is why an expected response ends in "|<<CLOSE>>".
std::map<uint32_t, std::string> gSent;

// Declared extern "C" with default visibility, so the symbol keeps this plain name and stays
// visible outside the test's object file.
extern "C" __attribute__((visibility("default"))) int32_t WEBRILL_STDCALL fSendData(uint32_t, uint32_t,
                                                                                    uint32_t client,
                                                                                    const void* bytes,
                                                                                    int32_t count) {
    // The tests read gSent under the same mutex.
    std::lock_guard lock(gSentMutex);
    gSent[client].append(static_cast<const char*>(bytes), static_cast<size_t>(count));
    return 0;
}

extern "C" __attribute__((visibility("default"))) int32_t WEBRILL_STDCALL fSendString(uint32_t, uint32_t,
                                                                                      uint32_t client,
                                                                                      const char* text) {
    std::lock_guard lock(gSentMutex);
    gSent[client] += std::string("|") + text;
    return 0;
}

namespace {

using webrill::abi::ParamsList;

// Wraps text as an OLE string variant and sets it under name in the given list.
void SetText(TzunParamsList* list, const char* name, const std::string& text) {
    ParamsList(list).SetValue(name, webrill::abi::Variant::Adopt(webrill::abi::VarOleText(text)).Raw(), true);
}

// A host's call record with its parameter list, for running commands of one instance.
struct Commands {
    // rec.Params points at this object's own params, so rec is usable only while this object
    // lives. RecSize is set so the callee sees the full record size.
    Commands(TExecutePluginCommand execute, uint32_t instanceId, uint32_t hostContext) : execute(execute) {
        rec.RecSize = sizeof rec;
        rec.InstanceId = instanceId;
        rec.HostContext = hostContext;
        rec.Params = params.Raw();
    }
    // Each command overwrites COMMAND in the shared list, so any values set earlier, such as
    // RESULT or INI-FILE, go along with it.
    int32_t Run(const char* name) {
        SetText(params.Raw(), "COMMAND", name);
        return execute(&rec);
    }

    TExecutePluginCommand execute;
    webrill::abi::OwnedParamsList params;
    TPluginCallRec rec{};
};

class PluginLibraryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // RTLD_NOW resolves every symbol at load, so an unresolved one fails here instead of at
        // first call. RTLD_LOCAL keeps the plug-in's symbols out of later global lookups.
        library = dlopen(WEBRILL_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library, nullptr) << dlerror();
    }
    void TearDown() override {
        if (library != nullptr) dlclose(library);
    }
    template <class Fn>
    Fn Export(const char* name) {
        void* symbol = dlsym(library, name);
        // EXPECT rather than ASSERT, so every missing export is reported. Callers check HasFailure
        // before calling any pointer.
        EXPECT_NE(symbol, nullptr) << name;
        return reinterpret_cast<Fn>(symbol);
    }
    void* library = nullptr;
};

TEST_F(PluginLibraryTest, EveryExportResolvesAndAnswers) {
    auto version = Export<TGetPluginIntfVersion>("GetPluginIntfVersion");
    auto minVersion = Export<TGetAppMinVersion>("GetAppMinVersion");
    auto description = Export<TGetModuleDescription>("GetModuleDescription");
    auto moduleType = Export<TGetModuleType>("GetModuleType");
    auto customCommands = Export<TGetCustomCommands>("GetCustomCommands");
    auto logEx = Export<TGetLogEx>("GetLogEx");
    auto dialog = Export<TShowOptionsDialog>("ShowOptionsDialog");
    auto execute = Export<TExecutePluginCommand>("ExecutePluginCommand");
    auto getData = Export<TGetData>("GetData");
    auto getEvents = Export<TGetEvents>("GetEvents");
    auto processData = Export<TProcessData>("ProcessData");
    auto multiThread = Export<TMultiThreadSupport>("MultiThreadSupport");
    // Stops before any null function pointer is called.
    ASSERT_FALSE(HasFailure());

    EXPECT_EQ(version(), 4u);
    webrill::abi::OwnedParamsList params;
    TPluginCallRec rec{};
    rec.RecSize = sizeof rec;
    rec.InstanceId = 5;
    rec.Params = params.Raw();
    EXPECT_FLOAT_EQ(minVersion(&rec), 4.0f);
    ASSERT_NE(description(&rec), nullptr);
    // The mask requires bits 8–15 and 24–31 of the module type to be clear.
    EXPECT_EQ(moduleType(&rec) & 0xFF00FF00u, 0u);
    EXPECT_EQ(multiThread(&rec), 1);
    EXPECT_EQ(customCommands(&rec), 0);
    EXPECT_EQ(logEx(&rec), 0);
    // Data calls of an instance without a role: nothing processed, no rows handed over.
    rec.ResultValue = 99;
    EXPECT_EQ(processData(&rec), 0);
    EXPECT_EQ(rec.ResultValue, 0);
    rec.ResultValue = 99;
    EXPECT_EQ(getData(&rec), 0);
    EXPECT_EQ(rec.ResultValue, 0);
    rec.ResultValue = 0;
    EXPECT_EQ(getEvents(&rec), 0);
    // The unary plus promotes the field to an integer, so both sides compare and print as numbers.
    EXPECT_EQ(+rec.ResultType, uint32_t{WR_DATA_LIST});  // the events list, empty
    // Without a display the dialog cannot be shown: not accepted, and the instance answers.
    webrill::testing::ScopedEnvironment noDisplay;
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        noDisplay.Unset(name);
    // -1 is a value the dialog call has to overwrite.
    rec.ResultValue = -1;
    dialog(&rec);
    EXPECT_EQ(rec.ResultValue, WR_DIALOG_NOT_ACCEPTED);

    webrill::abi::ParamsList(params.Raw())
        .Add("COMMAND", webrill::abi::Variant::Adopt(webrill::abi::VarOleText("PING")).Raw());
    EXPECT_EQ(execute(&rec), -2);  // an unknown command without a handler
    rec.ReleaseFlag = WR_RELEASE_FLAG;
    // The same unknown command gives -1 instead of -2 once ReleaseFlag is set.
    EXPECT_EQ(execute(&rec), -1);
}

// The whole life of an instance as a host drives it, with a real message window.
TEST_F(PluginLibraryTest, AHostLoadsSwitchesOnReadsItemsHearsLogsAndUnloads) {
    auto execute = Export<TExecutePluginCommand>("ExecutePluginCommand");
    auto processData = Export<TProcessData>("ProcessData");
    ASSERT_FALSE(HasFailure());
    // The datagram socket pair is the message window. The plug-in is handed window[1] as
    // MessagesProcessorHandle, and the test reads what arrives on window[0].
    int window[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_DGRAM, 0, window), 0);

    // Host context 1234 comes back as the WParam of the log message checked below.
    Commands host(execute, 9, 1234);
    auto& params = host.params;
    auto& rec = host.rec;
    auto command = [&](const char* name) { return host.Run(name); };

    ParamsList(params.Raw()).SetValue("MessagesProcessorHandle", webrill::abi::VarInt32(window[1]), true);
    SetText(params.Raw(), "ApplicationName", "webrill_library_tests");
    EXPECT_EQ(command("LOAD"), 0);

    // SET-STATE is sent with only the parser bit in ModuleTypes and RESULT 1.
    rec.ModuleTypes = WR_MODULE_BIT(mttDataParser);
    SetText(params.Raw(), "DATA-SOURCES-IN-CFG", "1;Port 8080;Port 8080 on 127.0.0.1");
    ParamsList(params.Raw()).SetValue("RESULT", webrill::abi::VarInt32(1), true);
    EXPECT_EQ(command("SET-STATE"), 0);

    // RESULT is set to null before ITEMS, so the text read afterwards can only be what the command
    // wrote.
    ParamsList(params.Raw()).SetValue("RESULT", webrill::abi::VarNull(), true);
    EXPECT_EQ(command("ITEMS"), 0);
    const std::string items = webrill::abi::VarToText(ParamsList(params.Raw()).GetValue("RESULT").Raw());
    EXPECT_EQ(items, kBuiltInItemsText);

    // An export call without data logs at once through the window.
    webrill::abi::OwnedParamsList empty;
    // The same record switches to the export role, with an empty list as its data.
    rec.ModuleTypes = WR_MODULE_BIT(mttDataExport);
    rec.DataType = WR_DATA_LIST;
    rec.Data = empty.Raw();
    EXPECT_EQ(processData(&rec), 0);
    char datagram[512];
    // MSG_DONTWAIT means the log line must already be queued when processData returns; otherwise
    // recv fails and the size check below fails.
    const ssize_t size = recv(window[0], datagram, sizeof datagram, MSG_DONTWAIT);
    // Strictly greater: the header plus at least one byte of text.
    ASSERT_GT(size, static_cast<ssize_t>(sizeof(TCopyDataMessage)));
    TCopyDataMessage header;
    // Copied out, because the char buffer carries no alignment for the header type.
    std::memcpy(&header, datagram, sizeof header);
    EXPECT_EQ(header.Msg, uint32_t{WR_WM_COPYDATA});
    EXPECT_EQ(header.WParam, 1234u);
    EXPECT_EQ(header.Kind, uint64_t{WR_COPYDATA_LOG_LINE});
    // ByteCount gives how many text bytes follow the header.
    EXPECT_EQ(std::string(datagram + sizeof header, header.ByteCount), "\x02Webrill. No data for processing");

    rec.Data = nullptr;
    EXPECT_EQ(command("UNLOAD"), 0);
    rec.ModuleTypes = WR_MODULE_BIT(mttDataParser);
    EXPECT_EQ(processData(&rec), -1);  // unloaded
    rec.ReleaseFlag = WR_RELEASE_FLAG;
    // As in the first test, the release flag turns the command's result into -1.
    EXPECT_EQ(command("UNLOAD"), -1);
    close(window[0]);
    close(window[1]);
}

TEST_F(PluginLibraryTest, AFileNameFromTheHostIsUnicodeText) {
    auto execute = Export<TExecutePluginCommand>("ExecutePluginCommand");
    ASSERT_FALSE(HasFailure());
    // mkdtemp overwrites the XXXXXX in place, so temp then holds the created folder's name.
    char temp[] = "/tmp/webrill-library-XXXXXX";
    ASSERT_NE(mkdtemp(temp), nullptr);
    // A folder named in UTF-8, as file names are here, given by the host as UTF-16.
    const std::string folder = std::string(temp) + "/d\xC3\xA4-\xE6\x97\xA5";  // "dä-日"
    std::filesystem::create_directories(folder);
    // The parser config declares an item named temp, so ITEMS lists "|temp|" only if this file was
    // read.
    std::ofstream(folder + "/webrill.ini")
        << "[Common]\nParser config=Temperature|temp|2|Float||||||||%0D%0A\n";
    Commands host(execute, 12, 1);
    // Widening each char of temp byte by byte holds only because mkdtemp's name is ASCII. The
    // non-ASCII part is written as UTF-16 literals, matching the UTF-8 folder name above.
    const std::u16string path =
        std::u16string(temp, temp + std::strlen(temp)) + u"/d\u00E4-\u65E5/webrill.ini";
    ParamsList(host.params.Raw())
        .SetValue("INI-FILE", webrill::abi::Variant::Adopt(webrill::abi::VarOleText(path)).Raw(), true);
    ASSERT_EQ(host.Run("LOAD"), 0);
    host.rec.ModuleTypes = WR_MODULE_BIT(mttDataParser);  // the parser declares its items
    SetText(host.params.Raw(), "DATA-SOURCES-IN-CFG", "1;Port 8080;Port 8080 on 127.0.0.1");
    ParamsList(host.params.Raw()).SetValue("RESULT", webrill::abi::VarInt32(1), true);
    ASSERT_EQ(host.Run("SET-STATE"), 0);
    ParamsList(host.params.Raw()).SetValue("RESULT", webrill::abi::VarNull(), true);
    ASSERT_EQ(host.Run("ITEMS"), 0);
    const std::string items = webrill::abi::VarToText(ParamsList(host.params.Raw()).GetValue("RESULT").Raw());
    EXPECT_NE(items.find("|temp|"), std::string::npos) << "the settings file was not read: " << items;
    EXPECT_EQ(host.Run("UNLOAD"), 0);
    host.rec.ReleaseFlag = WR_RELEASE_FLAG;
    // The second UNLOAD with the release flag ends the instance; its result isn't checked.
    host.Run("UNLOAD");
    std::filesystem::remove_all(temp);
}

// The log lines a message window received so far (WM_COPYDATA datagrams).
std::vector<std::string> ReceivedLogLines(int window) {
    std::vector<std::string> lines;
    char datagram[1024];
    ssize_t size;
    // Drains the socket without blocking: recv returns -1 once nothing is queued, which ends the
    // loop.
    while ((size = recv(window, datagram, sizeof datagram, MSG_DONTWAIT)) > 0) {
        TCopyDataMessage header;
        // Datagrams shorter than a header are skipped.
        if (static_cast<size_t>(size) < sizeof header) continue;
        std::memcpy(&header, datagram, sizeof header);
        // Only log-line copy-data messages are kept, in the order they arrived.
        if (header.Msg == WR_WM_COPYDATA && header.Kind == WR_COPYDATA_LOG_LINE)
            lines.emplace_back(datagram + sizeof header, header.ByteCount);
    }
    return lines;
}

// A copy of the plug-in in a folder of its own, with a language file beside it, loaded as a host does.
TEST(PluginLanguageTest, ALanguageFileNextToTheLibraryTranslatesItsMessages) {
    char folderName[] = "/tmp/webrill-language-XXXXXX";
    ASSERT_NE(mkdtemp(folderName), nullptr);
    const std::filesystem::path folder = folderName;
    std::filesystem::copy_file(WEBRILL_PLUGIN_PATH, folder / "webrill.so");
    const auto writeLanguageFile = [&](const std::string& defaultLanguage) {
        // Each call rewrites the whole file, so a case sees only the Default it asks for.
        std::ofstream(folder / "webrill.lng", std::ios::binary)
            << "[Languages]\nDefault=" << defaultLanguage
            << "\n\nEN:>No data for processing\nDE:>Keine Daten\n\n"
               "EN:>Invalid request method \"%s\" from %s\nDE:>Ung\xFCltige Methode \"%s\" von %s\n\n";
    };
    // Loaded from the copy's path, so its own folder is where webrill.lng is placed.
    void* library = dlopen((folder / "webrill.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    auto execute = reinterpret_cast<TExecutePluginCommand>(dlsym(library, "ExecutePluginCommand"));
    auto processData = reinterpret_cast<TProcessData>(dlsym(library, "ProcessData"));
    int window[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_DGRAM, 0, window), 0);

    // The language is read when an instance is made: each case makes its own.
    const struct {
        const char* name;
        const char* defaultLanguage;  // nullptr: no language file
        std::vector<std::string> expected;
    } cases[] = {
        {"German by default",
         "DE",
         {"\x02Webrill. Keine Daten", "\x02Webrill. Ung\xFCltige Methode \"PUT\" von 10.0.0.1:9"}},
        {"English by default",
         "EN",
         {"\x02Webrill. No data for processing",
          "\x02Webrill. Invalid request method \"PUT\" from 10.0.0.1:9"}},
        {"no language file",
         nullptr,
         {"\x02Webrill. No data for processing",
          "\x02Webrill. Invalid request method \"PUT\" from 10.0.0.1:9"}},
    };
    // Pre-increment gives the three cases instance ids 41, 42 and 43.
    uint32_t instanceId = 40;
    for (const auto& c : cases) {
        if (c.defaultLanguage != nullptr)
            writeLanguageFile(c.defaultLanguage);
        else
            std::filesystem::remove(folder / "webrill.lng");
        Commands host(execute, ++instanceId, 1);
        ParamsList(host.params.Raw())
            .SetValue("MessagesProcessorHandle", webrill::abi::VarInt32(window[1]), true);
        SetText(host.params.Raw(), "INI-FILE", (folder / "webrill.ini").string());
        ASSERT_EQ(host.Run("LOAD"), 0) << c.name;
        host.rec.ModuleTypes = WR_MODULE_BIT(mttDataParser);
        SetText(host.params.Raw(), "DATA-SOURCES-IN-CFG", "1;Port;Port");
        ParamsList(host.params.Raw()).SetValue("RESULT", webrill::abi::VarInt32(1), true);
        ASSERT_EQ(host.Run("SET-STATE"), 0) << c.name;

        // Data calls use copies of host.rec, so the record used for commands keeps its own
        // ModuleTypes and data fields.
        TPluginCallRec call = host.rec;  // an export call without data
        call.ModuleTypes = WR_MODULE_BIT(mttDataExport);
        call.DataType = WR_DATA_LIST;
        EXPECT_EQ(processData(&call), 0) << c.name;
        // The PUT request produces the second expected log line, with the method and the client
        // address from ClientAddress filled in.
        std::string request = "PUT /x HTTP/1.1\r\n\r\n";
        call = host.rec;
        call.DataSourceId = 1;
        call.ClientId = 5;
        std::strcpy(call.ClientAddress, "10.0.0.1:9");
        call.DataType = WR_DATA_TEXT;
        call.Data = request.data();
        call.DataSize = static_cast<int32_t>(request.size());
        EXPECT_EQ(processData(&call), 0) << c.name;
        // Both lines must have arrived, in this order, since vectors compare element by element.
        EXPECT_EQ(ReceivedLogLines(window[0]), c.expected) << c.name;

        host.rec.ModuleTypes = 0;
        EXPECT_EQ(host.Run("UNLOAD"), 0);
        host.rec.ReleaseFlag = WR_RELEASE_FLAG;
        host.Run("UNLOAD");
    }
    close(window[0]);
    close(window[1]);
    dlclose(library);
    std::filesystem::remove_all(folder);
}

// The last row of a rows list as "NAME=text" lines, without the time stamp's value.
std::vector<std::string> LastRow(TzunParamsList* rows) {
    // The walk starts one item before the list's end and stops at the row separator before the
    // last row. Inserting at the front keeps the items in list order.
    ParamsList list(rows);
    std::vector<std::string> row;
    for (int32_t i = list.Count() - 2; i >= 0; --i) {
        const TzunParamsListItem& item = *list.Items(i);
        const std::string name(webrill::abi::ItemName(item));
        if (name == webrill::abi::kRowSeparator) break;
        // The stamp changes with every run, so only its name is kept; LastStamp checks its value
        // separately.
        const std::string text = name == "DATE_TIME_STAMP" ? "" : webrill::abi::VarToText(item.Value);
        row.insert(row.begin(), name + "=" + text);
    }
    return row;
}

// The time stamp of the last row.
double LastStamp(TzunParamsList* rows) {
    ParamsList list(rows);
    // Scanning from the end finds the last row's DATE_TIME_STAMP first. The result is 0 when no
    // such item has a date type.
    for (int32_t i = list.Count() - 1; i >= 0; --i) {
        const TzunParamsListItem& item = *list.Items(i);
        if (webrill::abi::ItemName(item) == "DATE_TIME_STAMP" && item.Value.VType == WR_VT_DATE)
            return item.Value.Value.Date;
    }
    return 0;
}

// The process's local time zone for the object's life.
class LocalZone {
  public:
    // tzset after changing TZ makes the C library's local-time functions use the new zone at once.
    explicit LocalZone(const char* zone) {
        environment_.emplace();
        environment_->Set("TZ", zone);
        tzset();
    }
    // Ending the environment scope first restores TZ, and only then does tzset reload the zone.
    ~LocalZone() {
        environment_.reset();
        tzset();
    }

  private:
    // Held in an optional so the destructor can end the environment's scope before its own tzset.
    // A plain member would only be destroyed after the destructor body had run.
    std::optional<webrill::testing::ScopedEnvironment> environment_;
};

// Now as an OLE date in a zone this many minutes ahead of UTC, computed without the plug-in's help.
double OleNowAhead(int minutes) {
    const double seconds =
        std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    // For example, at the epoch with 0 minutes: 0 / 86400 + 25569 = 25569. Passing 345 minutes
    // adds 20700 seconds, about 0.24 of a day.
    return (seconds + minutes * 60.0) / 86400.0 + 25569.0;  // 25569: 1970-01-01 as an OLE day
}

TEST_F(PluginLibraryTest, AGetRequestInAnySplitGivesItsRowAndResponse) {
    // A zone 5:45 ahead of UTC without summer time: a stamp in UTC, or a frozen one, is off by hours.
    const LocalZone zone("WRT-5:45");
    // One millisecond as a fraction of a day: 1 / 86,400,000.
    constexpr double kMillisecond = 1.0 / 86400000.0;
    auto execute = Export<TExecutePluginCommand>("ExecutePluginCommand");
    auto processData = Export<TProcessData>("ProcessData");
    ASSERT_FALSE(HasFailure());
    char folder[] = "/tmp/webrill-library-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string ini = std::string(folder) + "/webrill.ini";
    Commands host(execute, 11, 77);
    auto& params = host.params;
    auto& rec = host.rec;
    auto command = [&](const char* name) { return host.Run(name); };
    SetText(params.Raw(), "INI-FILE", ini);
    ParamsList(params.Raw()).SetValue("HANDLE", webrill::abi::VarInt32(1), true);
    ASSERT_EQ(command("LOAD"), 0);
    rec.ModuleTypes = WR_MODULE_BIT(mttDataParser);
    // The first field becomes DATA_SOURCE_ID=3 in the row, and the third becomes
    // DATA_SOURCE_FULL_NAME.
    SetText(params.Raw(), "DATA-SOURCES-IN-CFG", "3;Port 8080;Port 8080 on 127.0.0.1");
    ParamsList(params.Raw()).SetValue("RESULT", webrill::abi::VarInt32(1), true);
    ASSERT_EQ(command("SET-STATE"), 0);

    const std::string request = "GET /a?x=1 HTTP/1.1\r\nHost: example\r\n\r\n";
    // The row's packet text is the request plus one more CRLF. The request is 38 bytes, so
    // ProcessData must return 40.
    const std::string requestText = "GET /a?x=1 HTTP/1.1\r\nHost: example\r\n\r\n\r\n";
    const std::string page =
        "<HTML><HEAD><TITLE>403 Forbidden</TITLE></HEAD><BODY><H1>403 Forbidden</H1>The requested URL /a?x=1 "
        "is "
        "Forbidden on this server.<P></BODY></HTML>\r\n";
    const std::string response = "HTTP/1.1 403 Forbidden\r\nServer: Webrill for Quorels\r\nContent-Length: " +
                                 std::to_string(page.size()) +
                                 "\r\nAccept-Ranges: none\r\nCache-Control: no-cache\r\nConnection: "
                                 "close\r\nContent-Type: text/html\r\n\r\n" +
                                 page + "|<<CLOSE>>";
    // Every split point from 0 to 37 is tried. At cut 0 the empty first block is skipped and the
    // whole request goes in one call; other cuts send two blocks, and the row and response must
    // match each time.
    for (size_t cut = 0; cut < request.size(); ++cut) {
        // A distinct client per cut (100 to 137) keeps each response apart in gSent.
        const uint32_t client = 100 + static_cast<uint32_t>(cut);
        TPluginCallRec call{};
        call.RecSize = sizeof call;
        call.InstanceId = 11;
        call.Params = params.Raw();
        call.ModuleTypes = WR_MODULE_BIT(mttDataParser);
        call.DataSourceId = 3;
        call.ClientId = client;
        std::strcpy(call.ClientAddress, "10.1.2.3:40000");
        call.DataType = WR_DATA_TEXT;
        int32_t result = 0;
        // The bounds are taken before the first block and after the last, in the same zone 5:45
        // ahead of UTC that the stamp should use.
        const double before = OleNowAhead(5 * 60 + 45);
        for (const std::string& block : {request.substr(0, cut), request.substr(cut)}) {
            if (block.empty()) continue;
            // After the call, call.Data and DataSize are read back as the full request text, so
            // the buffer is a fresh copy per block.
            std::vector<char> bytes(block.begin(), block.end());
            call.Data = bytes.data();
            call.DataSize = static_cast<int32_t>(bytes.size());
            // Only the result of the last block is checked.
            result = processData(&call);
        }
        ASSERT_EQ(result, static_cast<int32_t>(requestText.size())) << "cut at " << cut;
        EXPECT_EQ(std::string(static_cast<const char*>(call.Data), static_cast<size_t>(call.DataSize)),
                  requestText);
        ASSERT_EQ(+call.ResultType, uint32_t{WR_DATA_LIST});
        const double after = OleNowAhead(5 * 60 + 45);
        // With a data-list ResultType, ResultValue holds the rows list pointer.
        auto* rows = reinterpret_cast<TzunParamsList*>(call.ResultValue);
        const double stamp = LastStamp(rows);
        EXPECT_GE(stamp, before - kMillisecond) << "cut at " << cut;  // the stamp keeps milliseconds only
        EXPECT_LE(stamp, after) << "cut at " << cut;
        EXPECT_EQ(LastRow(rows),
                  (std::vector<std::string>{
                      "FULL_DATA_PACKET=" + requestText, "DATA_PACKET=" + requestText,
                      "DATE_TIME_STAMP=", "DATA_SOURCE_ID=3", "DATA_SOURCE_FULL_NAME=Port 8080 on 127.0.0.1",
                      "CLIENTID=" + std::to_string(client), "DATA_SOURCE_NAME=10.1.2.3", "HTTP-METHOD=GET",
                      "HTTP-REQ-URI=/a?x=1", "HTTP-PROTOCOL=HTTP/1.1", "x=1", "Host=example"}))
            << "cut at " << cut;
        ParamsList(rows).Clear();  // the host empties the list once it has read it
        std::lock_guard lock(gSentMutex);
        // Read under the mutex shared with the send callbacks.
        EXPECT_EQ(gSent[client], response) << "cut at " << cut;
    }
    rec.ModuleTypes = 0;
    EXPECT_EQ(command("UNLOAD"), 0);
    rec.ReleaseFlag = WR_RELEASE_FLAG;
    command("UNLOAD");
    std::filesystem::remove_all(folder);
}

// The request cases give the rows and response bytes written in the transcript file, which the
// Windows host test compares with too. WEBRILL_WRITE_TRANSCRIPT=1 writes the file anew instead.
TEST_F(PluginLibraryTest, TheRequestCasesGiveTheRowsAndResponsesOfTheTranscript) {
    char folder[] = "/tmp/webrill-library-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const webrill::testing::LoadedPlugin plugin{Export<TExecutePluginCommand>("ExecutePluginCommand"),
                                                Export<TProcessData>("ProcessData")};
    ASSERT_FALSE(HasFailure());
    const std::string transcript = webrill::testing::RequestCasesTranscript(
        plugin, 21, std::string(folder) + "/webrill.ini", [](uint32_t client) {
            std::lock_guard lock(gSentMutex);
            return gSent[client];
        });
    // Removed before any assertion below can end the test early.
    std::filesystem::remove_all(folder);
    const std::string path = webrill::testing::ExpectedTranscriptPath();
    // Any value of the variable, not only 1, rewrites the file, and the test is then skipped
    // rather than passed.
    if (std::getenv("WEBRILL_WRITE_TRANSCRIPT") != nullptr) {
        std::ofstream(path, std::ios::binary) << transcript;
        GTEST_SKIP() << "wrote " << path;
    }
    std::ifstream file(path, std::ios::binary);
    ASSERT_TRUE(file) << path;
    const std::string expected((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // An empty result from FirstDifference means the two texts agree; any other result is printed
    // as the failure.
    EXPECT_EQ(webrill::testing::FirstDifference(expected, transcript), "");
}

}  // namespace
