/*
 * Runs a modal dialog from an in-memory template and hands its messages to the virtual Handle of
 * the ModalDialog object passed at creation. It also supplies helpers for dialogs that build their
 * own controls: the shared message font, control creation, text measurement, reading a window's
 * text and centring over the owner. Procedure stores the object pointer when WM_INITDIALOG
 * arrives, so messages sent before that get default handling.
 */
#include "ui/win32/modal_dialog.h"

#include <array>
#include <cstring>

namespace webrill::ui::win32 {

INT_PTR ModalDialog::RunDialog(HWND owner, DWORD style) {
    // A DLGTEMPLATE with no controls, no menu, the standard class and no title; its size is set
    // by the window itself.
    alignas(DWORD) std::array<WORD, 16> buffer{};
    // cdit stays zero, so no item templates follow; the zeroed words after the copied header close
    // the template.
    DLGTEMPLATE dialog{};
    dialog.style = style;
    std::memcpy(buffer.data(), &dialog, sizeof dialog);
    // The object pointer travels as the lParam of WM_INITDIALOG, where Procedure stores it.
    return DialogBoxIndirectParamW(Module(), reinterpret_cast<DLGTEMPLATE*>(buffer.data()), owner, Procedure,
                                   reinterpret_cast<LPARAM>(this));
}

HINSTANCE ModalDialog::Module() {
    HMODULE module = nullptr;
    // Passing the address of Procedure yields the module that holds this code, not the process's
    // executable; the reference count is left unchanged, so nothing has to be freed.
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&ModalDialog::Procedure), &module);
    return module;
}

INT_PTR CALLBACK ModalDialog::Procedure(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Messages that arrive before WM_INITDIALOG read a zero DWLP_USER and return FALSE, leaving
    // them to the default handling.
    if (msg == WM_INITDIALOG) SetWindowLongPtrW(window, DWLP_USER, lParam);
    auto* self = reinterpret_cast<ModalDialog*>(GetWindowLongPtrW(window, DWLP_USER));
    if (self == nullptr) return FALSE;
    LRESULT result = 0;
    if (!self->Handle(window, msg, wParam, lParam, result)) return FALSE;
    // WM_INITDIALOG answers with its own value (FALSE: the focus has been set); other messages
    // leave theirs in the result slot.
    if (msg == WM_INITDIALOG) return result;
    // A dialog procedure returns a message's own result through DWLP_MSGRESULT and reports TRUE.
    SetWindowLongPtrW(window, DWLP_MSGRESULT, result);
    return TRUE;
}

HFONT DialogFont() {
    // The font is made once, on first use, and is shared by every control for the life of the
    // process; it is never deleted.
    static HFONT font = [] {
        NONCLIENTMETRICSW metrics{};
        metrics.cbSize = sizeof metrics;
        SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
        return CreateFontIndirectW(&metrics.lfMessageFont);
    }();
    return font;
}

HWND MakeControl(HWND parent, const wchar_t* windowClass, const std::wstring& text, DWORD style, int id,
                 DWORD exStyle) {
    HWND control =
        CreateWindowExW(exStyle, windowClass, text.c_str(), WS_CHILD | style, 0, 0, 10, 10, parent,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                        reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(parent, GWLP_HINSTANCE)), nullptr);
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(DialogFont()), FALSE);
    return control;
}

SIZE TextExtent(HWND window, const std::wstring& text, int wrapWidth) {
    HDC dc = GetDC(window);
    auto* font = reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0));
    HGDIOBJ old = SelectObject(dc, font != nullptr ? font : DialogFont());
    // With no wrap width, 10000 serves as an unbounded right edge for the single-line measurement.
    RECT rect{0, 0, wrapWidth > 0 ? wrapWidth : 10000, 0};
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &rect,
              DT_CALCRECT | DT_NOPREFIX | (wrapWidth > 0 ? DT_WORDBREAK : DT_SINGLELINE));
    SelectObject(dc, old);
    ReleaseDC(window, dc);
    return {rect.right - rect.left, rect.bottom - rect.top};
}

std::wstring WindowText(HWND window) {
    // The extra character holds the terminator; the string is then cut to the count actually
    // copied.
    std::wstring text(static_cast<size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

void CentreOnOwner(HWND window) {
    RECT area{}, own{};
    HWND owner = GetWindow(window, GW_OWNER);
    if (owner == nullptr || !GetWindowRect(owner, &area)) SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    GetWindowRect(window, &own);
    const int width = own.right - own.left, height = own.bottom - own.top;
    // For example, an owner spanning x 100 to 500 and a window 200 wide gives a left edge of 100 +
    // (400 - 200) / 2 = 200.
    SetWindowPos(window, nullptr, area.left + (area.right - area.left - width) / 2,
                 area.top + (area.bottom - area.top - height) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

}  // namespace webrill::ui::win32
