// The host's event loop: tasks from many threads each run once, on the loop's thread; a watched
// descriptor's readiness reaches its watcher; the tick keeps its time; Stop ends the loop.
#include "event_loop.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <thread>
#include <vector>

namespace webrill::host {
namespace {

TEST(EventLoopTest, TasksPostedFromManyThreadsEachRunOnceOnTheLoopsThread) {
    EventLoop loop;
    ASSERT_TRUE(loop.Valid());
    constexpr int kThreads = 4, kTasks = 5000;
    int ran = 0;  // touched only on the loop's thread: the sanitizer sees any other access
    std::atomic<int> offThread{0};
    std::thread runner([&] { loop.Run(std::chrono::milliseconds(5), nullptr, nullptr); });
    std::vector<std::thread> posters;
    for (int t = 0; t < kThreads; ++t) {
        posters.emplace_back([&] {
            for (int i = 0; i < kTasks; ++i) {
                loop.Post([&] {
                    ++ran;
                    if (!loop.OnLoopThread()) ++offThread;
                });
            }
        });
    }
    for (auto& poster : posters)
        poster.join();
    std::atomic<bool> counted{false};
    int seen = 0;
    loop.Post([&] {
        // Dispatch on the loop's own thread runs at once, before this task returns.
        bool inline_ = false;
        loop.Dispatch([&] { inline_ = true; });
        EXPECT_TRUE(inline_);
        seen = ran;
        counted = true;
    });
    while (!counted)
        std::this_thread::yield();
    loop.Stop();
    runner.join();
    EXPECT_EQ(seen, kThreads * kTasks);
    EXPECT_EQ(offThread, 0);
}

class PipeWatcher : public EventLoop::Watcher {
  public:
    explicit PipeWatcher(int fd) : fd_(fd) {}
    void OnEvents(uint32_t events) override {
        char byte = 0;
        if ((events & EPOLLIN) != 0 && read(fd_, &byte, 1) == 1) Bytes += byte;
    }
    std::string Bytes;

  private:
    int fd_;
};

TEST(EventLoopTest, AWatchedDescriptorsReadinessAndTheTickReachTheLoop) {
    EventLoop loop;
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    PipeWatcher watcher(ends[0]);
    ASSERT_TRUE(loop.Watch(ends[0], watcher, EPOLLIN));
    std::atomic<int> ticks{0};
    std::thread runner([&] {
        loop.Run(
            std::chrono::milliseconds(10), [&] { ++ticks; }, nullptr);
    });
    ASSERT_EQ(write(ends[1], "ab", 2), 2);
    // Waited for, not timed: a loaded machine may take its time, but both must come.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (ticks < 3 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_GE(ticks, 3);
    std::atomic<bool> checked{false};
    std::string bytes;
    loop.Post([&] {
        bytes = watcher.Bytes;
        checked = true;
    });
    while (!checked)
        std::this_thread::yield();
    EXPECT_EQ(bytes, "ab");
    loop.Stop();
    runner.join();
    loop.Forget(ends[0]);
    close(ends[0]);
    close(ends[1]);
}

}  // namespace
}  // namespace webrill::host
