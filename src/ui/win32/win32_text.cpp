/*
 * Converts between the byte strings used elsewhere in the program and the UTF-16 wstrings of
 * Windows controls. Setting values always use Windows-1252, captions use a code page kept in this
 * file, and paths go through the platform's UTF-8 helpers. FromCaption reads the code page that
 * the last SetCaptionCodePage call chose, so captions converted before that call used the previous
 * one. Each direction first asks the API for the needed size with a null buffer, then converts
 * into a buffer of that size.
 */
#include "ui/win32/win32_text.h"

#include <windows.h>

#include <utility>

#include "platform/windows/wide_text.h"

namespace webrill::ui::win32 {

namespace {

constexpr UINT kWindows1252 = 1252;
// Shared by SetCaptionCodePage and FromCaption; it stays at Windows-1252 until a known, installed
// name is set.
UINT gCaptionCodePage = kWindows1252;

// Two passes: the call with a null buffer returns the count of UTF-16 units needed, and the second
// call fills a string of exactly that count. Empty input returns early, so the API is never called
// with a zero length.
std::wstring Wide(const std::string& text, UINT codePage) {
    if (text.empty()) return {};
    const int size = MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(size), L'\0');
    MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
    return wide;
}

}  // namespace

std::wstring FromModel(const std::string& text) {
    return Wide(text, kWindows1252);
}

std::string ToModel(const std::wstring& text) {
    if (text.empty()) return {};
    const int length = static_cast<int>(text.size());
    // Characters without a Windows-1252 byte become the default character "?". Both passes take
    // the same arguments, so the measured size matches the bytes written.
    const int size = WideCharToMultiByte(kWindows1252, 0, text.data(), length, nullptr, 0, "?", nullptr);
    std::string bytes(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(kWindows1252, 0, text.data(), length, bytes.data(), size, "?", nullptr);
    return bytes;
}

void SetCaptionCodePage(const std::string& codePage) {
    static const std::pair<const char*, UINT> kCodePages[] = {
        {"windows-1250", 1250}, {"windows-1251", 1251}, {"windows-1252", 1252}, {"windows-1253", 1253},
        {"windows-1254", 1254}, {"windows-1255", 1255}, {"windows-1256", 1256}, {"windows-1257", 1257},
        {"windows-1258", 1258}, {"windows-874", 874},   {"Shift_JIS", 932},     {"windows-949", 949},
        {"johab", 1361},        {"GBK", 936},           {"Big5", 950},          {"utf-8", CP_UTF8},
    };
    // Resetting first means an unknown name, or a code page missing on this system, gives
    // Windows-1252 rather than the previous choice.
    gCaptionCodePage = kWindows1252;
    for (const auto& [name, number] : kCodePages) {
        // The name comparison ignores case, so "UTF-8" matches "utf-8". A code page is only taken
        // when IsValidCodePage reports it installed.
        if (lstrcmpiA(name, codePage.c_str()) == 0 && IsValidCodePage(number)) gCaptionCodePage = number;
    }
}

std::wstring FromCaption(const std::string& text) {
    return Wide(text, gCaptionCodePage);
}

std::wstring FromPath(const std::string& path) {
    return platform::Wide(path);
}

std::string ToPath(const std::wstring& path) {
    return platform::Utf8(path);
}

}  // namespace webrill::ui::win32
