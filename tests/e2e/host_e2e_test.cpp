// webrill-host with real clients on loopback: responses byte for byte, rows in SQLite, time-outs,
// load, and a shutdown under load.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <set>
#include <thread>

#include "host_process.h"
#include "support/temp_folder.h"

namespace webrill::e2e {
namespace {

namespace fs = std::filesystem;

// The target is passed already HTML-escaped, as the host writes it into the page, e.g. "&" becomes
// "&amp;" in the sensor test while the stored row keeps the raw "&".
std::string Page403(const std::string& escapedTarget) {
    return "<HTML><HEAD><TITLE>403 Forbidden</TITLE></HEAD><BODY><H1>403 Forbidden</H1>The requested URL " +
           escapedTarget + " is Forbidden on this server.<P></BODY></HTML>\r\n";
}

// Tests compare these bytes exactly with what the host sent, so header order, spelling and the
// CRLFs must match. Content-Length is computed from the body, so it follows any change to Page403.
std::string Response(const std::string& status, const std::string& type, const std::string& body) {
    return "HTTP/1.1 " + status +
           "\r\nServer: Webrill for Quorels\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nAccept-Ranges: none\r\nCache-Control: no-cache\r\nConnection: close\r\nContent-Type: " +
           type + "\r\n\r\n" + body;
}

bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Eight clients send GETs of their own targets until told to stop (or refused); each keeps the
// targets whose whole answer it got.
class Hammer {
  public:
    // Each thread builds targets of the form "?c=C&i=I", so no two requests anywhere share a
    // target; that is what lets StoredTargets match answers to rows one for one.
    Hammer(uint16_t port, const std::string& path) {
        for (int c = 0; c < 8; ++c) {
            clients_.emplace_back([this, port, path, c] {
                for (int i = 0; sending_ && i < 100000; ++i) {
                    const std::string target = path + "?c=" + std::to_string(c) + "&i=" + std::to_string(i);
                    const Reply reply = Exchange(port, {"GET " + target + " HTTP/1.1\r\n\r\n"});
                    // A reply that is still open or empty means the host refused or has stopped,
                    // so the client quits instead of hammering a closed port.
                    if (!reply.Closed || reply.Bytes.empty()) break;
                    // A reply counts only if it starts with a 403 and has more than 200 bytes, so
                    // a reply cut off early is not counted. Each thread writes only its own
                    // answered_ slot, so no lock is needed; Answered reads the slots only after
                    // the joins.
                    if (reply.Bytes.rfind("HTTP/1.1 403", 0) == 0 && reply.Bytes.size() > 200)
                        answered_[c].push_back(target);
                }
            });
        }
    }
    // Stops the clients and returns every answered target.
    std::vector<std::string> Answered() {
        // Clearing the flag first lets each client finish its current exchange and leave its loop,
        // so the joins below end.
        sending_ = false;
        for (auto& client : clients_)
            client.join();
        // The threads are dropped once joined, so the destructor's second call joins nothing and
        // returns the same targets again.
        clients_.clear();
        std::vector<std::string> all;
        for (const auto& targets : answered_)
            all.insert(all.end(), targets.begin(), targets.end());
        return all;
    }
    // Stops the clients even when an ASSERT leaves the test early, so no thread outlives the host
    // or the object.
    ~Hammer() { Answered(); }

  private:
    std::atomic<bool> sending_{true};
    std::vector<std::string> answered_[8];
    std::vector<std::thread> clients_;
};

// The target of every stored row; false when one is stored twice.
bool StoredTargets(const std::vector<std::string>& rows, std::set<std::string>& targets) {
    for (const std::string& row : rows) {
        // 16 is the length of the "HTTP-REQ-URI" key with its quotes and colon. The target runs
        // from there to the next quote.
        const size_t at = row.find("\"HTTP-REQ-URI\":\"") + 16;
        // A failed insert means the target was already seen, i.e. the same request was stored
        // twice.
        if (!targets.insert(row.substr(at, row.find('"', at) - at)).second) return false;
    }
    return true;
}

class HostE2ETest : public ::testing::Test {
  protected:
    // Rows stored once the host has stopped.
    std::vector<std::string> RowsAfterStop(HostProcess& host) {
        // Stop sends SIGTERM and waits for the exit, so every row the host commits on shutdown is
        // in the file before it is read.
        EXPECT_EQ(host.Stop(), 0) << host.Stderr();
        return StoredFields(host.DbFile());
    }

