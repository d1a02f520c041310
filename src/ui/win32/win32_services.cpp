/*
 * Implements Win32Services' message boxes, input box and file dialogs, plus free helpers for help
 * URLs, common-dialog filters and file or folder choosers. Strings from the model are widened
 * through FromModel, FromCaption or FromPath, and results go back through ToModel or ToPath. Every
 * box and dialog is owned by Parent, and BoxFlags adds right-to-left reading when RightToLeft is
 * set. InputQuery runs an InputBox, a ModalDialog that builds its controls on WM_INITDIALOG and
 * keeps the edit's text only on OK. OpenFile and SaveFile both go through ChooseFile, which also
 * stores the filter the user picked back into the choice.
 */
#include "ui/win32/win32_services.h"

#include <commdlg.h>
#include <shellapi.h>
#include <shlobj.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

#include "ui/win32/control_ids.h"
#include "ui/win32/modal_dialog.h"
#include "ui/win32/win32_text.h"

namespace webrill::ui::win32 {

namespace {

// Only slashes change, so "C:/data/in" becomes "C:\data\in"; an empty path stays empty.
std::wstring WindowsPath(std::wstring path) {
    std::replace(path.begin(), path.end(), L'/', L'\\');
    return path;
}

// A prompt, a one-line edit, OK and Cancel.
class InputBox : public ModalDialog {
  public:
    InputBox(std::wstring title, std::wstring prompt, std::wstring value, bool upperCase)
        : title_(std::move(title)),
          prompt_(std::move(prompt)),
          value_(std::move(value)),
          upperCase_(upperCase) {}
    const std::wstring& Value() const { return value_; }

  protected:
    // Every WM_COMMAND is claimed as handled, but only IDOK and IDCANCEL end the dialog, and only
    // IDOK reads the edit, so after Cancel Value() is still the text passed in.
    bool Handle(HWND window, UINT msg, WPARAM wParam, LPARAM, LRESULT& result) override {
        if (msg == WM_INITDIALOG) {
            Make(window);
            // FALSE tells the dialog manager that focus has already been set (Make calls
            // SetFocus), so it does not move focus to the first tab stop.
            result = FALSE;
            return true;
        }
        if (msg != WM_COMMAND) return false;
        if (LOWORD(wParam) == IDOK) value_ = WindowText(GetDlgItem(window, IdOf("InputEdit")));
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) EndDialog(window, LOWORD(wParam));
        return true;
    }

  private:
    void Make(HWND window) {
        constexpr int kWidth = 360, kMargin = 10, kButtonWidth = 80, kButtonHeight = 26;
        SetWindowTextW(window, title_.c_str());
        HWND prompt = MakeControl(window, L"STATIC", prompt_, WS_VISIBLE | SS_NOPREFIX, IdOf("InputPrompt"));
        // The prompt wraps at the client width less the margins, so a long prompt makes the box
        // taller. For example, a 16-pixel prompt gives editTop 32, buttonTop 66 and a client
        // height of 102.
        const int promptHeight = TextExtent(prompt, prompt_, kWidth - 2 * kMargin).cy;
        MoveWindow(prompt, kMargin, kMargin, kWidth - 2 * kMargin, promptHeight, FALSE);
        HWND edit = MakeControl(window, L"EDIT", value_,
                                WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL | (upperCase_ ? ES_UPPERCASE : 0),
                                IdOf("InputEdit"), WS_EX_CLIENTEDGE);
        const int editTop = kMargin + promptHeight + 6;
        MoveWindow(edit, kMargin, editTop, kWidth - 2 * kMargin, 22, FALSE);
        const int buttonTop = editTop + 22 + 12;
        HWND ok = MakeControl(window, L"BUTTON", L"OK", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, IDOK);
        HWND cancel = MakeControl(window, L"BUTTON", L"Cancel", WS_VISIBLE | WS_TABSTOP, IDCANCEL);
        // The two buttons are centred with 6 pixels between them: with a 360-pixel client, OK
        // starts at 97 and Cancel at 183.
        MoveWindow(ok, kWidth / 2 - kButtonWidth - 3, buttonTop, kButtonWidth, kButtonHeight, FALSE);
        MoveWindow(cancel, kWidth / 2 + 3, buttonTop, kButtonWidth, kButtonHeight, FALSE);
        RECT frame{0, 0, kWidth, buttonTop + kButtonHeight + kMargin};
        // The client size is turned into a window size that includes the caption and frame of the
        // styles the dialog was created with.
        AdjustWindowRectEx(&frame, GetWindowLongW(window, GWL_STYLE), FALSE,
                           GetWindowLongW(window, GWL_EXSTYLE));
        SetWindowPos(window, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                     SWP_NOMOVE | SWP_NOZORDER);
        CentreOnOwner(window);
        SetFocus(edit);
        // Selecting all the text lets the first keystroke replace the whole value.
        SendMessageW(edit, EM_SETSEL, 0, -1);
    }

