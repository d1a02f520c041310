#pragma once

#include <windows.h>
// after windows.h, whose types it uses
#include <commctrl.h>

#include <string>
#include <vector>

#include "ui/controls.h"

namespace webrill::ui::win32 {

class OptionsWindow;

// The item tree as a tree view. A click on a value (or F2 or Space on it) edits it: choices with
// an in-place drop-down list, numbers with an in-place spin edit, other values through the input
// box. The context menu holds the item commands.
class ItemTreeView {
  public:
    explicit ItemTreeView(OptionsWindow& window) : window_(window) {}
    HWND Make(HWND dialog);
    void Refresh();
    bool Notify(const NMHDR& header);
    bool Command(int id, int code);
    void EditValue(HTREEITEM item);
    void EndEdit();
    bool Editing() const;

  private:
    void AddNode(HTREEITEM parent, TTreeNode& node);
    std::wstring NodeText(TTreeNode& node, std::wstring* label = nullptr);
    RECT ValueRect(HTREEITEM item, const std::wstring& label, int width);

    OptionsWindow& window_;
    HWND dialog_ = nullptr, tree_ = nullptr, list_ = nullptr, spin_ = nullptr, arrows_ = nullptr;
    TTreeNode* editNode_ = nullptr;
    HTREEITEM editItem_ = nullptr;
    std::vector<std::string> choices_;  // the list's choices, the model's own bytes by position
};

}  // namespace webrill::ui::win32
