// Requests through the ProcessData export: assembly over blocks, rows, responses, time-outs.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "support/engine_host.h"
#include "support/host_callbacks.h"

#include "support/eventually.h"

namespace webrill::engine {
namespace {

using testing::EngineHost;
using Settings = EngineHost::Settings;
using Rows = std::vector<std::vector<std::string>>;

const std::string kGet = "GET /a?x=1 HTTP/1.1\r\nHost: h\r\n\r\n";
const std::string kGetText = "GET /a?x=1 HTTP/1.1\r\nHost: h\r\n\r\n\r\n";

// The row of a request from client 7 of data source 1 with these variables after the built-ins.
std::vector<std::string> RowOf(const std::string& requestText, std::vector<std::string> variables) {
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

TEST(RequestEngineTest, RequestsCompleteWhenTheirBodyIsThere) {
    const struct {
        const char* name;
        std::vector<std::string> blocks;
        size_t completesAt;  // index of the block whose answer carries the request text
        const char* requestText;
    } cases[] = {
        {"one block", {kGet}, 0, "GET /a?x=1 HTTP/1.1\r\nHost: h\r\n\r\n\r\n"},
        {"cut between the CR LF pairs",
         {"GET /a?x=1 HTTP/1.1\r\nHost: h\r", "\n\r", "\n"},
         2,
         "GET /a?x=1 HTTP/1.1\r\nHost: h\r\n\r\n\r\n"},
        {"lower-case post, body in two blocks",
         {"post /f HTTP/1.1\r\nContent-Length: 10\r\n\r\n", "abcd", "efghij"},
         2,
         "post /f HTTP/1.1\r\nContent-Length: 10\r\n\r\n\r\nabcdefghij"},
        {"more body than declared",
         {"POST /f HTTP/1.1\r\nContent-Length: 10\r\n\r\nabcd", "efghijklmno"},
         1,
         "POST /f HTTP/1.1\r\nContent-Length: 10\r\n\r\n\r\nabcdefghijklmno"},
        {"Content-Length not a number",
         {"POST /f HTTP/1.1\r\nContent-Length: ten\r\n\r\n"},
         0,
         "POST /f HTTP/1.1\r\nContent-Length: ten\r\n\r\n\r\n"},
        {"lone LF line ends",
         {"GET / HTTP/1.0\nHost: h\n\r\n\r\n"},
         0,
         "GET / HTTP/1.0\r\nHost: h\r\n\r\n\r\n"},
    };
    for (const auto& c : cases) {
        EngineHost host;
        const auto answers = host.FeedAll(1, 7, c.blocks);
        for (size_t i = 0; i < answers.size(); ++i) {
            if (i == c.completesAt) {
                EXPECT_EQ(answers[i].RequestText, c.requestText) << c.name;
                EXPECT_EQ(answers[i].Result, static_cast<int32_t>(answers[i].RequestText.size())) << c.name;
            } else {
                EXPECT_EQ(answers[i].Result, 0) << c.name << " block " << i;
            }
        }
        EXPECT_EQ(host.TakeRows().size(), 1u) << c.name;
    }
}

// The rows and the response bytes of a request fed in these blocks to a fresh instance.
std::pair<Rows, std::string> Outcome(const std::vector<std::string>& blocks) {
    EngineHost host;
    host.FeedAll(1, 7, blocks);
    return {host.TakeRows(), host.SentTo(1, 7)};
}

TEST(RequestEngineTest, EverySplitGivesTheSameRowAndResponse) {
    const std::string requests[] = {
        "POST /p?q=%41 HTTP/1.1\r\nHost: h\r\nContent-Length: 7\r\nAccept: a+b\r\n\r\nf=1&g=2",
        "POST /c HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n3;ext=1\r\nf=1\r\n4\r\n&g=2\r\n0\r\nT: "
        "v\r\n\r\n",
    };
    for (const std::string& request : requests) {
        const auto expected = Outcome({request});
        ASSERT_EQ(expected.first.size(), 1u);
        ASSERT_FALSE(expected.second.empty());
        for (size_t cut = 1; cut < request.size(); ++cut)
            EXPECT_EQ(Outcome({request.substr(0, cut), request.substr(cut)}), expected) << "cut at " << cut;
    }
}

TEST(RequestEngineTest, AnInvalidMethodIsLoggedAndGivesNothing) {
    EngineHost host;
    const auto answer = host.Feed(1, 7, "PUT /x HTTP/1.1\r\nContent-Length: 2\r\n\r\nab", "10.0.0.9:4000");
    EXPECT_EQ(answer.Result, 0);
    EXPECT_TRUE(host.TakeRows().empty());
    EXPECT_EQ(host.SentTo(1, 7), "");
    ASSERT_TRUE(Eventually([&] { return !host.LogLines().empty(); }));
    EXPECT_EQ(host.LogLines()[0], "\x02Webrill. Invalid request method \"PUT\" from 10.0.0.9:4000");
    // The session is done: the next request of the client opens a new one.
    EXPECT_GT(host.Feed(1, 7, kGet).Result, 0);
}

TEST(RequestEngineTest, TheSizeLimitDropsBlocksAndLogsOnce) {
    EngineHost host(Settings{{"Max request size", "100"}});
    EXPECT_EQ(host.Feed(1, 7, "GET /" + std::string(145, 'a')).Result, 0);  // stored whole
    EXPECT_EQ(host.Feed(1, 7, " HTTP/1.1\r\n\r\n").Result, 0);              // dropped
    EXPECT_EQ(host.Feed(1, 7, "more").Result, 0);
    ASSERT_TRUE(Eventually([&] { return !host.LogLines().empty(); }));
    EXPECT_EQ(host.LogLines(), std::vector<std::string>{
                                   "\x02Webrill. Large request from 127.0.0.1:5000 (more than 100 bytes)"});
    EXPECT_TRUE(host.TakeRows().empty());
}

TEST(RequestEngineTest, CallsThatBringNothingOrGoNowhere) {
    EngineHost host;
    EXPECT_EQ(host.Feed(1, 7, "").Result, 0);
    EXPECT_FALSE(host.Plugin().FindDataSourceDM(1)->CheckClients.Running());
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
    host.Feed(2, 7, "GET /half");
    testing::CallRecord state(host.InstanceId);
    state->ModuleTypes = WR_MODULE_BIT(mttDataParser);
    state.Text("DATA-SOURCES-IN-CFG", "1;Renamed;Renamed full\r\n3;Port 3;Port 3 full").Int("RESULT", 1);
    EXPECT_EQ(testing::RunCommand(state, "SET-STATE"), 0);
    EXPECT_EQ(names(), (std::vector<std::string>{"1 Port 1 / Port 1 full", "3 Port 3 / Port 3 full"}));
    EXPECT_EQ(host.Feed(2, 7, " HTTP/1.1\r\n\r\n").Result, 0);  // its session went with its component
    state.Int("RESULT", 0);
    EXPECT_EQ(testing::RunCommand(state, "SET-STATE"), 0);
    EXPECT_TRUE(names().empty());
}

TEST(RequestEngineTest, TheRequestTextOutlivesAStateChangeThatFreesItsDataSource) {
    EngineHost host;
    testing::CallRecord call(host.InstanceId);
    call->ModuleTypes = WR_MODULE_BIT(mttDataParser);
    call->DataSourceId = 2;
    call->ClientId = 7;
    std::string block = kGet;
    call->Data = block.data();
    call->DataSize = static_cast<int32_t>(block.size());
    ASSERT_EQ(ProcessData(call.Ptr()), static_cast<int32_t>(kGetText.size()));
    const auto* text = static_cast<const char*>(call->Data);
    testing::CallRecord state(host.InstanceId);
    state->ModuleTypes = WR_MODULE_BIT(mttDataParser);
    state.Text("DATA-SOURCES-IN-CFG", "1;Port 1;Port 1 full").Int("RESULT", 1);
    ASSERT_EQ(testing::RunCommand(state, "SET-STATE"), 0);
    ASSERT_EQ(host.Plugin().FindDataSourceDM(2), nullptr);
    EXPECT_EQ(std::string(text, kGetText.size()), kGetText);  // the sanitizers catch a freed text
}

TEST(RequestEngineTest, ASecondRequestOfTheSameClientOpensASecondSession) {
    EngineHost host;
    EXPECT_GT(host.Feed(1, 7, kGet).Result, 0);
    EXPECT_GT(host.Feed(1, 7, kGet).Result, 0);
    TSerialPortDM& component = *host.Plugin().FindDataSourceDM(1);
    EXPECT_EQ(component.FWebrillClients.Count(), 2u);
    EXPECT_EQ(host.TakeRows().size(), 2u);
    // Done sessions go about a second later.
    EXPECT_TRUE(Eventually([&] { return component.FWebrillClients.Count() == 0; }));
}

TEST(RequestEngineTest, TimedOutRequestsAreDroppedOrExported) {
    {
        EngineHost host(Settings{{"Request timeout", "100"}});
        host.Feed(1, 7, "GET /half HTTP/1.1\r\nHo");
        ASSERT_TRUE(Eventually([&] { return !host.LogLines().empty(); }));
        EXPECT_EQ(host.LogLines()[0], "\x02Webrill. Partial request from 127.0.0.1:5000 has been ignored");
        EXPECT_TRUE(host.TakeRows().empty());
        EXPECT_EQ(host.SentTo(1, 7), "");
    }
    {
        EngineHost host(Settings{{"Request timeout", "100"}, {"Parse invalid requests", "True"}});
        host.Feed(1, 7, "GET /half HTTP/1.1\r\nHost: h");
        ASSERT_TRUE(Eventually([&] { return host.Window.CountOf(WR_MSG_DATA_READY) > 0; }));
        EXPECT_EQ(host.LogLines()[0], "\x02Webrill. Partial request from 127.0.0.1:5000 has been processed");
        // The host answers the notice with GetData, handing back its handle.
        uint64_t handle = 0;
        for (const auto& message : host.Window.Received()) {
            if (message.Msg == WR_MSG_DATA_READY) handle = message.LParam;
        }
        testing::CallRecord fetch(host.InstanceId);
        fetch->ModuleTypes = WR_MODULE_BIT(mttDataParser);
        fetch->DataSourceId = static_cast<uint32_t>(handle);
        EXPECT_EQ(GetData(fetch.Ptr()), 0);
        EXPECT_EQ(+fetch->DataSourceId, 1u);
        EXPECT_EQ(+fetch->ClientId, 7u);
        EXPECT_EQ(+fetch->ResultType, uint32_t{WR_DATA_LIST});
        EXPECT_EQ(reinterpret_cast<TzunParamsList*>(fetch->ResultValue), host.Plugin().OutputRows);
        const Rows rows = host.TakeRows();
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0], RowOf("GET /half HTTP/1.1\r\nHost: h\r\n\r\n\r\n",
                                 {"HTTP-METHOD=String:GET", "HTTP-REQ-URI=String:/half",
                                  "HTTP-PROTOCOL=String:HTTP/1.1", "Host=String:h"}));
        EXPECT_EQ(host.SentTo(1, 7), "");  // no response for a timed-out request
    }
}

TEST(RequestEngineTest, ARequestIsNotTimedOutBeforeItsTimeout) {
    EngineHost host(Settings{{"Request timeout", "1500"}, {"Parse invalid requests", "True"}});
    EXPECT_EQ(host.Feed(1, 7, "GET /late HTTP/1.1\r\nHo").Result, 0);
    // Two checks of the sessions (every 300 ms) run meanwhile; neither may end the request.
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    EXPECT_GT(host.Feed(1, 7, "st: h\r\n\r\n").Result, 0);
    EXPECT_EQ(host.SentTo(1, 7).substr(0, 22), "HTTP/1.1 403 Forbidden");
    EXPECT_EQ(host.TakeRows().size(), 1u);
    EXPECT_TRUE(host.LogLines().empty());  // no "Partial request"
    EXPECT_EQ(host.Window.CountOf(WR_MSG_DATA_READY), 0u);
}

TEST(RequestEngineTest, MalformedEscapesDropTheirRequestOnly) {
    EngineHost host(Settings{{"Request timeout", "100"}, {"Parse invalid requests", "True"}});
    EXPECT_EQ(host.Feed(1, 7, "GET /%zz HTTP/1.1\r\n\r\n").Result, 0);
    EXPECT_EQ(host.Feed(1, 8, "POST / HTTP/1.1\r\nContent-Length: 4\r\n\r\na=%q").Result, 0);
    EXPECT_TRUE(host.TakeRows().empty());
    EXPECT_EQ(host.SentTo(1, 7) + host.SentTo(1, 8), "");
    // Timed out: those that cannot be exported (7 and 9) lose their row; 10 is exported.
    host.Feed(1, 9, "GET / HTTP/1.1\r\nBad: %zz");
    host.Feed(1, 10, "GET /ok HTTP/1.1\r\nHost: h");
    ASSERT_TRUE(Eventually([&] { return host.Window.CountOf(WR_MSG_DATA_READY) >= 3; }));
    EXPECT_TRUE(host.TakeRows().empty());  // exported rows wait for the host's next data call
    EXPECT_EQ(host.GetData(), 0);
    const Rows rows = host.TakeRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][7], "HTTP-METHOD=String:GET");
    EXPECT_EQ(rows[0][8], "HTTP-REQ-URI=String:/ok");
    EXPECT_GT(host.Feed(1, 11, kGet).Result, 0);  // and requests go on as before
}