    std::wstring title_, prompt_, value_;
    bool upperCase_;
};

int CALLBACK BrowseCallback(HWND window, UINT msg, LPARAM, LPARAM data) {
    // The browser sends BFFM_INITIALIZED once it is ready. TRUE marks data as a wide path string,
    // not an item list, and the string stays valid because ChooseFolder's start outlives
    // SHBrowseForFolderW.
    if (msg == BFFM_INITIALIZED && data != 0) SendMessageW(window, BFFM_SETSELECTIONW, TRUE, data);
    return 0;
}

}  // namespace

std::wstring CommonDialogFilter(const std::wstring& filter) {
    std::wstring pairs = filter;
    // L"Text (*.txt)|*.txt" becomes "Text (*.txt)\0*.txt\0\0\0", with the final NUL supplied by
    // the string itself. A '|' inside a name cannot be expressed.
    std::replace(pairs.begin(), pairs.end(), L'|', L'\0');
    return pairs + std::wstring(2, L'\0');
}

bool Win32Services::InputQuery(const std::string& title, const std::string& prompt, std::string& value,
                               bool upperCase) {
    std::wstring shown = FromModel(value);
    // The shown text is upper-cased up front because ES_UPPERCASE only affects what is typed, not
    // the text the edit starts with.
    if (upperCase) CharUpperBuffW(shown.data(), static_cast<DWORD>(shown.size()));
    InputBox box(FromCaption(title), FromCaption(prompt), shown, upperCase);
    if (box.RunDialog(Parent, DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU) != IDOK) return false;
    value = ToModel(box.Value());
    return true;
}

bool Win32Services::Question(const std::string& title, const std::string& text) {
    return MessageBoxW(Parent, FromCaption(text).c_str(), FromCaption(title).c_str(),
                       MB_YESNO | MB_ICONQUESTION | BoxFlags()) == IDYES;
}

void Win32Services::Warning(const std::string& title, const std::string& text) {
    MessageBoxW(Parent, FromCaption(text).c_str(), FromCaption(title).c_str(),
                MB_OK | MB_ICONWARNING | BoxFlags());
}

