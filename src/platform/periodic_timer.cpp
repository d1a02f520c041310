#include "platform/periodic_timer.h"

#include <chrono>

namespace webrill::platform {

PeriodicTimer::PeriodicTimer(uint32_t intervalMs, std::function<void()> handler)
    : intervalMs_(intervalMs), handler_(std::move(handler)), thread_([this] { Loop(); }) {}

PeriodicTimer::~PeriodicTimer() {
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void PeriodicTimer::Start() {
    {
        std::lock_guard lock(mutex_);
        running_ = true;
        ++generation_;
    }
    changed_.notify_all();
}

void PeriodicTimer::Stop() {
    {
        std::lock_guard lock(mutex_);
        running_ = false;
        ++generation_;
    }
    changed_.notify_all();
}

bool PeriodicTimer::Running() {
    std::lock_guard lock(mutex_);
    return running_;
}

void PeriodicTimer::Loop() {
    std::unique_lock lock(mutex_);
    while (!quit_) {
        if (!running_) {
            changed_.wait(lock);
            continue;
        }
        const uint64_t generation = generation_;
        const auto due = std::chrono::steady_clock::now() + std::chrono::milliseconds(intervalMs_);
        const bool changed =
            changed_.wait_until(lock, due, [&] { return quit_ || generation_ != generation; });
        if (changed) continue;
        lock.unlock();
        handler_();  // runs without the timer's lock, so it may stop or start the timer
        lock.lock();
    }
}

}  // namespace webrill::platform
