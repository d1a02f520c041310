#pragma once

#include <windows.h>

#include <string>

namespace webrill::ui::win32 {

class OptionsWindow;

// The filter grid as a list view. A click on a cell, or F2, F4 or Space on the current row, edits
// the cell in place: the choice columns with a drop-down list (opened at once by a click and by F4
// and Space), the expression with an edit. Left and Right choose the column that keys edit;
// Insert and Delete add and remove rows.
class FilterGridView {
  public:
    explicit FilterGridView(OptionsWindow& window) : window_(window) {}
    HWND Make(HWND dialog);
    void Refresh();
    // The expression column takes the width the choice columns leave.
    void FitColumns();
    bool Notify(const NMHDR& header);
    bool Command(int id, int code);
    void EndEdit();
    bool Editing() const;

  private:
    void BeginEdit(int row, int column, bool dropDown);
    void ShowCell(size_t row, size_t column);
    std::wstring CellText(size_t row, size_t column);

    OptionsWindow& window_;
    HWND dialog_ = nullptr, list_ = nullptr, choices_ = nullptr, edit_ = nullptr;
    int editRow_ = -1, editColumn_ = -1, column_ = 0;
};

}  // namespace webrill::ui::win32
