/*
 * Delivers messages to a window given as a WindowHandle, either queued (post) or synchronously
 * with a timeout (send), and passes byte buffers through WM_COPYDATA. A zero handle makes every
 * function return false without calling Windows.
 */
#include "platform/message_window.h"

#include "platform/windows/wide_text.h"

namespace webrill::platform {

namespace {

HWND WindowOf(WindowHandle window) {
    return reinterpret_cast<HWND>(window);
}

}  // namespace

bool PostWindowMessage(WindowHandle window, uint32_t msg, uint32_t wParam, uint64_t lParam) {
    if (window == 0) return false;
    return PostMessageW(WindowOf(window), msg, wParam, static_cast<LPARAM>(lParam)) != 0;
}

bool SendWindowMessage(WindowHandle window, uint32_t msg, uint32_t wParam, uint64_t lParam,
                       uint32_t timeoutMs) {
    if (window == 0) return false;
    DWORD_PTR result = 0;
    // SMTO_ABORTIFHUNG gives up at once on a hung receiver. The receiver's reply in result is
    // discarded; only whether the send succeeded is reported.
    return SendMessageTimeoutW(WindowOf(window), msg, wParam, static_cast<LPARAM>(lParam), SMTO_ABORTIFHUNG,
                               timeoutMs, &result) != 0;
}

bool PostOrSendWindowMessage(WindowHandle window, uint32_t msg, uint32_t wParam, uint64_t lParam) {
    // Sending is tried only when posting fails, using SendWindowMessage's default timeout.
    return PostWindowMessage(window, msg, wParam, lParam) || SendWindowMessage(window, msg, wParam, lParam);
}

bool SendCopyData(WindowHandle window, uint32_t wParam, uint64_t kind, std::string_view bytes,
                  uint32_t timeoutMs) {
    if (window == 0) return false;
    // kind travels in dwData so the receiver can tell payloads apart. The view's bytes are lent
    // for the duration of the synchronous send.
    COPYDATASTRUCT data{static_cast<ULONG_PTR>(kind), static_cast<DWORD>(bytes.size()),
                        const_cast<char*>(bytes.data())};
    DWORD_PTR result = 0;
    return SendMessageTimeoutW(WindowOf(window), WM_COPYDATA, wParam, reinterpret_cast<LPARAM>(&data),
                               SMTO_ABORTIFHUNG, timeoutMs, &result) != 0;
}

}  // namespace webrill::platform
