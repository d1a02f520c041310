#pragma once

// A modal dialog box without a resource: an empty template whose window makes its own controls
// when it starts.
#include <windows.h>

#include <string>

namespace webrill::ui::win32 {

class ModalDialog {
  public:
    virtual ~ModalDialog() = default;
    // Runs the dialog until EndDialog; its result, or -1 when the window could not be made.
    INT_PTR RunDialog(HWND owner, DWORD style);

  protected:
    // The window's messages; return true when handled, with result in the dialog's result slot.
    virtual bool Handle(HWND window, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) = 0;
    // The module the front end lives in: dialogs and controls are made in its name.
    static HINSTANCE Module();

  private:
    static INT_PTR CALLBACK Procedure(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
};

// The font of message boxes, which dialogs use for their controls.
HFONT DialogFont();
// A control of the dialog, with the dialog's font.
HWND MakeControl(HWND parent, const wchar_t* windowClass, const std::wstring& text, DWORD style, int id,
                 DWORD exStyle = 0);
// The size of a text in a window's font; with a width, the height of the text wrapped to it.
SIZE TextExtent(HWND window, const std::wstring& text, int wrapWidth = 0);
// The text a window shows (an edit's contents, a control's caption).
std::wstring WindowText(HWND window);
// Centres the window over its owner (the screen when it has none).
void CentreOnOwner(HWND window);

}  // namespace webrill::ui::win32
