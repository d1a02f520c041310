#pragma once

#include <QString>

#include "ui/dialog_services.h"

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
    bool OpenFile(const FileChoice& choice, std::string& path) override;
    bool SaveFile(const FileChoice& choice, std::string& path) override;

  private:
    bool ChooseFile(const FileChoice& choice, bool save, std::string& path);
};

// "Name (*.a)|*.a|All (*.*)|*.*" as Qt writes it: "Name (*.a);;All (*.*)".
QString QtFilter(const std::string& filter);
// Texts of the model are Windows-1252 bytes.
QString FromModel(const std::string& text);
std::string ToModel(const QString& text);

}  // namespace webrill::ui::qt
