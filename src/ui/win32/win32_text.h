#pragma once

// The texts of the dialog in the UTF-16 of Windows' controls. Values of settings are Windows-1252
// bytes (characters beyond it are stored as "?"); the dialog's own texts (captions, prompts,
// messages) are bytes of the language file's code page; file system paths are UTF-8.
#include <string>

namespace webrill::ui::win32 {

std::wstring FromModel(const std::string& text);
std::string ToModel(const std::wstring& text);
// "windows-1251", "Shift_JIS", ...: the code page of the captions; Windows-1252 for unknown names.
void SetCaptionCodePage(const std::string& codePage);
std::wstring FromCaption(const std::string& text);
std::wstring FromPath(const std::string& path);
std::string ToPath(const std::wstring& path);

}  // namespace webrill::ui::win32
