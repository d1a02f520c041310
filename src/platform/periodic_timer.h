#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace webrill::platform {

// A timer on a thread of its own. Start and Stop may be called from any thread, the handler
// included; Start (re)begins a full interval. The handler never runs twice at once. Destroying the
// timer stops it and waits for a running handler, so it must not be destroyed from the handler, nor
// while holding a lock the handler takes.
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
    uint64_t generation_ = 0;  // each Start counts, so a restart begins a new interval
    std::thread thread_;
};

}  // namespace webrill::platform
