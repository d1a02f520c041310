#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

namespace webrill::host {

// The host's message window: an AF_UNIX datagram socket pair. The plug-in gets one end as
// "MessagesProcessorHandle"; a thread reads the other and hands each message on.
class HostWindow {
  public:
    struct Message {
        uint32_t Msg = 0;
        uint32_t WParam = 0;  // the host context of the instance that sent it
        uint64_t LParam = 0;  // WM_COPYDATA: the data kind
        std::string Bytes;    // WM_COPYDATA: the text
    };
    using Handler = std::function<void(const Message&)>;

    explicit HostWindow(Handler handler);
    ~HostWindow();
    HostWindow(const HostWindow&) = delete;
    HostWindow& operator=(const HostWindow&) = delete;

    bool Valid() const { return pluginEnd_ >= 0; }
    int32_t Handle() const { return pluginEnd_; }

  private:
    void ReadLoop();

    Handler handler_;
    int hostEnd_ = -1;
    int pluginEnd_ = -1;
    std::atomic<bool> stop_{false};
    std::thread reader_;
};

}  // namespace webrill::host
