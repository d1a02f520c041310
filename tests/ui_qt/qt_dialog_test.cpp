// The Qt front end through the export, on the offscreen platform: widgets are set as a user would
// and OK or Cancel is pressed.
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>

#include "ui_qt/qt_dialog_fixture.h"

namespace webrill {
namespace {

// Values set in the widgets are written to the ini file on OK and taken over by the running
// instance, its config and its filter rules.
TEST_F(QtDialogTest, ValuesSetInTheWidgetsReachTheRunningInstance) {
    const int32_t result = Show([](QWidget& dialog) {
        dialog.findChild<QDoubleSpinBox*>("spMaxSize")->setValue(2048);
        dialog.findChild<QCheckBox*>("chkParseInv")->setChecked(true);
        dialog.findChild<QComboBox*>("comboRespType")->setCurrentIndex(3);
        // Row 1 shows the filter page.
        dialog.findChild<QListWidget*>("SideBar")->setCurrentRow(1);
        dialog.findChild<QPushButton*>("btnAddFilter")->click();
        // Runs after the events the click queued, then looks up the new row's cell boxes, which
        // are named Filters_row_column.
        QTimer::singleShot(0, [&dialog] {
            auto* grid = dialog.findChild<QTableWidget*>("Filters");
            ASSERT_EQ(grid->rowCount(), 1);
            dialog.findChild<QComboBox*>("Filters_0_0")->setCurrentIndex(1);
            dialog.findChild<QComboBox*>("Filters_0_1")->setCurrentIndex(1);
            grid->item(0, 2)->setText("^GET");
            dialog.findChild<QComboBox*>("Filters_0_3")->setCurrentIndex(1);
            // Response type 3 enables the content-type box.
            EXPECT_TRUE(dialog.findChild<QComboBox*>("comboContType")->isEnabled());
            dialog.findChild<QPushButton*>("btnOK")->click();
        });
    });
    EXPECT_EQ(result, WR_DIALOG_ACCEPTED);
    const std::string stored = testing::ReadFile(ini);
    EXPECT_NE(stored.find("Max request size=2048"), std::string::npos) << stored;
    EXPECT_NE(stored.find("Parse invalid requests=True"), std::string::npos) << stored;
    EXPECT_NE(stored.find("Response type=3"), std::string::npos) << stored;
    // In the ini file, booleans are written as True and the row's CRLF as %0D%0A.
    EXPECT_NE(stored.find("Filter=1||1||^GET||1%0D%0A"), std::string::npos) << stored;
    // Plugin looks up the instance the export used, whose config and rules OK updated.
    engine::TaPlugin& plugin = Plugin();
    EXPECT_DOUBLE_EQ(plugin.Config->spMaxSize_Value, 2048);
    EXPECT_EQ(plugin.Config->comboRespType_ItemIndex, 3);
    EXPECT_EQ(plugin.Rules->Filters.size(), 1u);
}

// Cancel writes only the placement: the moved window's Left appears, Max request size does not,
// and the instance keeps its default 65535.
TEST_F(QtDialogTest, CancelKeepsTheSettingsAndStoresThePlacement) {
    const int32_t result = Show([](QWidget& dialog) {
        dialog.findChild<QDoubleSpinBox*>("spMaxSize")->setValue(10);
        dialog.move(40, 50);
        dialog.findChild<QPushButton*>("btnCancel")->click();
    });
    EXPECT_EQ(result, WR_DIALOG_NOT_ACCEPTED);
    const std::string stored = testing::ReadFile(ini);
    EXPECT_EQ(stored.find("Max request size"), std::string::npos) << stored;
    EXPECT_NE(stored.find("Left=40"), std::string::npos) << stored;
    EXPECT_DOUBLE_EQ(Plugin().Config->spMaxSize_Value, 65535);
    // A second Show reads the stored placement back.
    Show([](QWidget& dialog) {  // the next dialog opens where the last one was left
        EXPECT_EQ(dialog.x(), 40);
        dialog.findChild<QPushButton*>("btnCancel")->click();
    });
}

}  // namespace
}  // namespace webrill

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // InitGoogleTest runs first and removes its own flags from argv before the application sees
    // them.
    QApplication application(argc, argv);  // the host's own application: the front end makes none
    return RUN_ALL_TESTS();
}
