#pragma once

// A host's message window on Windows: a hidden window with a message loop on a thread of its own,
// keeping every message the plug-in sends (1809, 1810, WM_COPYDATA with its bytes).
#include <windows.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace webrill::testing {

class HostWindow {
  public:
    struct Message {
        UINT Msg = 0;
        WPARAM WParam = 0;
        LPARAM LParam = 0;
        ULONG_PTR Kind = 0;  // WM_COPYDATA's dwData
        std::string Bytes;   // WM_COPYDATA's data
    };

    HostWindow();
    ~HostWindow();
    HostWindow(const HostWindow&) = delete;
    HostWindow& operator=(const HostWindow&) = delete;

    int32_t Handle() const { return static_cast<int32_t>(reinterpret_cast<intptr_t>(window_)); }
    // Waits up to timeoutMs for a message msg and returns it; Msg 0 when none came.
    Message WaitFor(UINT msg, DWORD timeoutMs);
    std::vector<Message> Received();
    // Keeps the window's thread busy for that long, as a host busy elsewhere does.
    void Block(DWORD milliseconds);

  private:
    static LRESULT CALLBACK Procedure(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
    void Loop();

    HWND window_ = nullptr;
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<Message> received_;
    bool ready_ = false;
    std::thread thread_;
};

}  // namespace webrill::testing
