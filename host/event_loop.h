#pragma once

#include <sys/epoll.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace webrill::host {

// One thread's readiness loop over epoll: descriptors it watches, tasks other threads hand it (one
// eventfd wake-up for a queue that was empty), and a tick for the checks that run by time.
class EventLoop {
  public:
    // What a watched descriptor calls on the loop's thread.
    class Watcher {
      public:
        virtual ~Watcher() = default;
        virtual void OnEvents(uint32_t events) = 0;
    };

    EventLoop();
    ~EventLoop();
    EventLoop(const EventLoop&) = delete;
    EventLoop& operator=(const EventLoop&) = delete;
    bool Valid() const { return epoll_ >= 0 && wake_ >= 0; }

    // Level-triggered interest in events (EPOLLIN, EPOLLOUT); false when the kernel refuses.
    bool Watch(int fd, Watcher& watcher, uint32_t events);
    bool Change(int fd, Watcher& watcher, uint32_t events);
    void Forget(int fd);

    // Runs task on the loop's thread: at once when called there, else queued.
    void Dispatch(std::function<void()> task);
    void Post(std::function<void()> task);
    bool OnLoopThread() const { return std::this_thread::get_id() == thread_.load(); }

    // Runs until Stop: events, then tasks, then tick every tickEvery and after events.
    void Run(std::chrono::milliseconds tickEvery, const std::function<void()>& tick,
             const std::function<void()>& afterEvents);
    void Stop();

  private:
    void RunTasks();

    int epoll_ = -1;
    int wake_ = -1;  // eventfd
    std::atomic<std::thread::id> thread_{};
    std::atomic<bool> stopped_{false};
    std::mutex tasksMutex_;
    std::vector<std::function<void()>> tasks_;
};

}  // namespace webrill::host
