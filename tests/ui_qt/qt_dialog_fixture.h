#pragma once

// The Qt front end through the export, on the offscreen platform: widgets are set as a user would
// and OK or Cancel is pressed.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <memory>

#include "engine/plugin_dm.h"
#include "module/instance_registry.h"
#include "support/temp_folder.h"
#include "support/test_host.h"

namespace webrill {

class QtDialogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::RegisterPluginClass();
        testing::CallRecord load(1);
        load.Text("INI-FILE", ini.string());
        ASSERT_EQ(testing::RunCommand(load, "LOAD"), 0);
    }
    void TearDown() override { module::Registry()->DestroyAll(); }

    // Opens the dialog through the export; script runs once the dialog is up.
    int32_t Show(std::function<void(QWidget& dialog)> script) {
        QTimer::singleShot(0, [script] {
            QWidget* dialog = QApplication::activeModalWidget();
            ASSERT_NE(dialog, nullptr);
            script(*dialog);
            if (::testing::Test::HasFatalFailure()) dialog->close();  // OK or Cancel was never pressed
        });
        // A script that fails later (in a timer of its own) leaves the dialog open: the watchdog
        // closes every modal window still open after five seconds, and the test fails.
        QTimer watchdog;
        QObject::connect(&watchdog, &QTimer::timeout, [] {
            if (QWidget* open = QApplication::activeModalWidget()) {
                ADD_FAILURE() << "a modal window was still open: " << open->objectName().toStdString();
                open->close();
            }
        });
        watchdog.start(5000);
        testing::CallRecord call(1);
        call.Text("INI-FILE", ini.string());
        ShowOptionsDialog(call.Ptr());
        return static_cast<int32_t>(call->ResultValue);
    }
    engine::TaPlugin& Plugin() {
        testing::CallRecord call(1);
        instance = module::Registry()->Lookup(call.Rec());
        return dynamic_cast<engine::TaPlugin&>(*instance);
    }

    testing::TempFolder temp;
    std::filesystem::path ini = temp / "webrill.ini";
    std::shared_ptr<module::TzunPlugin> instance;
};

}  // namespace webrill
