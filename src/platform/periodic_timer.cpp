#include "platform/periodic_timer.h"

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
    bool wake = false;
    {
        std::lock_guard lock(mutex_);
        wake = !running_;
        running_ = true;
        due_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(intervalMs_);
        ++generation_;
    }
    // A running timer's thread waits for an earlier moment and then sees the later one.
    if (wake) changed_.notify_all();
}

void PeriodicTimer::Stop() {
    std::lock_guard lock(mutex_);
    running_ = false;
    ++generation_;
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
        if (std::chrono::steady_clock::now() < due_) {
            changed_.wait_until(lock, due_);
            continue;
        }
        const uint64_t generation = generation_;
        lock.unlock();
        handler_();  // runs without the timer's lock, so it may stop or start the timer
        lock.lock();
        // A handler that neither stopped nor restarted the timer leaves it periodic.
        if (generation_ == generation)
            due_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(intervalMs_);
    }
}

}  // namespace webrill::platform
