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
        std::string InitialFolder;  // a file system path
    };
    // The file chosen (a file system path), or false when cancelled; FilterIndex becomes the
    // filter the user left selected. A save dialog accepts new names and does not ask about
    // replacing: the dialog asks.
    virtual bool OpenFile(FileChoice& choice, std::string& path) = 0;
    virtual bool SaveFile(FileChoice& choice, std::string& path) = 0;
    // Opens the HTML help file at the anchor in the user's browser; false when nothing could.
    virtual bool ShowHelp(const std::string& file, const std::string& anchor) = 0;
};

}  // namespace webrill::ui
