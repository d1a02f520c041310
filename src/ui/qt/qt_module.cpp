// webrill-options.so: the options dialog's Qt front end, loaded by the plug-in when a dialog is
// asked for.
#include <QApplication>

#include <cstdio>
#include <cstdlib>

#include "ui/front_end.h"
#include "ui/qt/options_window.h"
#include "ui/qt/qt_services.h"

namespace webrill::ui::qt {
namespace {

class QtFrontEnd : public IDialogFrontEnd {
  public:
    IDialogServices& Services() override { return services_; }

    ModalResult RunModal(IOptionsDialog& dialog, uintptr_t) override {
        OptionsWindow window(dialog);
        services_.Parent = &window;
        if (!dialog.ErrorToShow().empty())
            services_.Warning(dialog.Text("MsgAttention"), dialog.ErrorToShow());
        const int result = window.exec();
        services_.Parent = nullptr;
        return result == QDialog::Accepted ? ModalResult::OK : ModalResult::Cancel;
    }

  private:
    QtServices services_;
};

// Qt ends the whole process when it starts without a display: make an application only when the
// host has none and there is somewhere to show it.
bool EnsureApplication(char* reason, size_t size) {
    if (QApplication::instance() != nullptr) return true;
    if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr &&
        std::getenv("QT_QPA_PLATFORM") == nullptr) {
        std::snprintf(reason, size, "no display (set DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM)");
        return false;
    }
    static int argc = 1;
    static char name[] = "webrill-options";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);  // lives as long as the process: Qt cannot start twice
    return true;
}

}  // namespace
}  // namespace webrill::ui::qt

extern "C" __attribute__((visibility("default"))) webrill::ui::IDialogFrontEnd* WebrillCreateDialogFrontEnd(
    char* reason, size_t reasonSize) {
    try {
        if (!webrill::ui::qt::EnsureApplication(reason, reasonSize)) return nullptr;
        return new webrill::ui::qt::QtFrontEnd;
    } catch (const std::exception& error) {
        std::snprintf(reason, reasonSize, "%s", error.what());
        return nullptr;
    }
}