TEST(RequestEngineTest, RowsHoldTheFieldsInTheOrderTheyFirstAppear) {
    const struct {
        const char* name;
        std::map<std::string, std::string> settings;
        std::string request;
        std::vector<std::string> variables;
    } cases[] = {
        {"export all",
         {},
         "GET /a?a=1&b=2 HTTP/1.1\r\nHost: h\r\n\r\n",
         {"HTTP-METHOD=String:GET", "HTTP-REQ-URI=String:/a?a=1&b=2", "HTTP-PROTOCOL=String:HTTP/1.1",
          "a=String:1", "b=String:2", "Host=String:h"}},
        {"export all off",
         {{"Export whole header", "False"}},
         "GET /a?a=1 HTTP/1.1\r\nHost: h\r\n\r\n",
         {"HTTP-METHOD=String:GET", "HTTP-REQ-URI=String:/a?a=1", "HTTP-PROTOCOL=String:HTTP/1.1"}},
        {"typed by items",
         {{"Parser config", "|content-length|1|Integer||||||||\r\n|HOST|2|Integer||||||||\r\n"}},
         "POST / HTTP/1.1\r\nHost: h\r\nContent-Length: 3\r\n\r\nx=1",
         {"HTTP-METHOD=String:POST", "HTTP-REQ-URI=String:/", "HTTP-PROTOCOL=String:HTTP/1.1",
          "Host=Null:", "Content-Length=Int32:3", "x=String:1"}},
        {"query and form of one name",
         {},
         "POST /?x=1 HTTP/1.1\r\nContent-Length: 7\r\n\r\nx=2&y=3",
         {"HTTP-METHOD=String:POST", "HTTP-REQ-URI=String:/?x=1", "HTTP-PROTOCOL=String:HTTP/1.1",
          "x=String:2", "Content-Length=String:7", "y=String:3"}},
        {"a header replaces a built-in",
         {},
         "GET / HTTP/1.1\r\nDATA_SOURCE_NAME: mine\r\n\r\n",
         {"HTTP-METHOD=String:GET", "HTTP-REQ-URI=String:/", "HTTP-PROTOCOL=String:HTTP/1.1"}},
        {"plus in a header, encoded & in the query",
         {},
         "GET /?x=a%26y=b HTTP/1.1\r\nAccept: xhtml+xml\r\n\r\n",
         {"HTTP-METHOD=String:GET", "HTTP-REQ-URI=String:/?x=a&y=b", "HTTP-PROTOCOL=String:HTTP/1.1",
          "x=String:a", "y=String:b", "Accept=String:xhtml xml"}},
        {"form line without =",
         {},
         "POST / HTTP/1.1\r\nContent-Length: 7\r\n\r\nnovalue",
         {"HTTP-METHOD=String:POST", "HTTP-REQ-URI=String:/", "HTTP-PROTOCOL=String:HTTP/1.1",
          "Content-Length=String:7"}},
        {"parser items last",
         {{"Parser config", "|n|5|Integer|||||42|||\r\n|Host|3|String|1|3|||||\r\n"}},
         "GET / HTTP/1.1\r\nHost: h\r\n\r\n",
         {"HTTP-METHOD=String:GET", "HTTP-REQ-URI=String:/", "HTTP-PROTOCOL=String:HTTP/1.1",
          "Host=String:GET", "n=Int32:42"}},
    };
    for (const auto& c : cases) {
        EngineHost host(c.settings);
        const auto answer = host.Feed(1, 7, c.request);
        const Rows rows = host.TakeRows();
        ASSERT_EQ(rows.size(), 1u) << c.name;
        // The request text: the header lines, an empty line more, then the body.
        const size_t headerEnd = c.request.find("\r\n\r\n") + 4;
        const std::string requestText = c.request.substr(0, headerEnd) + "\r\n" + c.request.substr(headerEnd);
        EXPECT_EQ(answer.RequestText, requestText) << c.name;
        std::vector<std::string> expected = RowOf(requestText, c.variables);
        if (std::string(c.name) == "a header replaces a built-in")
            expected[6] = "DATA_SOURCE_NAME=String:mine";
        EXPECT_EQ(rows[0], expected) << c.name;
    }
}

