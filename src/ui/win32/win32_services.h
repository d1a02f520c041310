#pragma once

#include <windows.h>

#include <string>

#include "ui/dialog_services.h"

namespace webrill::ui::win32 {

// The services with Windows' own boxes and common dialogs, owned by the dialog window while it is
// open. Message boxes are titled as the dialog asks ("Attention") with a question or warning icon.
class Win32Services : public IDialogServices {
  public:
    HWND Parent = nullptr;
    bool RightToLeft = false;

    bool InputQuery(const std::string& title, const std::string& prompt, std::string& value,
                    bool upperCase) override;
    bool Question(const std::string& title, const std::string& text) override;
    void Warning(const std::string& title, const std::string& text) override;
    bool OpenFile(FileChoice& choice, std::string& path) override;
    bool SaveFile(FileChoice& choice, std::string& path) override;
    bool ShowHelp(const std::string& file, const std::string& anchor) override;

  private:
    bool ChooseFile(FileChoice& choice, bool save, std::string& path);
    UINT BoxFlags() const { return RightToLeft ? MB_RTLREADING | MB_RIGHT : 0; }
};

// The help file (a UTF-8 path) at an anchor as a file URL: forward slashes, and every byte outside
// letters, digits and "-._~/:" percent-encoded.
std::wstring HelpUrl(const std::string& file, const std::string& anchor);
// "Name (*.a)|*.a|All (*.*)|*.*" as the common dialogs take it: pairs ended by NUL characters.
std::wstring CommonDialogFilter(const std::wstring& filter);
// The file chosen in an open dialog (a UTF-8 path); false when cancelled.
bool ChooseFileToOpen(HWND owner, const std::wstring& filter, const std::string& initial, std::string& path);
// The folder chosen in the folder browser (a UTF-8 path); false when cancelled.
bool ChooseFolder(HWND owner, const std::string& initial, std::string& path);

}  // namespace webrill::ui::win32
