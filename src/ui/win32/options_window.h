#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "ui/front_end.h"
#include "ui/win32/filter_grid_view.h"
#include "ui/win32/item_tree_view.h"
#include "ui/win32/modal_dialog.h"

namespace webrill::ui::win32 {

class Win32Services;

// The options dialog drawn from its model with Windows' controls: a side bar (list box), a title
// and the pages, OK and Cancel. Every control carries the identifier of the model's control it
// shows (control_ids.h); edits go into the model at once, clicks become the model's commands,
// and what a command may change is drawn again after it. A control shows what the model holds,
// even a value its choices or bounds do not include.
class OptionsWindow : public ModalDialog {
  public:
    OptionsWindow(IOptionsDialog& dialog, Win32Services& services);
    ~OptionsWindow() override;

    // Shows the dialog modally, owned by owner; whenShown runs once it is up (the page shots).
    ModalResult Show(HWND owner, std::function<void(OptionsWindow&)> whenShown = {});
    HWND Window() const { return window_; }
    // Shows the side-bar entry's page (as a click on the entry does).
    void ShowEntry(int row);
    int EntryCount() const;

    // What the grid and the tree call.
    IOptionsDialog& Dialog() { return dialog_; }
    void Run(const char* command);
    void Refresh();
    void RefreshButtons();
    bool Refreshing() const { return refreshing_; }
    template <class T>
    T& Model(const char* name) {
        return static_cast<T&>(*dialog_.FindControl(name));
    }

  protected:
    bool Handle(HWND window, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

  private:
    // One line of a page: a label, a control, a label before a control, the control that takes
    // the height left, or a line of buttons (some on the left, some on the right).
    struct Row {
        enum class Kind { Label, Control, Pair, Fill, Buttons } Kind;
        std::vector<HWND> Left, Right;
        int Height = 0;
        int Width = 0;          // a control narrower than the page; 0: as wide
        int WindowHeight = 0;   // a drop-down list's window with its list; 0: the line's
        HWND Arrows = nullptr;  // a spin edit's up-down control
        HWND Browse = nullptr;  // a path's browse button, after the edit
        int ResponsePage = -1;  // shown only with that response page
    };

    void Make();
    void MakeGeneralPage();
    void MakeFilterPage();
    void MakeItemPage();
    void MakeFormatPage();
    void MakeResponsePage();
    Row LabelRow(const char* name, bool bold = false);
    HWND Button(const char* name);
    HWND CheckBox(const char* name);
    HWND Edit(const char* name);
    HWND ComboBox(const char* name);
    Row SpinRow(const char* name);
    Row FileRow(const char* name);
    void SetTip(HWND control, std::wstring text);

    bool Command(int id, int code, HWND control);
    void EditChanged(const std::string& name, HWND control);
    void ShowSpinValue(const std::string& name);
    void Browse(const std::string& name);
    void Close(ModalResult result);
    void EndEdits();
    void ShowTreeMenu(LPARAM at);
    bool IsRowShown(const Row& row) const;
    void ShowPageWindows();
    // Places the page shown; with measureOnly, only says how high its lines are.
    int Layout(bool measureOnly = false);
    int PageHeight(size_t page);

    IOptionsDialog& dialog_;
    Win32Services& services_;
    std::function<void(OptionsWindow&)> whenShown_;
    HWND window_ = nullptr;
    HWND sideBar_ = nullptr, title_ = nullptr, tips_ = nullptr;
    HFONT titleFont_ = nullptr, boldFont_ = nullptr;
    std::vector<std::vector<Row>> pages_;
    size_t page_ = 0;
    SIZE leastSize_{};
    std::vector<HWND> outOfRange_;  // spin edits whose stored value is outside their bounds
    FilterGridView grid_;
    ItemTreeView tree_;
    bool refreshing_ = false;
};

// The messages the window posts to itself: work done once the notification that asked returns.
inline constexpr UINT kShownMessage = WM_APP + 1;
inline constexpr UINT kRefreshMessage = WM_APP + 2;
inline constexpr UINT kEditValueMessage = WM_APP + 3;

}  // namespace webrill::ui::win32
