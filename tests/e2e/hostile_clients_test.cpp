// webrill-host against clients that stall, trickle, overflow, frame oddly or reset: it must keep
// serving the others and lose none of their rows.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "host_process.h"
#include "support/temp_folder.h"

namespace webrill::e2e {
namespace {

namespace fs = std::filesystem;

long HostResidentKiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    }
    return -1;
}

// User and system time the process has used so far.
double CpuSeconds(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    std::istringstream fields(text.substr(text.rfind(')') + 2));  // after "pid (name) "
    std::string field;
    long ticks = 0;
    for (int n = 3; n <= 15 && fields >> field; ++n) {
        if (n >= 14) ticks += std::stol(field);  // utime, stime
    }
    return static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

size_t Count(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

class HostileClientsTest : public ::testing::Test {
  protected:
    testing::TempFolder temp;
    const fs::path& folder = temp.Path();
};

// A thousand clients send half a header and stall, while fifty others are served; returns once all
// thousand have timed out and closed again.
void StallAThousand(HostProcess& host, int wave) {
    std::vector<int> stalled;
    for (int i = 0; i < 1000; ++i) {
        const int fd = ConnectLoopback(host.Port());
        ASSERT_GE(fd, 0);
        const std::string half = "GET /stall?n=" + std::to_string(i) + " HTTP/1.1\r\nHost: x\r\n";
        ASSERT_EQ(send(fd, half.data(), half.size(), MSG_NOSIGNAL), static_cast<ssize_t>(half.size()));
        stalled.push_back(fd);
    }
    for (int i = 0; i < 50; ++i) {
        const std::string target = "/served?wave=" + std::to_string(wave) + "&n=" + std::to_string(i);
        EXPECT_EQ(Exchange(host.Port(), {"GET " + target + " HTTP/1.1\r\n\r\n"}).Bytes.substr(0, 22),
                  "HTTP/1.1 403 Forbidden");
    }
    // Every stalled request times out: the plug-in frees it and says so.
    const size_t expected = 1000u * static_cast<size_t>(wave);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (Count(host.Stderr(), "Partial request from") < expected &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(Count(host.Stderr(), "Partial request from"), expected);
    for (int fd : stalled)
        close(fd);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // done sessions linger a second
}

TEST_F(HostileClientsTest, StalledClientsTimeOutWhileOthersAreServedAndLeaveNothingBehind) {
    HostProcess host(folder, {{"Request timeout", "200"}});
    // The first waves grow the heaps to what such a load needs; after that a wave keeps nothing.
    long resident = 0, growth = 0;
    for (int wave = 1; wave <= 4; ++wave) {
        StallAThousand(host, wave);
        const long now = HostResidentKiB(host.Pid());
        growth = now - resident;
        resident = now;
    }
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)  // sanitizers hold freed memory back
    EXPECT_LT(growth, 2 * 1024) << "the fourth wave of 1,000 stalled clients kept " << growth << " KiB";
#else
    (void)growth;
#endif
    ASSERT_EQ(host.Stop(), 0) << host.Stderr();
    EXPECT_EQ(StoredFields(host.DbFile()).size(), 200u);
}

TEST_F(HostileClientsTest, UnderBackToBackRequestsAStalledRequestEndsAndMemoryStaysFlat) {
    HostProcess host(folder, {{"Request timeout", "300"}});
    const int stalled = ConnectLoopback(host.Port());
    ASSERT_GE(stalled, 0);
    ASSERT_EQ(send(stalled, "GET /stalled HTTP/1.1\r\nHo", 25, MSG_NOSIGNAL), 25);
    std::atomic<bool> loading{true};
    std::atomic<int> answered{0};
    std::vector<std::thread> clients;
    for (int c = 0; c < 4; ++c) {
        clients.emplace_back([&] {
            while (loading) {
                const Reply reply =
                    Exchange(host.Port(), {"GET /load?" + std::string(3000, 'q') + " HTTP/1.1\r\n\r\n"});
                if (reply.Bytes.rfind("HTTP/1.1 403", 0) == 0) ++answered;
            }
        });
    }
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const long afterOneSecond = HostResidentKiB(host.Pid());
    // The stalled request ends while the load goes on (the limit is generous: no bound on timing).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (host.Stderr().find("Partial request from") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const bool ended = host.Stderr().find("Partial request from") != std::string::npos;
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const long atTheEnd = HostResidentKiB(host.Pid());
    loading = false;
    for (auto& client : clients)
        client.join();
    close(stalled);
    EXPECT_TRUE(ended) << "a stalled request did not end under steady load";
    EXPECT_GT(answered, 100);
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)  // sanitizers hold freed memory back
    EXPECT_LT(atTheEnd - afterOneSecond, 8 * 1024)
        << "grew from " << afterOneSecond << " to " << atTheEnd << " KiB";
#else
    (void)atTheEnd;
    (void)afterOneSecond;
#endif
    ASSERT_EQ(host.Stop(), 0) << host.Stderr();
}

TEST_F(HostileClientsTest, OddFramingsNeitherCrashNorCostOthersTheirRows) {
    HostProcess host(folder, {{"Request timeout", "100"}, {"Max request size", "2000"}});
    const std::string forbidden = "HTTP/1.1 403 Forbidden";
    const struct {
        const char* name;
        std::string request;
        bool answered;
    } cases[] = {
        {"NUL in the target", std::string("GET /a\0b HTTP/1.1\r\n\r\n", 21), true},
        {"bare LF line ends", "GET /lf HTTP/1.1\nHost: x\n\n", true},
        {"obs-fold", "GET /fold HTTP/1.1\r\nX: a\r\n b\r\n\r\n", true},
        {"duplicate Content-Length",
         "POST /dup HTTP/1.1\r\nContent-Length: 3\r\nContent-Length: 5\r\n\r\nabcde", true},
        {"Content-Length and chunked",
         "POST /te HTTP/1.1\r\nContent-Length: 50\r\nTransfer-Encoding: chunked\r\n\r\n"
         "2\r\nab\r\n0\r\n\r\n",
         true},
        {"negative Content-Length", "POST /neg HTTP/1.1\r\nContent-Length: -5\r\n\r\n", true},
        {"a header past the size limit (the host reads 16 KiB at a time)",
         "GET / HTTP/1.1\r\nX: " + std::string(20000, 'a') + "\r\n\r\n", false},

        {"binary garbage", std::string(3000, '\xFF') + "\r\n\r\n", false},
    };
    for (const auto& c : cases) {
        const Reply reply = Exchange(host.Port(), {c.request}, 0, true);
        EXPECT_EQ(reply.Bytes.rfind(forbidden, 0) == 0, c.answered)
            << c.name << ": " << reply.Bytes.substr(0, 40);
        EXPECT_TRUE(reply.Closed) << c.name;
    }
    // A body past the size limit: the block that arrives once the limit is reached is dropped.
    EXPECT_EQ(Exchange(host.Port(),
                       {"POST /big HTTP/1.1\r\nContent-Length: 5000\r\n\r\n" + std::string(2500, 'b'),
                        std::string(2500, 'b')},
                       100, true),
              ClosedAfter(""));
    EXPECT_NE(host.Stderr().find("Large request from 127.0.0.1:"), std::string::npos);
    // A header one byte per write, and clients that reset mid-request.
    std::vector<std::string> bytes;
    for (char c : std::string("GET /trickle HTTP/1.1\r\nHost: x\r\n\r\n"))
        bytes.emplace_back(1, c);
    EXPECT_EQ(Exchange(host.Port(), bytes).Bytes.substr(0, 22), forbidden);
    for (int i = 0; i < 20; ++i) {
        const int fd = ConnectLoopback(host.Port());
        ASSERT_GE(fd, 0);
        send(fd, "POST /reset HTTP/1.1\r\nContent-Length: 100\r\n\r\nab", 48, MSG_NOSIGNAL);
        linger reset{1, 0};
        setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
        close(fd);  // RST instead of FIN
    }
    EXPECT_EQ(Exchange(host.Port(), {"GET /after HTTP/1.1\r\n\r\n"}).Bytes.substr(0, 22), forbidden);
    ASSERT_EQ(host.Stop(), 0) << host.Stderr();
    const auto rows = StoredFields(host.DbFile());
    size_t served = 0;
    for (const std::string& row : rows) {
        if (row.find("\"HTTP-REQ-URI\":\"/after\"") != std::string::npos ||
            row.find("\"HTTP-REQ-URI\":\"/trickle\"") != std::string::npos)
            ++served;
    }
    EXPECT_EQ(served, 2u);
}

TEST_F(HostileClientsTest, FolderTargetsNeverReachAFileOutsideTheRoot) {
    const fs::path root = folder / "www";
    fs::create_directories(root / "docs");
    std::ofstream(root / "inside.txt") << "INSIDE";
    std::ofstream(folder / "secret.txt") << "SECRET";
    fs::create_symlink(folder / "secret.txt", root / "leak.txt");
    fs::create_directory_symlink(folder, root / "out");
    HostProcess host(folder, {{"Response type", "5"}, {"HTML folder", root.string()}});
    EXPECT_NE(Exchange(host.Port(), {"GET /inside.txt HTTP/1.1\r\n\r\n"}).Bytes.find("INSIDE"),
              std::string::npos);
    const std::string targets[] = {
        "/../secret.txt",
        "/docs/../../secret.txt",
        "/%2e%2e/secret.txt",
        "/%2E%2E%2Fsecret.txt",
        "/..%5csecret.txt",
        "/docs/..\\..\\secret.txt",
        "/" + (folder / "secret.txt").string(),
        (folder / "secret.txt").string(),
        "http://x/../secret.txt",
        "/leak.txt",
        "/out/secret.txt",
        "/out/www/../secret.txt",
    };
    for (const std::string& target : targets) {
        const Reply reply = Exchange(host.Port(), {"GET " + target + " HTTP/1.1\r\n\r\n"});
        EXPECT_TRUE(reply.Closed) << target;
        EXPECT_EQ(reply.Bytes.rfind("HTTP/1.1 ", 0), 0u) << target;
        EXPECT_EQ(reply.Bytes.find("200 OK"), std::string::npos) << target;
        EXPECT_EQ(reply.Bytes.find("SECRET"), std::string::npos) << target;
    }
    ASSERT_EQ(host.Stop(), 0) << host.Stderr();
}

TEST_F(HostileClientsTest, SilentConnectionsAreClosedAfterTheIdleTime) {
    HostProcess host(folder, {{"Request timeout", "1000"}},
                     {"--listen", "127.0.0.1:0", "--idle-timeout", "1"});
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Exchange(host.Port(), {"GET /half HTTP/1.1\r\nHost:"}), ClosedAfter(""));
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, std::chrono::milliseconds(900));
    EXPECT_LT(waited, std::chrono::seconds(4)) << "closed by the client's five-second limit, not the host";
    // A client that keeps sending, however slowly, is not cut off.
    std::vector<std::string> bytes;
    for (char c : std::string("GET /slow HTTP/1.1\r\n\r\n"))
        bytes.emplace_back(1, c);
    EXPECT_EQ(Exchange(host.Port(), bytes, 120).Bytes.substr(0, 22), "HTTP/1.1 403 Forbidden");
    ASSERT_EQ(host.Stop(), 0) << host.Stderr();
}

