// webrill-dialog-shots: draws each page of the options dialog, with the settings of an INI file,
// into PNG files: dialog-general.png, dialog-filter.png, ... in the folder given; with a language
// file, translated, as dialog-LANGUAGE-general.png and so on.
#include <QApplication>
#include <QDir>
#include <QPixmap>

#include <cstdio>
#include <string>

#include "engine/plugin_dm.h"
#include "ui/options_dialog.h"
#include "ui/qt/options_window.h"
#include "ui/qt/qt_services.h"
#include "ui/shots_setup.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: webrill-dialog-shots OUTPUT-FOLDER [SETTINGS.ini [LANGUAGE-FILE]]\n");
        return 2;
    }
    QApplication application(argc, argv);
    TPluginCallRec rec{};
    rec.RecSize = sizeof rec;
    rec.InstanceId = 1;
    webrill::engine::TaPlugin plugin(rec);
    const std::string prefix = webrill::ui::SetUpForShots(plugin, argc, argv, ".so");
    webrill::ui::qt::QtServices services;
    webrill::ui::TfrmOption form(plugin, plugin.Properties, plugin.TextResources->MsgRegExpError, services);
    form.Show();
    webrill::ui::qt::OptionsWindow window(form);
    window.show();
    const char* names[] = {"general", "filter", "data-parsing", "data-format", "response"};
    const QDir folder(argv[1]);
    QDir().mkpath(folder.path());
    for (int page = 0; page < window.EntryCount() && page < 5; ++page) {
        window.ShowEntry(page);
        QApplication::processEvents();
        const QString file = folder.filePath(QString::fromStdString(prefix) + names[page] + ".png");
        if (!window.grab().save(file)) {
            std::fprintf(stderr, "webrill-dialog-shots: cannot write %s\n", file.toLocal8Bit().constData());
            return 1;
        }
        std::printf("%s\n", file.toLocal8Bit().constData());
    }
    return 0;
}
