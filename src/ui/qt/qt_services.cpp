#include "ui/qt/qt_services.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QStringList>

namespace webrill::ui::qt {

QString FromModel(const std::string& text) {
    return QString::fromLatin1(text.data(), static_cast<int>(text.size()));
}

std::string ToModel(const QString& text) {
    const QByteArray bytes = text.toLatin1();
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

QString QtFilter(const std::string& filter) {
    const QStringList parts = FromModel(filter).split('|');
    QStringList names;
    for (int i = 0; i < parts.size(); i += 2)
        names << parts[i];
    return names.join(";;");
}

bool QtServices::InputQuery(const std::string& title, const std::string& prompt, std::string& value,
                            bool upperCase) {
    QInputDialog box(Parent);
    box.setWindowTitle(FromModel(title));
    box.setLabelText(FromModel(prompt));
    box.setTextValue(FromModel(value));
    if (upperCase) {
        if (auto* edit = box.findChild<QLineEdit*>()) {
            QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& text) {
                const int cursor = edit->cursorPosition();
                edit->setText(text.toUpper());
                edit->setCursorPosition(cursor);
            });
        }
    }
    if (box.exec() != QDialog::Accepted) return false;
    value = ToModel(box.textValue());
    return true;
}

bool QtServices::Question(const std::string& title, const std::string& text) {
    return QMessageBox::question(Parent, FromModel(title), FromModel(text),
                                 QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void QtServices::Warning(const std::string& title, const std::string& text) {
    QMessageBox::warning(Parent, FromModel(title), FromModel(text));
}

bool QtServices::ChooseFile(const FileChoice& choice, bool save, std::string& path) {
    QFileDialog box(Parent, QString(), FromModel(choice.InitialFolder), QtFilter(choice.Filter));
    box.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    box.setFileMode(save && !choice.MustExist ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    box.setDefaultSuffix(FromModel(choice.DefaultExtension));
    const QStringList filters = QtFilter(choice.Filter).split(";;");
    if (choice.FilterIndex >= 1 && choice.FilterIndex <= filters.size())
        box.selectNameFilter(filters[choice.FilterIndex - 1]);
    if (box.exec() != QDialog::Accepted || box.selectedFiles().isEmpty()) return false;
    path = box.selectedFiles().front().toStdString();
    return true;
}

bool QtServices::OpenFile(const FileChoice& choice, std::string& path) {
    return ChooseFile(choice, false, path);
}

bool QtServices::SaveFile(const FileChoice& choice, std::string& path) {
    return ChooseFile(choice, true, path);
}

}  // namespace webrill::ui::qt
