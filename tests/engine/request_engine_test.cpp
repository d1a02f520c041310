// Requests through the ProcessData export: assembly over blocks, rows, responses, time-outs.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "abi/text.h"
#include "engine/request_cases.h"
#include "support/engine_host.h"
#include "support/host_callbacks.h"

#include "support/eventually.h"

namespace webrill::engine {
namespace {

using testing::EngineHost;
using Settings = EngineHost::Settings;
using Rows = std::vector<std::vector<std::string>>;

// "GET /a?x=1 HTTP/1.1" is 19 bytes, so kGet is 32 bytes and its text, with the extra CRLF, 34.
const std::string kGet = "GET /a?x=1 HTTP/1.1\r\nHost: h\r\n\r\n";
const std::string kGetText = "GET /a?x=1 HTTP/1.1\r\nHost: h\r\n\r\n\r\n";

// The row of a request from client 7 of data source 1 with these variables after the built-ins.
std::vector<std::string> RowOf(const std::string& requestText, std::vector<std::string> variables) {
    // The seven built-in entries come first, so a request's own variables start at index 7 with
    // HTTP-METHOD and CLIENTID sits at index 5; the date entry carries only its type.
    std::vector<std::string> row = {
        "FULL_DATA_PACKET=String:" + requestText,
        "DATA_PACKET=String:" + requestText,
        "DATE_TIME_STAMP=Date",
        "DATA_SOURCE_ID=Int32:1",
        "DATA_SOURCE_FULL_NAME=String:Port 1 full",
        "CLIENTID=Int32:7",
        "DATA_SOURCE_NAME=String:127.0.0.1",
    };
    row.insert(row.end(), variables.begin(), variables.end());
    return row;
}

using testing::Eventually;

TEST(RequestEngineTest, ACompleteRequestGivesItsTextRowAndAnswer) {
    const struct {
        const char* name;
        std::vector<std::string> blocks;
        const char* requestText;
    } cases[] = {
        {"one block", {kGet}, "GET /a?x=1 HTTP/1.1\r\nHost: h\r\n\r\n\r\n"},
        {"a body in two blocks",
         {"post /f HTTP/1.1\r\nContent-Length: 10\r\n\r\n", "abcd", "efghij"},
         "post /f HTTP/1.1\r\nContent-Length: 10\r\n\r\n\r\nabcdefghij"},
    };
    // A fresh host for each case; the blocks before the last return 0 and the last returns the
    // length of the request text.
    for (const auto& c : cases) {
        EngineHost host;
        const auto answers = host.FeedAll(1, 7, c.blocks);
        for (size_t i = 0; i + 1 < answers.size(); ++i)
            EXPECT_EQ(answers[i].Result, 0) << c.name << " block " << i;
        EXPECT_EQ(answers.back().RequestText, c.requestText) << c.name;
        EXPECT_EQ(answers.back().Result, static_cast<int32_t>(answers.back().RequestText.size())) << c.name;
        EXPECT_EQ(host.TakeRows().size(), 1u) << c.name;
        bool closed = false;
        // The default answer is the 403 page, and the connection is closed after it.
        EXPECT_EQ(host.SentTo(1, 7, &closed).substr(0, 22), "HTTP/1.1 403 Forbidden") << c.name;
        EXPECT_TRUE(closed) << c.name;
    }
}

TEST(RequestEngineTest, EveryRequestCaseGivesItsRowAndAnswerThroughTheExports) {
    for (const auto& c : testing::RequestCases()) {
        SCOPED_TRACE(c.Name);
        EngineHost host;
        const auto answer = host.Feed(1, 7, c.Request);
        bool closed = false;
        const std::string sent = host.SentTo(1, 7, &closed);
        // NeedMore cases fall to the default branch: a result of 0, no row, nothing sent and the
        // connection left open.
        switch (c.Verdict) {
            case Verdict::Complete:
                EXPECT_EQ(answer.RequestText, c.RequestText);
                EXPECT_EQ(host.TakeRows(), Rows{RowOf(c.RequestText, c.Variables)});
                EXPECT_EQ(sent.substr(0, 24), "HTTP/1.1 403 Forbidden\r\n");
                EXPECT_TRUE(closed);
                break;
            case Verdict::Rejected:  // no row, no answer, but the close
                EXPECT_TRUE(host.TakeRows().empty());
                EXPECT_EQ(sent, "");
                EXPECT_TRUE(closed);
                break;
            default:  // waiting for the rest
                EXPECT_EQ(answer.Result, 0);
                EXPECT_TRUE(host.TakeRows().empty());
                EXPECT_EQ(sent, "");
                EXPECT_FALSE(closed);
        }
    }
}

TEST(RequestEngineTest, ASplitRequestGivesTheSameRowAndResponseThroughTheExports) {
    // Every split point is the assembler's test; here a few cuts show that the glue keeps no state
    // of its own: in the header, at its end, in the body.
    const std::string request =
        "POST /c HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n3;ext=1\r\nf=1\r\n4\r\n&g=2\r\n0\r\nT: "
        "v\r\n\r\n";
    EngineHost host;
    host.Feed(1, 100, request);
    // CLIENTID is entry 5 of every row, and each cut uses its own client, so that entry is removed
    // before rows are compared.
    const auto withoutClient = [](Rows rows) {
        for (auto& row : rows)
            row.erase(row.begin() + 5);  // CLIENTID differs
        return rows;
    };
    const Rows whole = withoutClient(host.TakeRows());
    const std::string answer = host.SentTo(1, 100);
    ASSERT_EQ(whole.size(), 1u);
    // 5 falls inside the request line. The header is 48 bytes, so 47 falls between its last CR and
    // LF and 48 is its end. 60 comes just after the first chunk's data f=1, and size()-1 leaves
    // only the final LF for the second block.
    for (const size_t at : {size_t{5}, size_t{47}, size_t{48}, size_t{60}, request.size() - 1}) {
        // A new client for each cut, so no session is shared with an earlier feed.
        const auto client = static_cast<uint32_t>(1000 + at);
        host.FeedAll(1, client, {request.substr(0, at), request.substr(at)});
        EXPECT_EQ(withoutClient(host.TakeRows()), whole) << "cut at " << at;
        EXPECT_EQ(host.SentTo(1, client), answer) << "cut at " << at;
    }
}

TEST(RequestEngineTest, ARejectedRequestIsClosedAndItsClientsLaterBytesAreNoRequest) {
    const struct {
        const char* name;
        Settings settings;
        std::vector<std::string> blocks;
        const char* log;
    } cases[] = {
        {"a method that is not served",
         {},
         {"PUT /x HTTP/1.1\r\nContent-Length: 2\r\n\r\nab", "GET /smuggled HTTP/1.1\r\n\r\n"},
         "\x02Webrill. Invalid request method \"PUT\" from 10.0.0.9:4000"},
        {"a request past the size limit",
         {{"Max request size", "100"}},
         {"GET /" + std::string(145, 'a'), " HTTP/1.1\r\n\r\n", "GET /smuggled HTTP/1.1\r\n\r\n"},
         "\x02Webrill. Large request from 10.0.0.9:4000 (more than 100 bytes)"},
        {"chunk syntax that cannot be read",
         {},
         {"POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", "GET /smuggled HTTP/1.1\r\n\r\n"},
         nullptr},
    };
    for (const auto& c : cases) {
        EngineHost host(c.settings);
        for (const std::string& block : c.blocks)
            EXPECT_EQ(host.Feed(1, 7, block, "10.0.0.9:4000").Result, 0) << c.name;
        EXPECT_TRUE(host.TakeRows().empty()) << c.name;
        bool closed = false;
        EXPECT_EQ(host.SentTo(1, 7, &closed), "") << c.name;  // no answer, but the close
        EXPECT_TRUE(closed) << c.name;
        // A null log skips the log check.
        if (c.log != nullptr) {
            // Polls until the log line appears, then requires exactly one.
            ASSERT_TRUE(Eventually([&] { return !host.LogLines().empty(); })) << c.name;
            EXPECT_EQ(host.LogLines(), std::vector<std::string>{c.log}) << c.name;  // once
        }
    }
}

TEST(RequestEngineTest, ABodyThatLooksLikeARequestIsPartOfItsRequest) {
    EngineHost host;
    // Content-Length 26 covers exactly the GET line and its empty line, so those bytes are body
    // and not a second request.
    const auto answer =
        host.Feed(1, 7, "POST /%zz HTTP/1.1\r\nContent-Length: 26\r\n\r\nGET /smuggled HTTP/1.1\r\n\r\n");
    EXPECT_GT(answer.Result, 0);
    const Rows rows = host.TakeRows();
    ASSERT_EQ(rows.size(), 1u);
    // Entry 8 follows the seven built-ins and HTTP-METHOD; the malformed %zz stays in the URI.
    EXPECT_EQ(rows[0][8], "HTTP-REQ-URI=String:/%zz");
    EXPECT_EQ(host.SentTo(1, 7).substr(0, 22), "HTTP/1.1 403 Forbidden");
}

TEST(RequestEngineTest, CallsThatBringNothingOrGoNowhere) {
    EngineHost host;
    // An empty block starts no client check on the data source.
    EXPECT_EQ(host.Feed(1, 7, "").Result, 0);
    EXPECT_FALSE(host.Plugin().FindDataSourceDM(1)->CheckClients.Running());
    // A data source that is not configured is not created by a feed.
    EXPECT_EQ(host.Feed(9, 7, kGet).Result, 0);  // no such data source
    EXPECT_EQ(host.Plugin().FindDataSourceDM(9), nullptr);
    EXPECT_TRUE(host.TakeRows().empty());
}

TEST(RequestEngineTest, StateChangesMakeKeepAndFreeTheDataSourceComponents) {
    EngineHost host;
    auto names = [&] {
        std::vector<std::string> found;
        for (const auto& component : host.Plugin().DataSourceDMs)
            found.push_back(std::to_string(component->DataSourceId) + " " + component->DataSourceName +
                            " / " + component->DataSourceFullName);
        return found;
    };
    EXPECT_EQ(names(), (std::vector<std::string>{"1 Port 1 / Port 1 full", "2 Port 2 / Port 2 full"}));
    // Leaves a half request waiting on source 2.
    host.Feed(2, 7, "GET /half");
    testing::CallRecord state(host.InstanceId);
    state->ModuleTypes = WR_MODULE_BIT(mttDataParser);
    // A new source list with RESULT 1, one id;name;full name line per source.
    state.Text("DATA-SOURCES-IN-CFG", "1;Renamed;Renamed full\r\n3;Port 3;Port 3 full").Int("RESULT", 1);
    EXPECT_EQ(testing::RunCommand(state, "SET-STATE"), 0);
    // Source 1 keeps its component with its old names, source 2's component is freed and source 3
    // gets a new one.
    EXPECT_EQ(names(), (std::vector<std::string>{"1 Port 1 / Port 1 full", "3 Port 3 / Port 3 full"}));
    EXPECT_EQ(host.Feed(2, 7, " HTTP/1.1\r\n\r\n").Result, 0);  // its session went with its component
    // With RESULT 0 every component is freed.
    state.Int("RESULT", 0);
    EXPECT_EQ(testing::RunCommand(state, "SET-STATE"), 0);
    EXPECT_TRUE(names().empty());
}

TEST(RequestEngineTest, TheRequestTextOutlivesAStateChangeThatFreesItsDataSource) {
    EngineHost host;
    // Calls ProcessData directly so the test keeps the raw Data pointer it sets.
    testing::CallRecord call(host.InstanceId);
    call->ModuleTypes = WR_MODULE_BIT(mttDataParser);
    call->DataSourceId = 2;
    call->ClientId = 7;
    std::string block = kGet;
    call->Data = block.data();
    call->DataSize = static_cast<int32_t>(block.size());
    // The result is the text's length, and Data now points at that text.
    ASSERT_EQ(ProcessData(call.Ptr()), static_cast<int32_t>(kGetText.size()));
    const auto* text = static_cast<const char*>(call->Data);
    testing::CallRecord state(host.InstanceId);
    state->ModuleTypes = WR_MODULE_BIT(mttDataParser);
    state.Text("DATA-SOURCES-IN-CFG", "1;Port 1;Port 1 full").Int("RESULT", 1);
    ASSERT_EQ(testing::RunCommand(state, "SET-STATE"), 0);
    // Source 2 and its component are gone, yet the text is read after that.
    ASSERT_EQ(host.Plugin().FindDataSourceDM(2), nullptr);
    EXPECT_EQ(std::string(text, kGetText.size()), kGetText);  // the sanitizers catch a freed text
}

TEST(RequestEngineTest, TimedOutRequestsAreDroppedOrExported) {
    {
        // A 100 ms time-out, with partial requests dropped by default.
        EngineHost host(Settings{{"Request timeout", "100"}});
        host.Feed(1, 7, "GET /half HTTP/1.1\r\nHo");
        ASSERT_TRUE(Eventually([&] { return !host.LogLines().empty(); }));
        EXPECT_EQ(host.LogLines()[0], "\x02Webrill. Partial request from 127.0.0.1:5000 has been ignored");
        EXPECT_TRUE(host.TakeRows().empty());
        EXPECT_EQ(host.SentTo(1, 7), "");
    }
    {
        // With Parse invalid requests on, a timed-out request becomes a row and the host is told
        // with WR_MSG_DATA_READY.
        EngineHost host(Settings{{"Request timeout", "100"}, {"Parse invalid requests", "True"}});
        host.Feed(1, 7, "GET /half HTTP/1.1\r\nHost: h");
        ASSERT_TRUE(Eventually([&] { return host.Window.CountOf(WR_MSG_DATA_READY) > 0; }));
        EXPECT_EQ(host.LogLines()[0], "\x02Webrill. Partial request from 127.0.0.1:5000 has been processed");
        // The host answers the notice with GetData, handing back its handle.
        uint64_t handle = 0;
        // The last notice's LParam carries the handle.
        for (const auto& message : host.Window.Received()) {
            if (message.Msg == WR_MSG_DATA_READY) handle = message.LParam;
        }
        testing::CallRecord fetch(host.InstanceId);
        fetch->ModuleTypes = WR_MODULE_BIT(mttDataParser);
        // The handle goes back in DataSourceId.
        fetch->DataSourceId = static_cast<uint32_t>(handle);
        EXPECT_EQ(GetData(fetch.Ptr()), 0);
        EXPECT_EQ(+fetch->DataSourceId, 1u);
        EXPECT_EQ(+fetch->ClientId, 7u);
        EXPECT_EQ(+fetch->ResultType, uint32_t{WR_DATA_LIST});
        // ResultValue is the plugin's own rows list itself, compared by pointer.
        EXPECT_EQ(reinterpret_cast<TzunParamsList*>(fetch->ResultValue), host.Plugin().OutputRows);
        const Rows rows = host.TakeRows();
        ASSERT_EQ(rows.size(), 1u);
        // The text is built from the partial header, the way ReadWhatArrived builds it in the
        // assembler test.
        EXPECT_EQ(rows[0], RowOf("GET /half HTTP/1.1\r\nHost: h\r\n\r\n\r\n",
                                 {"HTTP-METHOD=String:GET", "HTTP-REQ-URI=String:/half",
                                  "HTTP-PROTOCOL=String:HTTP/1.1", "Host=String:h"}));
        EXPECT_EQ(host.SentTo(1, 7), "");  // no response for a timed-out request
    }
}

TEST(RequestEngineTest, MalformedEscapesLoseNoRequest) {
    EngineHost host(Settings{{"Request timeout", "100"}, {"Parse invalid requests", "True"}});
    // Escapes that cannot be decoded do not stop a complete request from giving a row and an
    // answer.
    EXPECT_GT(host.Feed(1, 7, "GET /%zz HTTP/1.1\r\n\r\n").Result, 0);
    EXPECT_GT(host.Feed(1, 8, "POST / HTTP/1.1\r\nContent-Length: 4\r\n\r\na=%q").Result, 0);
    EXPECT_EQ(host.TakeRows().size(), 2u);
    EXPECT_EQ(host.SentTo(1, 7).substr(0, 22), "HTTP/1.1 403 Forbidden");
    EXPECT_EQ(host.SentTo(1, 8).substr(0, 22), "HTTP/1.1 403 Forbidden");
    // A partial request with one is exported too.
    host.Feed(1, 9, "GET / HTTP/1.1\r\nBad: %zz");
    ASSERT_TRUE(Eventually([&] { return host.Window.CountOf(WR_MSG_DATA_READY) >= 1; }));
    EXPECT_EQ(host.GetData(), 0);
    const Rows rows = host.TakeRows();
    ASSERT_EQ(rows.size(), 1u);
    // The bad escape stays as written in the value.
    EXPECT_EQ(rows[0].back(), "Bad=String:%zz");
}

TEST(RequestEngineTest, RowsCrossIntoTheRowsListWithTheirNamesAndTypes) {
    // The parser config adds the variable n, which shows as Int32:42 at the end of the row.
    EngineHost host(Settings{{"Parser config", "|n|5|Integer|||||42|||\r\n"}});
    const auto answer = host.Feed(1, 7, "GET /a?Page=2&b=%C3%A4 HTTP/1.1\r\nHost: h\r\n\r\n");
    {
        // A lower-cased name of its own where the name has capitals; the name itself where not.
        std::lock_guard processing(host.Plugin().ProcessingLock);
        // Read under ProcessingLock, which the lock_guard above holds until the block ends.
        const abi::ParamsList list(host.Plugin().OutputRows);
        // Looked up by the lower-cased name, so "Page" is found as "page".
        const TzunParamsListItem* page = list.FindItem("page");
        const TzunParamsListItem* b = list.FindItem("b");
        ASSERT_TRUE(page != nullptr && b != nullptr);
        EXPECT_EQ(abi::TextView(page->Name), "Page");
        EXPECT_EQ(abi::TextView(page->LowerName), "page");
        // A name without capitals uses one text for both fields; the pointers are compared.
        EXPECT_EQ(b->LowerName, b->Name);
    }
    const Rows rows = host.TakeRows();
    ASSERT_EQ(rows.size(), 1u);
    // %C3%A4 is decoded into its two raw bytes and passed on unchanged.
    EXPECT_EQ(rows[0],
              RowOf(answer.RequestText, {"HTTP-METHOD=String:GET", "HTTP-REQ-URI=String:/a?Page=2&b=\xC3\xA4",
                                         "HTTP-PROTOCOL=String:HTTP/1.1", "Page=String:2",
                                         "b=String:\xC3\xA4", "Host=String:h", "n=Int32:42"}));
}

TEST(RequestEngineTest, FiltersDecideBeforeAnyVariable) {
    // The filter drops the GET before any variable is made.
    EngineHost host(Settings{{"Filter", "1||0||GET ||0\r\n"}});
    const auto ignored = host.Feed(1, 7, kGet);
    EXPECT_EQ(ignored.RequestText, kGetText);  // still reported to the host
    EXPECT_TRUE(host.TakeRows().empty());
    EXPECT_NE(host.SentTo(1, 7).find("403 Forbidden"), std::string::npos);  // still answered
    // A POST passes the same filter and gives a row.
    host.Feed(1, 8, "POST / HTTP/1.1\r\n\r\n");
    EXPECT_EQ(host.TakeRows().size(), 1u);
}

TEST(RequestEngineTest, ChunkedBodiesCompleteWithTheirLastChunk) {
    EngineHost host;
    const auto answers = host.FeedAll(
        1, 7,
        {"POST /c HTTP/1.1\r\nTransfer-Encoding: gzip, Chunked\r\nContent-Length: 2\r\n\r\n",
         "4;a=b\r\nx=12\r\n", "2\r\n&y\r\n", "2\r\n=3\r\n0\r\n\r\n", "GET /next HTTP/1.1\r\n\r\n"});
    EXPECT_EQ(answers[0].Result, 0);
    EXPECT_EQ(answers[1].Result, 0);  // Content-Length does not end a chunked body
    // Two chunks have arrived, but the last chunk is still to come.
    EXPECT_EQ(answers[2].Result, 0);
    EXPECT_EQ(
        answers[3].RequestText,
        "POST /c HTTP/1.1\r\nTransfer-Encoding: gzip, Chunked\r\nContent-Length: 2\r\n\r\n\r\nx=12&y=3");
    EXPECT_EQ(answers[4].RequestText, "GET /next HTTP/1.1\r\n\r\n\r\n");  // a request of its own
    const Rows rows = host.TakeRows();
    ASSERT_EQ(rows.size(), 2u);
    // The body's fields are the row's last two entries.
    EXPECT_EQ(std::vector<std::string>(rows[0].end() - 2, rows[0].end()),
              (std::vector<std::string>{"x=String:12", "y=String:3"}));
}

TEST(RequestEngineTest, AnAnnouncedBodyIsAskedForOnce) {
    // Response type 3 answers with 200 OK in place of the 403 page.
    EngineHost host(Settings{{"Response type", "3"}});
    const std::string header = "POST /e HTTP/1.1\r\nExpect: 100-Continue\r\nContent-Length: 3\r\n\r\n";
    EXPECT_EQ(host.Feed(1, 7, header).Result, 0);
    // SentTo returns all that was sent to the client so far, so there is one Continue here and
    // still only one after the next block.
    EXPECT_EQ(host.SentTo(1, 7), "HTTP/1.1 100 Continue\r\n\r\n");
    EXPECT_EQ(host.Feed(1, 7, "a").Result, 0);
    EXPECT_EQ(host.SentTo(1, 7), "HTTP/1.1 100 Continue\r\n\r\n");  // not again
    EXPECT_GT(host.Feed(1, 7, "=1").Result, 0);
    bool closed = false;
    const std::string sent = host.SentTo(1, 7, &closed);
    // The 200 answer follows the empty line that ends the Continue.
    EXPECT_EQ(sent.substr(sent.find("\r\n\r\n") + 4, 15), "HTTP/1.1 200 OK");
    EXPECT_TRUE(closed);
    // A body that is there at once needs no interim answer.
    host.Feed(1, 8, header + "a=1");
    EXPECT_EQ(host.SentTo(1, 8).substr(0, 15), "HTTP/1.1 200 OK");
}

TEST(RequestEngineTest, AHeaderSentByteByByteCompletes) {
    EngineHost host;
    // A header of over 3000 bytes, fed one byte per call.
    const std::string request = "GET /slow HTTP/1.1\r\nHost: h\r\nX: " + std::string(3000, 'v') + "\r\n\r\n";
    int32_t result = 0;
    for (char c : request)
        result = host.Feed(1, 7, std::string(1, c)).Result;
    // The last call returns the text's length: the request plus the extra CRLF.
    EXPECT_EQ(result, static_cast<int32_t>(request.size() + 2));
}

}  // namespace
}  // namespace webrill::engine