TEST_F(HostileClientsTest, OutOfDescriptorsTheHostWaitsInsteadOfSpinningAndRecovers) {
#if defined(__SANITIZE_ADDRESS__)
    // UBSan's vptr check opens a pipe to probe memory; without a free descriptor it reports every
    // virtual call as one on an invalid object.
    GTEST_SKIP() << "the sanitizer runtime itself needs free descriptors";
#endif
    HostProcess host(folder, {});
    const auto openFiles = std::distance(
        fs::directory_iterator("/proc/" + std::to_string(host.Pid()) + "/fd"), fs::directory_iterator());
    const rlimit few{static_cast<rlim_t>(openFiles + 10), static_cast<rlim_t>(openFiles + 10)};
    ASSERT_EQ(prlimit(host.Pid(), RLIMIT_NOFILE, &few, nullptr), 0);
    std::vector<int> stalled;
    for (int i = 0; i < 40; ++i) {
        const int fd = ConnectLoopback(host.Port());  // the kernel completes it; the host cannot take it
        ASSERT_GE(fd, 0);
        send(fd, "GET /", 5, MSG_NOSIGNAL);
        stalled.push_back(fd);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const double before = CpuSeconds(host.Pid());
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_LT(CpuSeconds(host.Pid()) - before, 0.3) << "a failing accept is retried in a busy loop";
    EXPECT_NE(host.Stderr().find("cannot accept connections (Too many open files)"), std::string::npos);
    for (int fd : stalled)
        close(fd);
    EXPECT_EQ(Exchange(host.Port(), {"GET /after HTTP/1.1\r\n\r\n"}).Bytes.substr(0, 22),
              "HTTP/1.1 403 Forbidden");
    ASSERT_EQ(host.Stop(), 0) << host.Stderr();
}

// Rows go to a pipe nobody reads: the writer blocks, and the answers wait for their rows. A client
// that hangs up then (half-close, then a reset) is dropped at once instead of being reported to
// the host again and again while its answer waits.
TEST_F(HostileClientsTest, AClientThatHangsUpWhileItsAnswerWaitsForASlowStoreCostsNothing) {
    const fs::path pipe = folder / "rows.jsonl";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const int reader = open(pipe.c_str(), O_RDONLY | O_NONBLOCK);  // so that the host's open returns
    ASSERT_GE(reader, 0);
    HostProcess host(folder, {}, {"--listen", "127.0.0.1:0", "--jsonl", "rows.jsonl"});
    std::vector<int> waiting;  // enough rows to fill the pipe; their answers wait
    for (int i = 0; i < 200; ++i) {
        const int fd = ConnectLoopback(host.Port());
        ASSERT_GE(fd, 0);
        const std::string request = "GET /fill?" + std::string(1000, 'f') + " HTTP/1.1\r\n\r\n";
        send(fd, request.data(), request.size(), MSG_NOSIGNAL);
        waiting.push_back(fd);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    for (int i = 0; i < 4; ++i) {
        const int fd = ConnectLoopback(host.Port());
        ASSERT_GE(fd, 0);
        const std::string request = "GET /gone HTTP/1.1\r\n\r\n";
        send(fd, request.data(), request.size(), MSG_NOSIGNAL);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        shutdown(fd, SHUT_WR);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        linger reset{1, 0};
        setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
        close(fd);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const double before = CpuSeconds(host.Pid());
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_LT(CpuSeconds(host.Pid()) - before, 0.3) << "a hung-up connection is served in a busy loop";
    // The pipe read to its end lets every row through, and the host stops.
    std::atomic<bool> stopped{false};
    std::thread drain([&] {
        char buffer[65536];
        for (;;) {
            const ssize_t got = read(reader, buffer, sizeof buffer);
            if (got > 0) continue;
            if (got == 0 && stopped) return;  // the host has closed its end
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    for (int fd : waiting)
        close(fd);
    EXPECT_EQ(host.Stop(), 0) << host.Stderr();
    stopped = true;
    drain.join();
    close(reader);
}

}  // namespace
}  // namespace webrill::e2e
