/*
 * Runs one thread's epoll loop. Watch, Change and Forget register descriptors with their Watcher's
 * address as the event data. Post queues tasks under a mutex and writes the eventfd only when the
 * queue was empty. Run waits until the next tick, calls each ready watcher, runs the queued tasks
 * when the eventfd fired, then calls afterEvents and, when due, tick. Dispatch runs a task at once
 * only on the thread inside Run, which Run records on entry and clears on return. Stop sets a flag
 * and posts an empty task, so that a blocked wait returns and sees it.
 */
#include "event_loop.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>

namespace webrill::host {

// When either descriptor could not be made, Valid is false and nothing is registered. If
// registering the eventfd fails, it is closed and set to -1, so Valid reports false then too.
EventLoop::EventLoop() : epoll_(epoll_create1(EPOLL_CLOEXEC)), wake_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
    if (!Valid()) return;
    epoll_event event{};
    event.events = EPOLLIN;
    // Run tells the eventfd apart from watched descriptors by this null pointer.
    event.data.ptr = nullptr;  // the wake-up descriptor: no watcher
    if (epoll_ctl(epoll_, EPOLL_CTL_ADD, wake_, &event) != 0) {
        close(wake_);
        wake_ = -1;
    }
}

EventLoop::~EventLoop() {
    if (wake_ >= 0) close(wake_);
    if (epoll_ >= 0) close(epoll_);
}

bool EventLoop::Watch(int fd, Watcher& watcher, uint32_t events) {
    epoll_event event{};
    event.events = events;
    event.data.ptr = &watcher;
    return epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &event) == 0;
}

bool EventLoop::Change(int fd, Watcher& watcher, uint32_t events) {
    epoll_event event{};
    event.events = events;
    event.data.ptr = &watcher;
    return epoll_ctl(epoll_, EPOLL_CTL_MOD, fd, &event) == 0;
}

void EventLoop::Forget(int fd) {
    epoll_ctl(epoll_, EPOLL_CTL_DEL, fd, nullptr);
}

void EventLoop::Dispatch(std::function<void()> task) {
    // Before Run starts or after it returns, thread_ holds a default id that no running thread
    // has, so then every call is queued.
    if (OnLoopThread()) return task();
    Post(std::move(task));
}

void EventLoop::Post(std::function<void()> task) {
    bool first = false;
    {
        std::lock_guard lock(tasksMutex_);
        first = tasks_.empty();
        tasks_.push_back(std::move(task));
    }
    // The loop empties the whole queue on one wake-up: only the first task needs to wake it.
    if (first) {
        const uint64_t one = 1;
        [[maybe_unused]] const auto written = write(wake_, &one, sizeof one);
    }
}

void EventLoop::RunTasks() {
    uint64_t count = 0;
    // Reading resets the eventfd counter, so the level-triggered watch stops reporting it; the
    // count itself is not used.
    [[maybe_unused]] const auto read = ::read(wake_, &count, sizeof count);
    std::vector<std::function<void()>> tasks;
    {
        std::lock_guard lock(tasksMutex_);
        // Tasks run outside the lock, so a task may Post again without deadlock. Such a task lands
        // in the now empty queue and writes the eventfd again.
        tasks.swap(tasks_);
    }
    for (auto& task : tasks)
        task();
}

void EventLoop::Stop() {
    stopped_ = true;
    Post([] {});
}

void EventLoop::Run(std::chrono::milliseconds tickEvery, const std::function<void()>& tick,
                    const std::function<void()>& afterEvents) {
    thread_ = std::this_thread::get_id();
    constexpr int kEvents = 64;
    epoll_event events[kEvents];
    auto nextTick = std::chrono::steady_clock::now() + tickEvery;
    while (!stopped_) {
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(
            nextTick - std::chrono::steady_clock::now());
        // The wait is clamped at 0 when the tick is overdue, so epoll_wait returns at once; a
        // negative timeout would block without limit.
        const int count =
            epoll_wait(epoll_, events, kEvents, static_cast<int>(std::max<int64_t>(wait.count(), 0)));
        // On EINTR the count is -1, so no event is handled and the pass goes straight to the tick
        // check.
        if (count < 0 && errno != EINTR) break;
        bool wake = false;
        for (int i = 0; i < count; ++i) {
            if (events[i].data.ptr == nullptr) {
                wake = true;
            } else {
                static_cast<Watcher*>(events[i].data.ptr)->OnEvents(events[i].events);
            }
        }
        if (wake) RunTasks();
        if (afterEvents) afterEvents();
        if (std::chrono::steady_clock::now() >= nextTick) {
            // The next tick is counted from now, not from the missed one, so ticks missed during a
            // long pass are not run back to back.
            nextTick = std::chrono::steady_clock::now() + tickEvery;
            if (tick) tick();
        }
    }
    thread_ = std::thread::id();
}

}  // namespace webrill::host
