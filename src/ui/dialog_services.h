#pragma once

#include <string>

namespace webrill::ui {

// How the dialog asks and tells the user; the front end shows real boxes, tests script them.
class IDialogServices {
  public:
    virtual ~IDialogServices() = default;

    // A one-line input box; false when cancelled. upperCase turns typed letters into capitals.
    virtual bool InputQuery(const std::string& title, const std::string& prompt, std::string& value,
                            bool upperCase) = 0;
    // A question with Yes and No; true for Yes.
    virtual bool Question(const std::string& title, const std::string& text) = 0;
    virtual void Warning(const std::string& title, const std::string& text) = 0;

    struct FileChoice {
        std::string Filter;  // "Name (*.ext)|*.ext|..."
        int FilterIndex = 1;
        std::string DefaultExtension;
        std::string InitialFolder;
        bool MustExist = false;  // the save dialog accepts only a file that exists already
    };
    // The file chosen, or false when cancelled.
    virtual bool OpenFile(const FileChoice& choice, std::string& path) = 0;
    virtual bool SaveFile(const FileChoice& choice, std::string& path) = 0;
};

}  // namespace webrill::ui
