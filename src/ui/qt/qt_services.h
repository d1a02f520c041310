#pragma once

#include <QString>

#include "ui/dialog_services.h"

class QTextCodec;
class QWidget;

namespace webrill::ui::qt {

// The services with Qt's standard dialogs, parented to the dialog window while it is open.
class QtServices : public IDialogServices {
  public:
    QWidget* Parent = nullptr;

    bool InputQuery(const std::string& title, const std::string& prompt, std::string& value,
                    bool upperCase) override;
    bool Question(const std::string& title, const std::string& text) override;
    void Warning(const std::string& title, const std::string& text) override;
    bool OpenFile(FileChoice& choice, std::string& path) override;
    bool SaveFile(FileChoice& choice, std::string& path) override;
    bool ShowHelp(const std::string& file, const std::string& anchor) override;

  private:
    bool ChooseFile(FileChoice& choice, bool save, std::string& path);
};

// "Name (*.a)|*.a|All (*.*)|*.*" as Qt writes it: "Name (*.a);;All (*.*)".
QString QtFilter(const std::string& filter);
// The values of settings are Windows-1252 bytes; characters beyond it are stored as "?".
QString FromModel(const std::string& text);
std::string ToModel(const QString& text);
// The dialog's own texts (captions, prompts, messages) are bytes of the language file's code page.
void SetCaptionCodePage(const std::string& codePage);
QString FromCaption(const std::string& text);
// File system paths are UTF-8 bytes.
QString FromPath(const std::string& path);
std::string ToPath(const QString& path);

}  // namespace webrill::ui::qt
