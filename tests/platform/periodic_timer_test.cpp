/*
 * Checks PeriodicTimer, which calls its handler again and again, at the interval passed to the
 * constructor, while it is started. The tests show that a timer is made stopped, that its own
 * handler can stop and restart it, and that it never runs the handler twice at once when threads
 * toggle it. They also show that destroying it waits for a running handler. Eventually polls a
 * condition, so scheduling delays do not fail a check.
 */
#include "platform/periodic_timer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "support/eventually.h"

namespace webrill::platform {
namespace {

using namespace std::chrono_literals;

using testing::Eventually;

TEST(PeriodicTimerTest, RunsOnlyWhileStarted) {
    std::atomic<int> runs{0};
    PeriodicTimer timer(5, [&] { ++runs; });
    std::this_thread::sleep_for(30ms);
    EXPECT_EQ(runs, 0);  // created stopped
    timer.Start();
    EXPECT_TRUE(Eventually([&] { return runs >= 3; }));
    timer.Stop();
    const int stoppedAt = runs;
    std::this_thread::sleep_for(30ms);
    EXPECT_EQ(runs, stoppedAt);
}

TEST(PeriodicTimerTest, TheHandlerMayStopAndRestartItsTimer) {
    std::atomic<int> runs{0};
    PeriodicTimer* self = nullptr;
    // The handler stops its timer on each run and restarts it only until the fifth run, so the
    // count ends at exactly 5.
    PeriodicTimer timer(2, [&] {
        self->Stop();
        if (++runs < 5) self->Start();
    });
    self = &timer;
    timer.Start();
    EXPECT_TRUE(Eventually([&] { return runs == 5; }));
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(runs, 5);
    EXPECT_FALSE(timer.Running());
}

TEST(PeriodicTimerTest, StartsAndStopsFromManyThreadsNeverOverlapTheHandler) {
    std::atomic<int> inside{0}, overlaps{0}, runs{0};
    {
        PeriodicTimer timer(1, [&] {
            // inside counts handlers running at the same time; a value above 1 means two runs
            // overlapped.
            if (++inside > 1) ++overlaps;
            std::this_thread::sleep_for(200us);
            --inside;
            ++runs;
        });
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) {
            threads.emplace_back([&, t] {
                for (int i = 0; i < 300; ++i) {
                    if ((i + t) % 3 == 0) {
                        timer.Stop();
                    } else {
                        timer.Start();
                    }
                    std::this_thread::sleep_for(100us);
                }
            });
        }
        for (auto& thread : threads)
            thread.join();
        timer.Start();
        EXPECT_TRUE(Eventually([&] { return runs > 0; }));
    }  // destroying waits for a running handler
    EXPECT_EQ(inside, 0);
    EXPECT_EQ(overlaps, 0);
}

}  // namespace
}  // namespace webrill::platform
