// webrill-dialog-shots.exe: draws each page of the options dialog's Windows front end, with the
// settings of an INI file, into PNG files: dialog-general.png, dialog-filter.png, ... in the folder
// given; with a language file, translated, as dialog-LANGUAGE-general.png and so on. Runs where
// windows can be shown (under wine, a virtual display).
#include <windows.h>
// after windows.h, whose types it uses
#include <gdiplus.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "engine/plugin_dm.h"
#include "platform/windows/wide_text.h"
#include "ui/options_dialog.h"
#include "ui/shots_setup.h"
#include "ui/win32/options_window.h"
#include "ui/win32/win32_services.h"

namespace {

// The window as the screen shows it, frame and all, into a PNG file.
bool SaveWindow(HWND window, const std::wstring& file) {
    RECT bounds{};
    GetWindowRect(window, &bounds);
    const int width = bounds.right - bounds.left, height = bounds.bottom - bounds.top;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, screen, bounds.left, bounds.top, SRCCOPY);
    SelectObject(memory, old);
    Gdiplus::GpBitmap* image = nullptr;
    // The PNG encoder's class identifier, as GDI+ names its built-in encoders.
    const CLSID png{0x557cf406, 0x1a04, 0x11d3, {0x9a, 0x73, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
    bool saved = Gdiplus::DllExports::GdipCreateBitmapFromHBITMAP(bitmap, nullptr, &image) == Gdiplus::Ok &&
                 Gdiplus::DllExports::GdipSaveImageToFile(image, file.c_str(), &png, nullptr) == Gdiplus::Ok;
    if (image != nullptr) Gdiplus::DllExports::GdipDisposeImage(image);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return saved;
}

void PumpFor(DWORD milliseconds) {
    for (const ULONGLONG end = GetTickCount64() + milliseconds; GetTickCount64() < end; Sleep(10)) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: webrill-dialog-shots OUTPUT-FOLDER [SETTINGS.ini [LANGUAGE-FILE]]\n");
        return 2;
    }
    ULONG_PTR gdiplus = 0;
    Gdiplus::GdiplusStartupInput startup;
    Gdiplus::GdiplusStartup(&gdiplus, &startup, nullptr);
    TPluginCallRec rec{};
    rec.RecSize = sizeof rec;
    rec.InstanceId = 1;
    webrill::engine::TaPlugin plugin(rec);
    const std::string prefix = webrill::ui::SetUpForShots(plugin, argc, argv, ".dll");
    webrill::ui::win32::Win32Services services;
    webrill::ui::TfrmOption form(plugin, plugin.Properties, plugin.TextResources->MsgRegExpError, services);
    form.Show();
    webrill::ui::win32::OptionsWindow window(form, services);
    const std::filesystem::path folder = std::filesystem::absolute(argv[1]);
    std::filesystem::create_directories(folder);
    int failed = 0;
    window.Show(nullptr, [&](webrill::ui::win32::OptionsWindow& shown) {
        const char* names[] = {"general", "filter", "data-parsing", "data-format", "response"};
        SetWindowPos(shown.Window(), HWND_TOP, 10, 10, 0, 0, SWP_NOSIZE);
        for (int page = 0; page < shown.EntryCount() && page < 5; ++page) {
            shown.ShowEntry(page);
            RedrawWindow(shown.Window(), nullptr, nullptr,
                         RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_FRAME);
            PumpFor(300);  // the window is shown and drawn, and the display has what it was sent
            const std::filesystem::path file = folder / (prefix + names[page] + ".png");
            if (!SaveWindow(shown.Window(), file.wstring())) {
                std::fprintf(stderr, "webrill-dialog-shots: cannot write %s\n", file.string().c_str());
                ++failed;
            } else {
                std::printf("%s\n", file.string().c_str());
            }
        }
        EndDialog(shown.Window(), IDCANCEL);
    });
    Gdiplus::GdiplusShutdown(gdiplus);
    return failed == 0 ? 0 : 1;
}
