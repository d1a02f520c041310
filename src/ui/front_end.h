#pragma once

// What the dialog's front end module and the plug-in share. The module reaches the model only
// through these virtual functions and the controls' data: nothing else of the plug-in is exported.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ui/controls.h"
#include "ui/dialog_services.h"

namespace webrill::ui {

struct NodeAnchor;

// One entry of the side bar: its group and entry numbers, caption and icon (-1: none).
struct SideBarEntry {
    int Group = 0;
    int Entry = 0;
    std::string Caption;
    int Icon = -1;
};

enum class ModalResult { None, OK, Cancel };

// How the translated dialog is shown. Captions, prompts and messages are bytes of TextCodePage (the
// language file's character set); the values of settings are always Windows-1252.
struct DialogLook {
    std::string TextCodePage = "windows-1252";
    std::string LocaleName;  // e.g. "de_DE"; empty: the front end's own locale
    bool RightToLeft = false;
};

// The dialog as a front end drives it.
class IOptionsDialog {
  public:
    virtual ~IOptionsDialog() = default;
    virtual TControl& FormControl() = 0;
    // The control of that name; its ClassName tells its kind.
    virtual TControl* FindControl(std::string_view name) = 0;
    virtual const std::vector<SideBarEntry>& Entries() const = 0;
    virtual void SelectEntry(int number) = 0;
    // A click on a button or menu item, or a change of a drop-down list, by the control's name.
    virtual void Command(std::string_view name) = 0;
    virtual void SelectNode(TTreeNode* node) = 0;
    virtual void ClickValue(TTreeNode& node) = 0;
    virtual void ChangeValue(TTreeNode& node, const std::string& value) = 0;
    virtual bool NodeValue(const std::string& nodeText, NodeAnchor& anchor) = 0;
    virtual std::string Text(const std::string& dialogTextName) const = 0;
    // The filter grid's choice columns, by position: the choices shown (none for the expression),
    // the position of a cell's choice (-1 when the cell holds some other text) and a choice made.
    virtual std::vector<std::string> FilterChoices(size_t column) const = 0;
    virtual int FilterChoiceIndex(size_t row, size_t column) const = 0;
    virtual void ChooseFilter(size_t row, size_t column, int index) = 0;
    virtual DialogLook Look() const = 0;
    virtual std::string ErrorToShow() const = 0;
};

// A window's place on the screen.
struct WindowBounds {
    int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
};

// A front end: shows the dialog modally and serves its questions.
class IDialogFrontEnd {
  public:
    virtual ~IDialogFrontEnd() = default;
    virtual IDialogServices& Services() = 0;
    // Shows the dialog until OK or Cancel, owned by the host's window (0: none); the dialog has
    // been made with Services().
    virtual ModalResult RunModal(IOptionsDialog& dialog, uintptr_t ownerWindow) = 0;
    // The place of one of the host's windows; false where the front end cannot read it.
    virtual bool ReadWindowBounds(uintptr_t window, WindowBounds& bounds) {
        (void)window, (void)bounds;
        return false;
    }
};

// The front end module's one export: a front end, or null with the reason in reason.
using TCreateDialogFrontEnd = IDialogFrontEnd* (*)(char* reason, size_t reasonSize);
inline constexpr char kCreateDialogFrontEnd[] = "WebrillCreateDialogFrontEnd";

}  // namespace webrill::ui
