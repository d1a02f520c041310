// webrill-options.dll: the options dialog's Windows front end, loaded by the plug-in when a
// dialog is asked for.
#include <windows.h>
// after windows.h, whose types it uses
#include <commctrl.h>

#include <cstdio>
#include <exception>

#include "ui/front_end.h"
#include "ui/win32/options_window.h"
#include "ui/win32/win32_services.h"

namespace webrill::ui::win32 {
namespace {

class Win32FrontEnd : public IDialogFrontEnd {
  public:
    IDialogServices& Services() override { return services_; }

    ModalResult RunModal(IOptionsDialog& dialog, uintptr_t ownerWindow) override {
        OptionsWindow window(dialog, services_);
        return window.Show(reinterpret_cast<HWND>(ownerWindow));
    }

    bool ReadWindowBounds(uintptr_t window, WindowBounds& bounds) override {
        RECT rect{};
        if (window == 0 || !GetWindowRect(reinterpret_cast<HWND>(window), &rect)) return false;
        bounds = {rect.left, rect.top, rect.right, rect.bottom};
        return true;
    }

  private:
    Win32Services services_;
};

// Where no window can be made (a service without a desktop, wine without a display), the
// plug-in says so instead of waiting on a dialog that never shows.
bool CanShowWindows(char* reason, size_t size) {
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    HWND probe = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    if (probe == nullptr) {
        std::snprintf(reason, size, "no window can be made here (error %lu)", GetLastError());
        return false;
    }
    DestroyWindow(probe);
    return true;
}

}  // namespace
}  // namespace webrill::ui::win32

extern "C" __declspec(dllexport) webrill::ui::IDialogFrontEnd* WebrillCreateDialogFrontEnd(
    char* reason, size_t reasonSize) {
    try {
        if (!webrill::ui::win32::CanShowWindows(reason, reasonSize)) return nullptr;
        return new webrill::ui::win32::Win32FrontEnd;
    } catch (const std::exception& error) {
        std::snprintf(reason, reasonSize, "%s", error.what());
        return nullptr;
    }
}
