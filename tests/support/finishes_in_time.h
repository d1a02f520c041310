#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace webrill::testing {

// Runs task on a thread of its own and waits up to limit for it. A task that does not finish (a
// deadlock) is left to itself on a detached thread and the check fails, so the test ends instead
// of holding the whole test program. The task owns everything it touches: it may outlive the test.
template <class Task>
::testing::AssertionResult FinishesWithin(std::chrono::milliseconds limit, Task task) {
    struct State {
        std::mutex mutex;
        std::condition_variable finished;
        bool done = false;
    };
    auto state = std::make_shared<State>();
    std::thread runner([state, task = std::move(task)]() mutable {
        task();
        std::lock_guard lock(state->mutex);
        state->done = true;
        state->finished.notify_all();
    });
    std::unique_lock lock(state->mutex);
    if (!state->finished.wait_for(lock, limit, [&] { return state->done; })) {
        lock.unlock();
        runner.detach();
        return ::testing::AssertionFailure()
               << "did not finish within " << limit.count() << " ms: a deadlock";
    }
    lock.unlock();
    runner.join();
    return ::testing::AssertionSuccess();
}

}  // namespace webrill::testing
