// The Qt dialog as a user meets it: real clicks and keys, what is shown is what is stored, texts in
// their code pages, translations and help.
#include <QAbstractItemView>
#include <QComboBox>
#include <QDesktopServices>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>
#include <QUrl>

#include <fstream>

#include "ui_qt/qt_dialog_fixture.h"

namespace webrill {
namespace {

// Keeps the URLs the dialog asks to open.
class UrlRecorder : public QObject {
    Q_OBJECT
  public:
    // Every URL handed to Open, in order of arrival.
    std::vector<QUrl> Urls;
  public slots:
    // Declared a slot because QDesktopServices calls the handler by the method name given to
    // setUrlHandler.
    void Open(const QUrl& url) { Urls.push_back(url); }
};

// Runs step once the events now queued (the dialog's own later drawing among them) have run.
void Then(std::function<void()> step) {
    // The outer timer runs after the events queued now. The inner one is posted only then, so it
    // also follows whatever those events posted in turn.
    QTimer::singleShot(0, [step] { QTimer::singleShot(0, step); });
}

// Key presses carrying the text, as a keyboard with those characters sends them.
void TypeText(QWidget& widget, const QString& text) {
    for (const QChar c : text) {
        // No key code, only the text, so the widget inserts the character as typed even where no
        // key of the layout produces it.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        // sendEvent delivers at once, so the characters arrive in order before the loop goes on.
        QApplication::sendEvent(&widget, &press);
    }
}

// The dialog as the window with the keyboard focus, so that focus moves as a user's clicks move it.
void Activate(QWidget& dialog) {
    // setActiveWindow asks for activation, and qWaitForWindowActive waits until it has happened,
    // failing the test otherwise.
    QApplication::setActiveWindow(&dialog);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
}

QTableWidget& Grid(QWidget& dialog) {
    // The filter grid, found by its object name.
    return *dialog.findChild<QTableWidget*>("Filters");
}

class QtDialogAsUserTest : public QtDialogTest {
  protected:
    void WriteSettings(const std::string& lines) {
        // Binary mode keeps the given newlines as they are. The lines go under the Common section,
        // replacing any earlier file.
        std::ofstream(ini, std::ios::binary) << "[Common]\n" << lines;
    }
    // The language file for the running instance, as if it stood beside the library.
    void UseLanguageFile(const std::filesystem::path& file) {
        // Points the instance at the file's folder and at a library name with the file's stem, so
        // MakeTranslator finds that language file. Both names are then restored, while the
        // translator just made is used by later dialogs.
        engine::TaPlugin& plugin = Plugin();
        const std::string folder = plugin.ModuleFolder, name = plugin.ModuleFileName;
        plugin.ModuleFolder = file.parent_path().string() + "/";
        plugin.ModuleFileName = file.stem().string() + ".so";
        plugin.MakeTranslator();
        plugin.ModuleFolder = folder;
        plugin.ModuleFileName = name;
    }
};

// A click on a cell box must open its list and keep the box alive even when the click moves the
// current cell, and the choice shown must be the choice stored.
TEST_F(QtDialogAsUserTest, AClickOpensAFilterCellsListAndWhatItShowsIsStored) {
    const int32_t result = Show([](QWidget& dialog) {
        Activate(dialog);
        dialog.findChild<QListWidget*>("SideBar")->setCurrentRow(1);
        QTest::mouseClick(dialog.findChild<QPushButton*>("btnAddFilter"), Qt::LeftButton);
        QTest::mouseClick(dialog.findChild<QPushButton*>("btnAddFilter"), Qt::LeftButton);
        Then([&dialog] {
            Grid(dialog).setCurrentCell(1, 2);  // the click below makes another row and column current
            // QPointer turns null if the box is deleted, which the next step checks.
            QPointer<QComboBox> situation = dialog.findChild<QComboBox*>("Filters_0_0");
            ASSERT_NE(situation, nullptr);
            EXPECT_EQ(situation->currentText(), "Disabled");  // a new row shows its first choices
            QTest::mouseClick(situation, Qt::LeftButton);
            Then([&dialog, situation] {
                ASSERT_FALSE(situation.isNull()) << "the click deleted the list it opened";
                ASSERT_TRUE(situation->view()->isVisible()) << "the list did not open";
                // Down then Return in the open list picks the second choice, Contains.
                QTest::keyClick(situation->view(), Qt::Key_Down);
                QTest::keyClick(situation->view(), Qt::Key_Return);
                EXPECT_EQ(situation->currentText(), "Contains");
                Grid(dialog).item(0, 2)->setText("/favicon.ico");
                QTest::mouseClick(dialog.findChild<QPushButton*>("btnOK"), Qt::LeftButton);
            });
        });
    });
    EXPECT_EQ(result, WR_DIALOG_ACCEPTED);
    // Both rows are stored, the untouched second one with code 0 in each choice and an empty
    // expression, yet only one filter reaches the running rules.
    EXPECT_EQ(Plugin().Config->Filters_Hint, "1||0||/favicon.ico||0\r\n0||0||||0\r\n");
    EXPECT_EQ(Plugin().Rules->Filters.size(), 1u);
}

// Insert adds a row and Delete removes the current one. F4, Alt+Down and Space each open the list
// of the current choice cell.
TEST_F(QtDialogAsUserTest, TheGridsKeysAddRowsRemoveThemAndOpenLists) {
    Show([](QWidget& dialog) {
        Activate(dialog);
        // After activation, the focus starts on Cancel.
        EXPECT_EQ(QApplication::focusWidget(), dialog.findChild<QPushButton*>("btnCancel"));
        dialog.findChild<QListWidget*>("SideBar")->setCurrentRow(1);
        QTableWidget& grid = Grid(dialog);
        grid.setFocus();
        QTest::keyClick(&grid, Qt::Key_Insert);
        QTest::keyClick(&grid, Qt::Key_Insert);
        Then([&dialog, &grid] {
            ASSERT_EQ(grid.rowCount(), 2);
            const struct {
                Qt::Key key;
                Qt::KeyboardModifiers modifiers;
            } opening[] = {{Qt::Key_F4, Qt::NoModifier},
                           {Qt::Key_Down, Qt::AltModifier},
                           {Qt::Key_Space, Qt::NoModifier}};
            for (const auto& keys : opening) {
                // Column 3 of row 0 is a choice cell, so its box Filters_0_3 opens; the popup is
                // closed again before the next key.
                grid.setCurrentCell(0, 3);
                grid.setFocus();
                QTest::keyClick(&grid, keys.key, keys.modifiers);
                auto* action = dialog.findChild<QComboBox*>("Filters_0_3");
                ASSERT_NE(action, nullptr);
                EXPECT_TRUE(action->view()->isVisible()) << keys.key;
                action->hidePopup();
            }
            grid.setCurrentCell(1, 2);
            grid.setFocus();
            // Delete on row 1 removes that row; the count is checked only after the queued events
            // have run.
            QTest::keyClick(&grid, Qt::Key_Delete);
            Then([&dialog, &grid] {
                EXPECT_EQ(grid.rowCount(), 1);
                dialog.findChild<QPushButton*>("btnCancel")->click();
            });
        });
    });
}

// Stored values the widgets cannot offer are shown as they are and written back unchanged when OK
// is pressed.
TEST_F(QtDialogAsUserTest, StoredValuesTheWidgetsDoNotOfferAreShownAndKept) {
    // The value 50 is below the timeout spin box's range. Parser type 9, Money and filter code 7
    // are in no list, and response type 9 has no entry.
    WriteSettings(
        "Request timeout=50\nParser config=A|a|9|Money||||||||%0D%0A\nFilter=7||1||x||0%0D%0A\n"
        "Response type=9\n");
    Show([](QWidget& dialog) {
        auto* timeout = dialog.findChild<QDoubleSpinBox*>("spReqTimeout");
        EXPECT_EQ(timeout->value(), 50);
        // The spin box holds the out-of-range value and says so in its tooltip.
        EXPECT_EQ(timeout->toolTip(), "The stored value is outside the range 100 to 65535.");
        EXPECT_EQ(dialog.findChild<QComboBox*>("Filters_0_0")->currentText(), "7");
        EXPECT_EQ(dialog.findChild<QComboBox*>("comboRespType")->currentText(), "9");
        EXPECT_EQ(dialog.findChild<QComboBox*>("Param_parsertype")->currentText(), "9");
        EXPECT_EQ(dialog.findChild<QComboBox*>("Param_datatype")->currentText(), "Money");
        dialog.findChild<QPushButton*>("btnOK")->click();
    });
    const auto& config = *Plugin().Config;
    EXPECT_EQ(config.spReqTimeout_Value, 50);
    // The twelve-field item line and the filter line come back unchanged, with only the %0D%0A
    // turned into a CRLF.
    EXPECT_EQ(config.Param_Hint, "A|a|9|Money||||||||\r\n");
    EXPECT_EQ(config.Filters_Hint, "7||1||x||0\r\n");
    EXPECT_EQ(config.comboRespType_ItemIndex, 9);
}

// Settings text is read and written in Windows-1252, while file paths keep the file system's
// bytes.
TEST_F(QtDialogAsUserTest, TextsAreWindows1252AndPathsTheFileSystemsBytes) {
    // The percent-escaped bytes are code-page characters, shown as the quotation marks checked
    // below.
    WriteSettings("Date format=%84DD%93\n");
    const std::string path = (temp / "dä" / "日.html").string();
    Show([&path](QWidget& dialog) {
        auto* date = dialog.findChild<QLineEdit*>("FmtDate");
        EXPECT_EQ(date->text(), QString::fromUtf8("„DD“"));
        date->clear();
        // Typed as key text, the euro sign is stored as a single code-page byte, not as UTF-8.
        TypeText(*date, QString::fromUtf8("€ DD"));
        // The path's UTF-8 bytes are stored as they are and shown the same on the next opening.
        dialog.findChild<QLineEdit*>("edtHTMLFile")->setText(QString::fromUtf8(path.c_str()));
        dialog.findChild<QPushButton*>("btnOK")->click();
    });
    const auto& config = *Plugin().Config;
    EXPECT_EQ(config.FmtDate_Text, "\x80 DD");
    EXPECT_EQ(config.edtHTMLFile_Text, path);
    Show([&path](QWidget& dialog) {
        EXPECT_EQ(dialog.findChild<QLineEdit*>("edtHTMLFile")->text(), QString::fromUtf8(path.c_str()));
        dialog.findChild<QPushButton*>("btnCancel")->click();
    });
}

TEST_F(QtDialogAsUserTest, ALanguageFileTranslatesTheDialogInItsCodePageAndDirection) {
    // The German example file also sets the dialog's locale.
    UseLanguageFile(std::filesystem::path(WEBRILL_SOURCE_DIR) / "examples" / "webrill-de.lng");
    Show([](QWidget& dialog) {
        EXPECT_EQ(dialog.findChild<QListWidget*>("SideBar")->item(0)->text(), "Allgemein");
        EXPECT_EQ(dialog.locale().name(), "de_DE");
        dialog.findChild<QListWidget*>("SideBar")->setCurrentRow(1);
        QTest::mouseClick(dialog.findChild<QPushButton*>("btnAddFilter"), Qt::LeftButton);
        Then([&dialog] {
            EXPECT_EQ(Grid(dialog).horizontalHeaderItem(0)->text(), "Bedingung");
            EXPECT_EQ(dialog.findChild<QComboBox*>("Filters_0_0")->itemText(1), QString::fromUtf8("Enthält"));
            EXPECT_EQ(dialog.findChild<QComboBox*>("comboRespType")->itemText(4), "Aus Datei");
            EXPECT_EQ(dialog.findChild<QPushButton*>("btnFilterOpen")->text(), "Aus Datei laden");
            dialog.findChild<QPushButton*>("btnCancel")->click();
        });
    });
    // A language file with a windows-1251 charset line and right-to-left direction; the
    // translation's bytes are in that code page.
    const auto cyrillic = temp / "ru.lng";
    std::ofstream(cyrillic, std::ios::binary)
        << "[Languages]\r\nDefault=RU\r\n//Charset=windows-1251\r\n"
           "//BiDiMode=righttoleft\r\n\r\nEN:>General\r\nRU:>\xCE\xE1\xF9\xE8\xE5\r\n\r\n";
    UseLanguageFile(cyrillic);
    Show([](QWidget& dialog) {
        // The translated caption is decoded from windows-1251, and the dialog is laid out right to
        // left.
        EXPECT_EQ(dialog.findChild<QListWidget*>("SideBar")->item(0)->text(), QString::fromUtf8("Общие"));
        EXPECT_EQ(dialog.layoutDirection(), Qt::RightToLeft);
        dialog.findChild<QPushButton*>("btnCancel")->click();
    });
}

// One click on an item's name link opens its input box, and renaming keeps the tree's scroll
// position.
TEST_F(QtDialogAsUserTest, TreeValuesOpenOnOneClickAndTheTreeKeepsItsPlace) {
    std::string items;
    // Thirty items, enough to make the tree scroll; each line ends in an escaped CRLF as in the
    // ini file.
    for (int i = 0; i < 30; ++i)
        items += "Item " + std::to_string(i) + "|n" + std::to_string(i) + "|2|String||||||||%0D%0A";
    WriteSettings("Parser config=" + items + "\n");
    Show([](QWidget& dialog) {
        dialog.findChild<QListWidget*>("SideBar")->setCurrentRow(2);
        auto* tree = dialog.findChild<QTreeWidget*>("Param");
        // Scrolled to the bottom, so a rebuilt tree that went back to the top would fail the check
        // below.
        tree->verticalScrollBar()->setValue(tree->verticalScrollBar()->maximum());
        const int scrolled = tree->verticalScrollBar()->value();
        ASSERT_GT(scrolled, 0);
        // One click on a name opens its input box.
        const auto names = dialog.findChildren<QLabel*>("Param_name");
        QLabel* name = names.back();
        // Queued before the click because the input box is modal: this timer runs inside the box's
        // event loop and answers it.
        QTimer::singleShot(0, [] {
            auto* input = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(input, nullptr);
            input->setTextValue("RENAMED");
            input->accept();
        });
        // The link is the label's last word.
        QTest::mouseClick(name, Qt::LeftButton, Qt::NoModifier,
                          QPoint(name->sizeHint().width() - 6, name->height() / 2));
        // The scroll position must survive the rename.
        Then([&dialog, tree, scrolled] {
            EXPECT_EQ(tree->verticalScrollBar()->value(), scrolled);
            dialog.findChild<QPushButton*>("btnOK")->click();
        });
    });
    // The last item, Item 29, now carries the name RENAMED.
    EXPECT_NE(Plugin().Config->Param_Hint.find("Item 29|RENAMED|"), std::string::npos)
        << Plugin().Config->Param_Hint;
}

// F1 opens the help file beside the library at the anchor of the page shown, here context-80 for
// side-bar row 1.
TEST_F(QtDialogAsUserTest, F1OpensTheHelpAtThePageShown) {
    UrlRecorder recorder;
    // File URLs go to the recorder's Open slot instead of a browser.
    QDesktopServices::setUrlHandler("file", &recorder, "Open");
    Plugin().ModuleFileName = "webrill.so";  // the help is the library's, built beside this program
    Show([](QWidget& dialog) {
        dialog.findChild<QListWidget*>("SideBar")->setCurrentRow(1);
        QTest::keyClick(&dialog, Qt::Key_F1);
        dialog.findChild<QPushButton*>("btnCancel")->click();
    });
    // Removed once the dialog has closed, so no later test hands URLs to the recorder after it is
    // gone.
    QDesktopServices::unsetUrlHandler("file");
    ASSERT_EQ(recorder.Urls.size(), 1u);
    EXPECT_EQ(recorder.Urls[0].fileName(), "webrill.html");
    EXPECT_EQ(recorder.Urls[0].fragment(), "context-80");
    // The URL names an existing local file.
    EXPECT_TRUE(std::filesystem::exists(recorder.Urls[0].toLocalFile().toStdString()));
}

}  // namespace
}  // namespace webrill

#include "qt_dialog_user_test.moc"