    // Declared before folder, so temp exists when folder is bound to its path.
    testing::TempFolder temp;
    const fs::path& folder = temp.Path();
};

TEST_F(HostE2ETest, AnswersAndStoresGetPostAndHead) {
    // No settings and no arguments: HostProcess then listens on one free loopback port.
    HostProcess host(folder, {});
    const std::string base = "http://127.0.0.1:" + std::to_string(host.Port());
    EXPECT_EQ(Curl("-i '" + base + "/sensor?id=42&temp=21.5'"),
              Response("403 Forbidden", "text/html", Page403("/sensor?id=42&amp;temp=21.5")));
    EXPECT_EQ(Curl("-i -d 'a=1&b=two+words' " + base + "/form"),
              Response("403 Forbidden", "text/html", Page403("/form")));
    // A HEAD request gets the whole response, body included; curl shows its header only.
    const std::string head = Response("403 Forbidden", "text/html", Page403("/head"));
    // With -I, curl prints only the header, so the expected text is cut after the blank line that
    // ends it.
    EXPECT_EQ(Curl("-i -I " + base + "/head"), head.substr(0, head.find("\r\n\r\n") + 4));
    // Rows come back in insertion order, one per request in the order sent.
    const auto rows = RowsAfterStop(host);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_TRUE(Has(rows[0], "\"HTTP-METHOD\":\"GET\",\"HTTP-REQ-URI\":\"/sensor?id=42&temp=21.5\","))
        << rows[0];
    EXPECT_TRUE(Has(rows[0], "\"id\":\"42\",\"temp\":\"21.5\"")) << rows[0];
    EXPECT_TRUE(Has(rows[0], "\"DATA_SOURCE_ID\":1,")) << rows[0];
    // Checks only that the time stamp begins with a year of the form 20xx.
    EXPECT_TRUE(Has(rows[0], "\"DATE_TIME_STAMP\":\"20")) << rows[0];
    // The form body's "+" is stored as a space.
    EXPECT_TRUE(Has(rows[1], "\"a\":\"1\",\"b\":\"two words\"")) << rows[1];
    EXPECT_TRUE(Has(rows[2], "\"HTTP-METHOD\":\"HEAD\"")) << rows[2];
}

TEST_F(HostE2ETest, RequestsUpToTheSizeLimitAndStrayPercentSignsGiveTheirRows) {
    HostProcess host(folder, {});  // Max request size 65535
    const std::string base = "http://127.0.0.1:" + std::to_string(host.Port());
    const fs::path form = folder / "form.txt";
    std::ofstream(form) << "f=" << std::string(20000, 'f');
    const fs::path body = folder / "body.bin";
    // "b=" plus 16,383 bytes gives 16,385, one byte more than 16 KiB, so the body cannot arrive in
    // a single 16 KiB read.
    std::ofstream(body) << "b=" << std::string(16383, 'b');  // 16,385 bytes
    const std::string forbidden = "HTTP/1.1 403 Forbidden";
    // 22 is the length of "HTTP/1.1 403 Forbidden", so only the status line is compared.
    EXPECT_EQ(Curl("-i --data-binary @" + form.string() + " " + base + "/form").substr(0, 22), forbidden);
    EXPECT_EQ(Curl("-i --data-binary @" + body.string() + " " + base + "/body").substr(0, 22), forbidden);
    EXPECT_EQ(Curl("-i -H 'Cookie: c=" + std::string(20000, 'c') + "' " + base + "/cookie").substr(0, 22),
              forbidden);
    // A "%" with no two hex digits after it is stored unchanged, as row 3 checks.
    EXPECT_EQ(Curl("-i -d 'discount=50%' " + base + "/percent").substr(0, 22), forbidden);
    const auto rows = RowsAfterStop(host);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_TRUE(Has(rows[0], "\"f\":\"" + std::string(20000, 'f') + "\"")) << rows[0].substr(0, 300);
    EXPECT_TRUE(Has(rows[1], "\"b\":\"" + std::string(16383, 'b') + "\"")) << rows[1].substr(0, 300);
    EXPECT_TRUE(Has(rows[2], "\"Cookie\":\"c=" + std::string(20000, 'c') + "\"")) << rows[2].substr(0, 300);
    EXPECT_TRUE(Has(rows[3], "\"discount\":\"50%\"")) << rows[3];
}

TEST_F(HostE2ETest, ASettingsFileInAFolderOfAnyNameIsRead) {
    // The folder name has non-ASCII UTF-8 letters. Response type 3 answers 200 text/plain with the
    // HTML text plus CRLF, which proves the settings file was read.
    HostProcess host(folder / "d\xC3\xA4 \xE6\x97\xA5",
                     {{"Response type", "3"}, {"HTML text", "from the file"}});
    EXPECT_EQ(Exchange(host.Port(), {"GET / HTTP/1.1\r\n\r\n"}),
              ClosedAfter(Response("200 OK", "text/plain", "from the file\r\n")));
}

TEST_F(HostE2ETest, SlowWritesChunkedUploadsAndContinue) {
    HostProcess host(folder, {{"Response type", "3"}});
    const std::string ok = Response("200 OK", "text/plain", "OK\r\n");
    // The request arrives in four writes, 50 ms apart, that split the protocol name, a header name
    // and the final CRLF.
    EXPECT_EQ(Exchange(host.Port(), {"GET /slow?s=1 HT", "TP/1.1\r\nHo", "st: x\r\n\r", "\n"}, 50),
              ClosedAfter(ok));
    fs::path body = folder / "body.txt";
    std::ofstream(body) << "c=" << std::string(3000, 'z');
    const std::string base = "http://127.0.0.1:" + std::to_string(host.Port());
    EXPECT_EQ(
        Curl("-i -H 'Transfer-Encoding: chunked' --data-binary @" + body.string() + " " + base + "/chunked"),
        ok);
    // curl waits up to a second for "100 Continue" before it sends an announced body.
    EXPECT_EQ(Curl("-i -H 'Expect: 100-continue' --data-binary @" + body.string() + " " + base + "/continue"),
              "HTTP/1.1 100 Continue\r\n\r\n" + ok);
    const auto rows = RowsAfterStop(host);
    ASSERT_EQ(rows.size(), 3u);
    // Header fields follow the query fields in the stored row.
    EXPECT_TRUE(Has(rows[0], "\"s\":\"1\",\"Host\":\"x\"")) << rows[0];
    EXPECT_TRUE(Has(rows[1], "\"c\":\"" + std::string(3000, 'z') + "\"")) << rows[1].substr(0, 300);
    EXPECT_TRUE(Has(rows[2], "\"c\":\"" + std::string(3000, 'z') + "\"")) << rows[2].substr(0, 300);
}

TEST_F(HostE2ETest, PartialRequestsAreExportedAndInvalidMethodsLogged) {
    // A short request timeout makes the unfinished request end quickly. Parse invalid requests set
    // to True makes the host log the PUT request.
    HostProcess host(folder, {{"Request timeout", "100"}, {"Parse invalid requests", "True"}});
    // No answer for a timed-out request: the client gives up sending and waits for the close.
    EXPECT_EQ(Exchange(host.Port(), {"GET /partial?p=7 HTTP/1.1\r\nHost: h\r\n"}, 0, true), ClosedAfter(""));
    EXPECT_EQ(Exchange(host.Port(), {"PUT /x HTTP/1.1\r\n\r\n"}, 0, true), ClosedAfter(""));
    // The partial request's row appears only after its timeout, so the test polls for up to five
    // seconds before stopping the host.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (StoredFields(host.DbFile()).empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const auto rows = RowsAfterStop(host);
    // Only the partial GET is stored; the PUT is logged but gives no row.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_TRUE(Has(rows[0], "\"HTTP-REQ-URI\":\"/partial?p=7\",\"HTTP-PROTOCOL\":\"HTTP/1.1\",\"p\":\"7\""))
        << rows[0];
    const std::string log = host.Stderr();
    EXPECT_TRUE(Has(log, "[problem] Webrill. Invalid request method \"PUT\" from 127.0.0.1:")) << log;
    EXPECT_TRUE(Has(log, "[problem] Webrill. Partial request from 127.0.0.1:")) << log;
}

// With one worker the rows are committed on its own thread, with two by the writer thread.
TEST_F(HostE2ETest, SixteenClientsSendingSixteenThousandRequestsGiveSixteenThousandRows) {
    // Each worker count gets its own subfolder, so the two runs never share a settings file or a
    // database.
    for (const char* threads : {"1", "2"}) {
        HostProcess host(folder / threads, {}, {"--listen", "127.0.0.1:0", "--threads", threads});
        constexpr int kClients = 16, kRequestsEach = 1000;
        std::atomic<int> answered{0};
        std::vector<std::thread> clients;
        for (int c = 0; c < kClients; ++c) {
            clients.emplace_back([&, c] {
                for (int i = 0; i < kRequestsEach; ++i) {
                    const Reply reply = Exchange(host.Port(), {"GET /load?c=" + std::to_string(c) + "&i=" +
                                                               std::to_string(i) + " HTTP/1.1\r\n\r\n"});
                    // Only a closed reply that starts with the 403 status line counts as answered.
                    if (reply.Closed && reply.Bytes.rfind("HTTP/1.1 403 Forbidden", 0) == 0) ++answered;
                }
            });
        }
        for (auto& client : clients)
            client.join();
        EXPECT_EQ(answered, kClients * kRequestsEach) << threads << " worker(s)";
        const auto rows = RowsAfterStop(host);
        // 16 clients times 1,000 requests: 16,000 rows expected.
        EXPECT_EQ(rows.size(), static_cast<size_t>(kClients * kRequestsEach)) << threads << " worker(s)";
        std::set<std::string> distinct;
        for (const std::string& row : rows)
            distinct.insert(row.substr(row.find("\"HTTP-REQ-URI\"")));
        EXPECT_EQ(distinct.size(), rows.size());
    }
}

TEST_F(HostE2ETest, ShutdownUnderLoadLosesNoAnsweredRequest) {
    HostProcess host(folder, {});
    // The load starts before the wait, so the host is stopped while requests are still in flight.
    Hammer load(host.Port(), "/down");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    // The host is stopped before the clients, so any target a client saw answered was answered
    // before shutdown and must have its row.
    const auto rows = RowsAfterStop(host);
    const std::vector<std::string> answered = load.Answered();
    std::set<std::string> stored;
    EXPECT_TRUE(StoredTargets(rows, stored));  // none twice
    for (const std::string& target : answered)
        EXPECT_TRUE(stored.count(target)) << target;
    // Without this check, a run with no answered requests would pass without proving anything.
    EXPECT_FALSE(answered.empty());
}

TEST_F(HostE2ETest, NamedListenersAndJsonLines) {
    HostProcess host(
        folder, {},
        {"--listen", "front=127.0.0.1:0", "--listen", "back=127.0.0.1:0", "--jsonl", "rows.jsonl"});
    // The raw byte 0xE4 is sent unescaped, which is not UTF-8.
    EXPECT_EQ(Exchange(host.Port(2), {"GET /b?x=\xE4 HTTP/1.1\r\n\r\n"}).Bytes.substr(0, 22),
              "HTTP/1.1 403 Forbidden");
    EXPECT_EQ(Exchange(host.Port(1), {"GET /a?x=%C3%A4 HTTP/1.1\r\n\r\n"}).Bytes.substr(0, 22),
              "HTTP/1.1 403 Forbidden");
    EXPECT_EQ(host.Stop(), 0) << host.Stderr();
    std::ifstream file(folder / "rows.jsonl");
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);)
        lines.push_back(line);
    // The back request was sent first, so it is the first line.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(Has(lines[0], "\"data_source_id\":2,")) << lines[0];
    EXPECT_TRUE(Has(lines[0], "\"DATA_SOURCE_FULL_NAME\":\"back on 127.0.0.1:")) << lines[0];
    EXPECT_TRUE(Has(lines[0], "\"x\":\"\xC3\xA4\"")) << lines[0];  // a Windows-1252 byte, stored as UTF-8
    EXPECT_TRUE(Has(lines[1], "\"data_source_id\":1,")) << lines[1];
    EXPECT_TRUE(Has(lines[1], "\"x\":\"\xC3\xA4\"")) << lines[1];  // UTF-8 stays UTF-8
}

