/*
 * Implements the dialog services with Qt's standard dialogs, and the text conversions between the
 * model's byte strings and Qt strings. Setting values always go through a fixed Windows-1252
 * codec, the dialog's own texts through the codec chosen by SetCaptionCodePage, and file paths
 * through UTF-8. Each service builds its dialog on Parent, converts every string on the way in and
 * writes the result back to the model only when the dialog is accepted. ChooseFile also turns the
 * model's pipe-separated filter and its 1-based filter index into Qt's name filters and back.
 */
#include "ui/qt/qt_services.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QStringList>
#include <QTextCodec>
#include <QUrl>

namespace webrill::ui::qt {

namespace {

// The codec is looked up once, on the first call, and kept for the life of the process.
QTextCodec* Cp1252() {
    static QTextCodec* codec = QTextCodec::codecForName("windows-1252");
    return codec;
}

// Returned by reference so that SetCaptionCodePage can replace it; until a code page is set,
// captions are read as Windows-1252.
QTextCodec*& CaptionCodec() {
    static QTextCodec* codec = Cp1252();
    return codec;
}

}  // namespace

QString FromModel(const std::string& text) {
    return Cp1252()->toUnicode(text.data(), static_cast<int>(text.size()));
}

std::string ToModel(const QString& text) {
    const QByteArray bytes = Cp1252()->fromUnicode(text);
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

void SetCaptionCodePage(const std::string& codePage) {
    QTextCodec* codec = QTextCodec::codecForName(codePage.c_str());
    // Qt gives no codec for a name it does not know, and the caption codec then falls back to
    // Windows-1252 rather than being left without one.
    CaptionCodec() = codec != nullptr ? codec : Cp1252();
}

QString FromCaption(const std::string& text) {
    return CaptionCodec()->toUnicode(text.data(), static_cast<int>(text.size()));
}

QString FromPath(const std::string& path) {
    return QString::fromUtf8(path.data(), static_cast<int>(path.size()));
}

std::string ToPath(const QString& path) {
    return path.toUtf8().toStdString();
}

// Only the even-numbered parts, the display names, are kept, and Qt reads each one's patterns from
// its parentheses: "Text (*.txt)|*.txt|All (*.*)|*.*" splits into four parts, and parts 0 and 2
// join as "Text (*.txt);;All (*.*)".
QString QtFilter(const std::string& filter) {
    const QStringList parts = FromCaption(filter).split('|');
    QStringList names;
    for (int i = 0; i < parts.size(); i += 2)
        names << parts[i];
    return names.join(";;");
}

bool QtServices::InputQuery(const std::string& title, const std::string& prompt, std::string& value,
                            bool upperCase) {
    QInputDialog box(Parent);
    box.setWindowTitle(FromCaption(title));
    box.setLabelText(FromCaption(prompt));
    box.setTextValue(FromModel(value));
    // The text is made upper case after each user edit, and the cursor is put back because setText
    // moves it to the end.
    if (upperCase) {
        if (auto* edit = box.findChild<QLineEdit*>()) {
            QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& text) {
                const int cursor = edit->cursorPosition();
                edit->setText(text.toUpper());
                edit->setCursorPosition(cursor);
            });
        }
    }
    // A cancelled box leaves value as it was.
    if (box.exec() != QDialog::Accepted) return false;
    value = ToModel(box.textValue());
    return true;
}

bool QtServices::Question(const std::string& title, const std::string& text) {
    return QMessageBox::question(Parent, FromCaption(title), FromCaption(text),
                                 QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void QtServices::Warning(const std::string& title, const std::string& text) {
    QMessageBox::warning(Parent, FromCaption(title), FromCaption(text));
}

bool QtServices::ChooseFile(FileChoice& choice, bool save, std::string& path) {
    QFileDialog box(Parent, QString(), FromPath(choice.InitialFolder), QtFilter(choice.Filter));
    box.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    box.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    box.setOption(QFileDialog::DontConfirmOverwrite);  // the dialog asks, in its own words
    box.setDefaultSuffix(FromPath(choice.DefaultExtension));
    const QStringList filters = QtFilter(choice.Filter).split(";;");
    // FilterIndex counts from 1, as in the model. With two filters, an index of 2 selects
    // filters[1], while 0 or 3 leaves Qt's default filter.
    if (choice.FilterIndex >= 1 && choice.FilterIndex <= filters.size())
        box.selectNameFilter(filters[choice.FilterIndex - 1]);
    if (box.exec() != QDialog::Accepted || box.selectedFiles().isEmpty()) return false;
    path = ToPath(box.selectedFiles().front());
    // The chosen filter is written back as a 1-based index; a filter Qt reports that is not in the
    // list keeps the previous index.
    const int selected = filters.indexOf(box.selectedNameFilter());
    if (selected >= 0) choice.FilterIndex = selected + 1;
    return true;
}

bool QtServices::OpenFile(FileChoice& choice, std::string& path) {
    return ChooseFile(choice, false, path);
}

bool QtServices::SaveFile(FileChoice& choice, std::string& path) {
    return ChooseFile(choice, true, path);
}

bool QtServices::ShowHelp(const std::string& file, const std::string& anchor) {
    QUrl url = QUrl::fromLocalFile(FromPath(file));
    // The anchor becomes the URL's fragment and is read as Latin-1.
    url.setFragment(QString::fromLatin1(anchor.c_str()));
    return QDesktopServices::openUrl(url);
}

}  // namespace webrill::ui::qt