bool Win32Services::ChooseFile(FileChoice& choice, bool save, std::string& path) {
    // The buffer is zero-filled, so the dialog opens with no file name; nMaxFile tells it the
    // buffer's length.
    std::vector<wchar_t> file(32768, L'\0');
    const std::wstring filter = CommonDialogFilter(FromCaption(choice.Filter));
    const std::wstring folder = WindowsPath(FromPath(choice.InitialFolder));
    const std::wstring extension = FromPath(choice.DefaultExtension);
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = Parent;
    dialog.lpstrFilter = filter.c_str();
    // The common dialogs count filters from 1, so a FilterIndex of 0 or below selects the first
    // pair.
    dialog.nFilterIndex = static_cast<DWORD>(std::max(choice.FilterIndex, 1));
    dialog.lpstrFile = file.data();
    dialog.nMaxFile = static_cast<DWORD>(file.size());
    dialog.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
    dialog.lpstrDefExt = extension.empty() ? nullptr : extension.c_str();
    // A save accepts a new name and does not ask about replacing: the options dialog asks.
    dialog.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_PATHMUSTEXIST |
                   (save ? 0 : OFN_FILEMUSTEXIST);
    // On cancel or error, path and FilterIndex are left unchanged.
    if (!(save ? GetSaveFileNameW(&dialog) : GetOpenFileNameW(&dialog))) return false;
    path = ToPath(file.data());
    choice.FilterIndex = static_cast<int>(dialog.nFilterIndex);
    return true;
}

bool Win32Services::OpenFile(FileChoice& choice, std::string& path) {
    return ChooseFile(choice, false, path);
}

bool Win32Services::SaveFile(FileChoice& choice, std::string& path) {
    return ChooseFile(choice, true, path);
}

bool Win32Services::ShowHelp(const std::string& file, const std::string& anchor) {
    const std::wstring url = HelpUrl(file, anchor);
    const auto result = reinterpret_cast<INT_PTR>(
        ShellExecuteW(Parent, L"open", url.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    // ShellExecuteW returns a value of 32 or less when it fails.
    return result > 32;  // the browser was started
}

std::wstring HelpUrl(const std::string& file, const std::string& anchor) {
    std::string url = "file:///";
    for (const char c : file) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\') {
            url += '/';
        } else if (std::isalnum(byte) != 0 || std::strchr("-._~/:", c) != nullptr) {
            url += c;
        } else {
            // Room for '%', two hex digits and the terminating NUL.
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", byte);
            url += escaped;
        }
    }
    if (!anchor.empty()) url += "#" + anchor;
    return FromPath(url);
}

bool ChooseFileToOpen(HWND owner, const std::wstring& filter, const std::string& initial, std::string& path) {
    std::vector<wchar_t> file(32768, L'\0');
    const std::wstring start = WindowsPath(FromPath(initial));
    // The initial path is preset as the file name, cut short so that at least one NUL remains at
    // the end of the buffer.
    std::copy_n(start.begin(), std::min(start.size(), file.size() - 1), file.begin());
    const std::wstring pairs = CommonDialogFilter(filter);
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = owner;
    dialog.lpstrFilter = pairs.c_str();
    dialog.lpstrFile = file.data();
    dialog.nMaxFile = static_cast<DWORD>(file.size());
    dialog.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_FILEMUSTEXIST;
    if (!GetOpenFileNameW(&dialog)) return false;
    path = ToPath(file.data());
    return true;
}

bool ChooseFolder(HWND owner, const std::string& initial, std::string& path) {
    // The folder browser's own style needs COM in this thread; without it, the older style.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    const std::wstring start = WindowsPath(FromPath(initial));
    BROWSEINFOW browse{};
    browse.hwndOwner = owner;
    browse.ulFlags = BIF_RETURNONLYFSDIRS | (SUCCEEDED(com) ? BIF_NEWDIALOGSTYLE : 0);
    browse.lpfn = BrowseCallback;
    browse.lParam = start.empty() ? 0 : reinterpret_cast<LPARAM>(start.c_str());
    PIDLIST_ABSOLUTE chosen = SHBrowseForFolderW(&browse);
    wchar_t folder[MAX_PATH] = L"";
    // Items with no file-system path, such as virtual folders, make SHGetPathFromIDListW fail, so
    // they count as not found. The item list is freed either way.
    const bool found = chosen != nullptr && SHGetPathFromIDListW(chosen, folder);
    if (chosen != nullptr) CoTaskMemFree(chosen);
    if (SUCCEEDED(com)) CoUninitialize();
    if (found) path = ToPath(folder);
    return found;
}

}  // namespace webrill::ui::win32