TEST(RequestEngineTest, FiltersDecideBeforeAnyVariable) {
    EngineHost host(Settings{{"Filter", "1||0||GET ||0\r\n"}});
    const auto ignored = host.Feed(1, 7, kGet);
    EXPECT_EQ(ignored.RequestText, kGetText);  // still reported to the host
    EXPECT_TRUE(host.TakeRows().empty());
    EXPECT_NE(host.SentTo(1, 7).find("403 Forbidden"), std::string::npos);  // still answered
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
    EXPECT_EQ(answers[2].Result, 0);
    EXPECT_EQ(
        answers[3].RequestText,
        "POST /c HTTP/1.1\r\nTransfer-Encoding: gzip, Chunked\r\nContent-Length: 2\r\n\r\n\r\nx=12&y=3");
    EXPECT_EQ(answers[4].RequestText, "GET /next HTTP/1.1\r\n\r\n\r\n");  // a request of its own
    const Rows rows = host.TakeRows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(rows[0].end() - 2, rows[0].end()),
              (std::vector<std::string>{"x=String:12", "y=String:3"}));
}

TEST(RequestEngineTest, AnAnnouncedBodyIsAskedForOnce) {
    EngineHost host(Settings{{"Response type", "3"}});
    const std::string header = "POST /e HTTP/1.1\r\nExpect: 100-Continue\r\nContent-Length: 3\r\n\r\n";
    EXPECT_EQ(host.Feed(1, 7, header).Result, 0);
    EXPECT_EQ(host.SentTo(1, 7), "HTTP/1.1 100 Continue\r\n\r\n");
    EXPECT_EQ(host.Feed(1, 7, "a").Result, 0);
    EXPECT_EQ(host.SentTo(1, 7), "HTTP/1.1 100 Continue\r\n\r\n");  // not again
    EXPECT_GT(host.Feed(1, 7, "=1").Result, 0);
    bool closed = false;
    const std::string sent = host.SentTo(1, 7, &closed);
    EXPECT_EQ(sent.substr(sent.find("\r\n\r\n") + 4, 15), "HTTP/1.1 200 OK");
    EXPECT_TRUE(closed);
    // A body that is there at once needs no interim answer.
    host.Feed(1, 8, header + "a=1");
    EXPECT_EQ(host.SentTo(1, 8).substr(0, 15), "HTTP/1.1 200 OK");
}

TEST(RequestEngineTest, AHeaderSentByteByByteCompletes) {
    EngineHost host;
    const std::string request = "GET /slow HTTP/1.1\r\nHost: h\r\nX: " + std::string(3000, 'v') + "\r\n\r\n";
    int32_t result = 0;
    for (char c : request)
        result = host.Feed(1, 7, std::string(1, c)).Result;
    EXPECT_EQ(result, static_cast<int32_t>(request.size() + 2));
}

}  // namespace
}  // namespace webrill::engine