TEST_F(HostE2ETest, AKilledHostKeepsTheRowOfEveryAnsweredRequest) {
    for (const char* threads : {"1", "2"}) {
        HostProcess host(folder / threads, {}, {"--listen", "127.0.0.1:0", "--threads", threads});
        Hammer load(host.Port(), "/kill");
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        // The host is killed without a chance to clean up. Stop reports a signal as 128 plus its
        // number.
        EXPECT_EQ(host.Stop(SIGKILL), 128 + SIGKILL);
        const std::vector<std::string> answered = load.Answered();
        std::set<std::string> stored;
        // The database is read straight after the kill, so each answered request must already have
        // had its row committed before its answer went out.
        EXPECT_TRUE(StoredTargets(StoredFields(host.DbFile()), stored));
        for (const std::string& target : answered)
            EXPECT_TRUE(stored.count(target))
                << target << " was answered but its row is missing (" << threads << " worker(s))";
        EXPECT_FALSE(answered.empty());
    }
}

TEST_F(HostE2ETest, CommandLineMistakesGiveOneLineAndStatusTwo) {
    const struct {
        std::vector<std::string> arguments;
        const char* message;
    } cases[] = {
        {{"--listen", "localhost"}, "has no port"},
        {{"--listen", "nowhere:80"}, "is not an IP address"},
        {{"--listen", "127.0.0.1:70000"}, "is not a port"},
        {{"--threads", "0"}, "--threads"},
        {{"--ini", "/no/such/folder/webrill.ini"},
         "--ini /no/such/folder/webrill.ini: its folder does not exist"},
        {{"--db", "/no/such/folder/rows.sqlite"},
         "--db /no/such/folder/rows.sqlite: its folder does not exist"},
        {{"--plugin", "/no/such/webrill.so"}, "--plugin /no/such/webrill.so: no such file"},
        {{"--plugin", WEBRILL_VERSION5_STUB}, "the plug-in has interface version 5, webrill-host needs 4"},
        {{"--bogus"}, "--bogus"},
    };
    for (const auto& c : cases) {
        // Each run also checks that status 2 comes with exactly one line on standard error.
        const Finished run = RunHost(c.arguments, folder);
        EXPECT_EQ(run.Status, 2) << c.message;
        EXPECT_TRUE(Has(run.Err, c.message)) << run.Err;
        EXPECT_EQ(std::count(run.Err.begin(), run.Err.end(), '\n'), 1) << run.Err;
    }
    const Finished help = RunHost({"--help"}, folder);
    EXPECT_EQ(help.Status, 0);
    EXPECT_TRUE(Has(help.Out, "Example: --listen")) << help.Out;
}

TEST_F(HostE2ETest, ItemsAndOptionsCommands) {
    // A settings file with one Parser config entry, some of its parts percent-encoded.
    std::ofstream(folder / "webrill.ini")
        << "[Common]\nParser config=Temperature|T|6|Float||||||t=(%5Cd%2B)|1|%0D%0A\n";
    const Finished items = RunHost({"items", "--ini", "webrill.ini"}, folder);
    EXPECT_EQ(items.Status, 0) << items.Err;
    // items lists the Client ID item first, then the configured one.
    EXPECT_TRUE(Has(items.Out, "Client ID|CLIENTID|Integer|\r\nTemperature (T)|T|Float|0")) << items.Out;
    const Finished options = RunHost({"options", "--ini", "webrill.ini"}, folder);
    // Spawn removes the display variables, so the options dialog cannot open and the command exits
    // 1.
    EXPECT_EQ(options.Status, 1);
    // No display here: the plug-in says why, and nothing was saved.
    EXPECT_TRUE(Has(options.Err, "The options dialog cannot be shown")) << options.Err;
}

}  // namespace
}  // namespace webrill::e2e
