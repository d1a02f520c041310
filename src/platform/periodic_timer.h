#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace webrill::platform {

// A timer on a thread of its own. Start and Stop may be called from any thread, the handler
// included; Start (re)begins a full interval. The handler never runs twice at once. Destroying the
// timer stops it and waits for a running handler, so it must not be destroyed from the handler, nor
// while holding a lock the handler takes. Start and Stop are cheap: only a Start after a Stop wakes
// the thread; otherwise it finds the new state when its current interval ends.
class PeriodicTimer {
  public:
    PeriodicTimer(uint32_t intervalMs, std::function<void()> handler);
    ~PeriodicTimer();
    PeriodicTimer(const PeriodicTimer&) = delete;
    PeriodicTimer& operator=(const PeriodicTimer&) = delete;

    void Start();
    void Stop();
    bool Running();

  private:
    void Loop();

    const uint32_t intervalMs_;
    const std::function<void()> handler_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool running_ = false;
    bool quit_ = false;
    std::chrono::steady_clock::time_point due_;
    uint64_t generation_ = 0;  // each Start and Stop counts: the handler may have done either
    std::thread thread_;
};

}  // namespace webrill::platform
