/*
 * Converts between UTF-8 and UTF-16 for calls into the Windows API, and provides Handle, which
 * owns a kernel handle and closes it on destruction. Each converter sizes its output with a first
 * call and fills it with a second.
 */
#pragma once

// UTF-8, the library's own text for names and paths, to and from the UTF-16 of Windows' API.
#include <windows.h>

#include <string>
#include <string_view>

namespace webrill::platform {

inline std::wstring Wide(std::string_view text) {
    // Empty input returns early because the API treats a zero length as failure.
    if (text.empty()) return {};
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    // The first call returned the exact number of UTF-16 units needed, so the second call fills
    // the string completely.
    std::wstring wide(static_cast<size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
    return wide;
}

inline std::string Utf8(std::wstring_view wide) {
    if (wide.empty()) return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                         nullptr, nullptr);
    // The byte count from the first call sizes the buffer exactly; no terminating null is added.
    std::string text(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), size, nullptr,
                        nullptr);
    return text;
}

// Closes a handle on every path.
class Handle {
  public:
    explicit Handle(HANDLE handle = INVALID_HANDLE_VALUE) : handle_(handle) {}
    ~Handle() {
        if (Valid()) CloseHandle(handle_);
    }
    // Copying is deleted so one handle can never be closed twice.
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    // Both INVALID_HANDLE_VALUE and null count as no handle, because different Windows functions
    // return one or the other on failure.
    bool Valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
    HANDLE Get() const { return handle_; }

  private:
    HANDLE handle_;
};

}  // namespace webrill::platform
