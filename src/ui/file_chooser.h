#pragma once

#include <functional>
#include <optional>
#include <string>

#include "ui/controls.h"
#include "ui/dialog_services.h"

namespace webrill::ui {

// The dialog's open and save dialogs. Each opens in the folder of the last file chosen in it (else
// the module folder) with the filter last used (else the caller's), remembers the user's choice in
// its component (stored with the settings), and a save asks before it replaces a file.
class FileChooser {
  public:
    struct Parts {
        TFileDialog& OpenDialog;
        TFileDialog& SaveDialog;
        IDialogServices& Services;
        std::function<std::string(const std::string& name)> Text;  // the dialog texts
        std::string ModuleFolder;
    };
    explicit FileChooser(Parts parts) : p_(std::move(parts)) {}

    // The file to read; nothing when cancelled.
    std::optional<std::string> Open(int32_t filterIndex, const std::string& extension);
    // The file to write; nothing when cancelled or when the user keeps the file that is there.
    std::optional<std::string> Save(int32_t filterIndex, const std::string& extension);

  private:
    std::optional<std::string> Choose(TFileDialog& dialog, bool save, int32_t filterIndex,
                                      const std::string& extension);
    Parts p_;
};

// A file system path as the dialog's texts show it (Windows-1252).
std::string PathForMessage(const std::string& path);

}  // namespace webrill::ui
