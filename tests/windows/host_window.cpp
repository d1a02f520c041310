/*
 * Runs a hidden message-only window on a thread of its own and records what a plug-in sends to it,
 * so tests can wait for those messages from another thread. The constructor starts Loop and blocks
 * on arrived_ until Loop sets ready_ under mutex_, whether or not the window was made. Procedure
 * finds its object through the window's user data, appends WM_COPYDATA, WR_MSG_LOG_WAITING and
 * WR_MSG_DATA_READY to received_ and wakes waiters. WaitFor and Received read that list under the
 * same mutex, and the destructor posts WM_CLOSE so the loop ends before the join.
 */
#include "host_window.h"

#include <chrono>

#include "webrill/abi.h"

namespace webrill::testing {

namespace {

// A private message in the WM_APP range that makes the window's thread sleep, sent by Block.
constexpr UINT kBlock = WM_APP + 1;
constexpr wchar_t kClassName[] = L"WebrillTestHostWindow";

}  // namespace

HostWindow::HostWindow() {
    thread_ = std::thread([this] { Loop(); });
    std::unique_lock lock(mutex_);
    // window_ is final once ready_ is set, so Handle and Block may use it as soon as the
    // constructor returns.
    arrived_.wait(lock, [this] { return ready_; });
}

HostWindow::~HostWindow() {
    // WM_CLOSE leads to DestroyWindow, WM_DESTROY to PostQuitMessage, and GetMessageW then answers
    // 0; without a window the loop never ran, so the join returns at once.
    if (window_ != nullptr) PostMessageW(window_, WM_CLOSE, 0, 0);
    thread_.join();
}

void HostWindow::Loop() {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = Procedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = kClassName;
    RegisterClassW(&windowClass);  // fails harmlessly when a window before this one registered it
    // HWND_MESSAGE makes a message-only window, never shown and reached only by its handle; this
    // is passed as the creation parameter for Procedure to store.
    HWND window = CreateWindowExW(0, kClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  GetModuleHandleW(nullptr), this);
    {
        std::lock_guard lock(mutex_);
        window_ = window;
        ready_ = true;
    }
    arrived_.notify_all();
    MSG message;
    while (window != nullptr && GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

LRESULT CALLBACK HostWindow::Procedure(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
    // The object pointer is stored on WM_NCCREATE, before the cases below can need it; messages
    // arriving earlier see null and go to DefWindowProcW.
    if (msg == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<HostWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self == nullptr) return DefWindowProcW(window, msg, wParam, lParam);
    switch (msg) {
        case kBlock:
            // Sleeping inside the procedure holds the message loop, so messages sent to the window
            // wait unanswered for that long.
            Sleep(static_cast<DWORD>(wParam));
            return 0;
        case WM_CLOSE:
            DestroyWindow(window);
            return 0;
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
        case WM_COPYDATA:
        case WR_MSG_LOG_WAITING:
        case WR_MSG_DATA_READY: {
            Message message{msg, wParam, lParam, 0, {}};
            if (msg == WM_COPYDATA) {
                const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
                message.Kind = data->dwData;
                // lpData is valid only while the WM_COPYDATA send lasts, so its bytes are copied
                // now; the posted messages leave Kind and Bytes empty.
                message.Bytes.assign(static_cast<const char*>(data->lpData), data->cbData);
            }
            {
                std::lock_guard lock(self->mutex_);
                self->received_.push_back(message);
            }
            self->arrived_.notify_all();
            return msg == WM_COPYDATA ? TRUE : 0;
        }
        default:
            return DefWindowProcW(window, msg, wParam, lParam);
    }
}

HostWindow::Message HostWindow::WaitFor(UINT msg, DWORD timeoutMs) {
    std::unique_lock lock(mutex_);
    Message found;
    // Every wake rescans all of received_, so a message that arrived before the call is found too;
    // the first match is returned and stays in the list, and on time-out found keeps Msg 0.
    arrived_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
        for (const Message& message : received_) {
            if (message.Msg == msg) {
                found = message;
                return true;
            }
        }
        return false;
    });
    return found;
}

std::vector<HostWindow::Message> HostWindow::Received() {
    std::lock_guard lock(mutex_);
    return received_;
}

void HostWindow::Block(DWORD milliseconds) {
    // Posted rather than sent, so the caller goes on while the window's thread sleeps.
    PostMessageW(window_, kBlock, milliseconds, 0);
}

}  // namespace webrill::testing
