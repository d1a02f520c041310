/*
 * Shows the model's filter grid ("Filters") as a report list view and edits its cells in place
 * with a drop-down list and an edit, both children of the dialog. Make builds the columns and the
 * two editors, and Refresh inserts every row again from the model and selects CurrentRow. Notify
 * turns the list's selection, click and key notifications into model commands and in-place edits.
 * Command writes each change in an editor into the model as it happens and ends the edit when the
 * editor loses focus. editRow_ and editColumn_ are -1 whenever no cell is being edited, and
 * column_ keeps the column that key presses edit.
 */
#include "ui/win32/filter_grid_view.h"

#include <commctrl.h>

#include <algorithm>

#include "ui/win32/control_ids.h"
#include "ui/win32/modal_dialog.h"
#include "ui/win32/options_window.h"
#include "ui/win32/win32_text.h"

namespace webrill::ui::win32 {

namespace {

// FitColumns stretches column 2 over whatever width the others leave, but never below 80 pixels.
constexpr int kColumns = 4, kExpression = 2, kLeastExpressionWidth = 80;

}  // namespace

HWND FilterGridView::Make(HWND dialog) {
    dialog_ = dialog;
    list_ = MakeControl(dialog, WC_LISTVIEWW, L"",
                        WS_TABSTOP | WS_CLIPSIBLINGS | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS,
                        IdOf("Filters"), WS_EX_CLIENTEDGE);
    SendMessageW(list_, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    const auto& grid = window_.Model<TFilterGrid>("Filters");
    for (int column = 0; column < kColumns; ++column) {
        // A column beyond the model's captions gets an empty header.
        std::wstring caption = static_cast<size_t>(column) < grid.Columns.size()
                                   ? FromCaption(grid.Columns[static_cast<size_t>(column)])
                                   : std::wstring();
        // The choice columns are as wide as their longest choice; the expression takes the rest.
        int width = TextExtent(list_, caption).cx + 20;
        // A caption 50 pixels wide gives 70; a choice 60 pixels wide then raises this to 90.
        for (const std::string& choice : window_.Dialog().FilterChoices(static_cast<size_t>(column)))
            width = std::max<int>(width, TextExtent(list_, FromCaption(choice)).cx + 30);
        LVCOLUMNW header{};
        header.mask = LVCF_TEXT | LVCF_WIDTH;
        header.pszText = caption.data();
        header.cx = width;
        SendMessageW(list_, LVM_INSERTCOLUMNW, static_cast<WPARAM>(column),
                     reinterpret_cast<LPARAM>(&header));
    }
    // The in-place editors are the dialog's own controls, laid over the cell edited.
    choices_ = MakeControl(dialog, L"COMBOBOX", L"", WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST,
                           IdOf("FiltersList"));
    edit_ = MakeControl(dialog, L"EDIT", L"", WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, IdOf("FiltersEdit"));
    return list_;
}

// The three other columns keep their widths. With a client 500 wide and columns of 60, 70 and 80,
// the expression gets 290; a client narrower than the others plus 80 still gives it 80.
void FilterGridView::FitColumns() {
    RECT client{};
    GetClientRect(list_, &client);
    int others = 0;
    for (int column = 0; column < kColumns; ++column) {
        if (column != kExpression)
            others += static_cast<int>(SendMessageW(list_, LVM_GETCOLUMNWIDTH, column, 0));
    }
    SendMessageW(list_, LVM_SETCOLUMNWIDTH, kExpression,
                 std::max(kLeastExpressionWidth, static_cast<int>(client.right) - others));
}

// A choice cell shows the dialog's caption for the choice that FilterChoiceIndex names. A column
// without choices, or an index that is negative or past the choices, shows the stored text as a
// setting value.
std::wstring FilterGridView::CellText(size_t row, size_t column) {
    const std::string& cell = window_.Model<TFilterGrid>("Filters").Rows[row][column];
    const std::vector<std::string> choices = window_.Dialog().FilterChoices(column);
    const int index = window_.Dialog().FilterChoiceIndex(row, column);
    if (choices.empty() || index < 0 || static_cast<size_t>(index) >= choices.size()) return FromModel(cell);
    return FromCaption(choices[static_cast<size_t>(index)]);
}

void FilterGridView::ShowCell(size_t row, size_t column) {
    // The list item points into this string, so it has to live until the message returns.
    std::wstring text = CellText(row, column);
    LVITEMW item{};
    item.iSubItem = static_cast<int>(column);
    item.pszText = text.data();
    SendMessageW(list_, LVM_SETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item));
}

// Each row is inserted with an empty label, and all four of its cells, column 0 included, are then
// written by ShowCell.
void FilterGridView::Refresh() {
    const auto& grid = window_.Model<TFilterGrid>("Filters");
    SendMessageW(list_, LVM_DELETEALLITEMS, 0, 0);
    for (size_t row = 0; row < grid.Rows.size(); ++row) {
        LVITEMW item{};
        item.mask = LVIF_TEXT;
        item.iItem = static_cast<int>(row);
        item.pszText = const_cast<wchar_t*>(L"");
        SendMessageW(list_, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
        for (size_t column = 0; column < kColumns; ++column)
            ShowCell(row, column);
    }
    // A negative or out-of-range CurrentRow leaves no row selected. Notify skips the selection
    // change this causes only while window_.Refreshing() is true; otherwise it is handled as a
    // click by the user.
    if (grid.CurrentRow >= 0 && static_cast<size_t>(grid.CurrentRow) < grid.Rows.size()) {
        LVITEMW state{};
        state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
        state.state = LVIS_SELECTED | LVIS_FOCUSED;
        SendMessageW(list_, LVM_SETITEMSTATE, static_cast<WPARAM>(grid.CurrentRow),
                     reinterpret_cast<LPARAM>(&state));
        SendMessageW(list_, LVM_ENSUREVISIBLE, static_cast<WPARAM>(grid.CurrentRow), FALSE);
    }
}

bool FilterGridView::Notify(const NMHDR& header) {
    if (header.hwndFrom != list_) return false;
    auto& grid = window_.Model<TFilterGrid>("Filters");
    if (header.code == LVN_ITEMCHANGED) {
        const auto& change = reinterpret_cast<const NMLISTVIEW&>(header);
        // Only a row that becomes selected counts. The notification also arrives for deselection
        // and for other state bits such as focus, and those would run the Filters command again or
        // for the row being left.
        if (window_.Refreshing() || (change.uNewState & LVIS_SELECTED) == 0 ||
            (change.uOldState & LVIS_SELECTED) != 0)
            return true;
        // CurrentRow is set before the Filters command so that the command sees the new row; the
        // buttons are drawn again afterwards because the command may change them.
        grid.CurrentRow = change.iItem;
        window_.Dialog().Command("Filters");
        window_.RefreshButtons();
    } else if (header.code == NM_CLICK || header.code == NM_DBLCLK) {
        LVHITTESTINFO hit{};
        // LVM_SUBITEMHITTEST finds the row and column under the click point, which arrives in list
        // coordinates. A click outside every cell opens nothing, and a click on a cell also
        // becomes the column that keys edit.
        hit.pt = reinterpret_cast<const NMITEMACTIVATE&>(header).ptAction;
        SendMessageW(list_, LVM_SUBITEMHITTEST, 0, reinterpret_cast<LPARAM>(&hit));
        if (hit.iItem < 0 || hit.iSubItem < 0) return true;
        column_ = hit.iSubItem;
        BeginEdit(hit.iItem, hit.iSubItem, true);
    } else if (header.code == LVN_KEYDOWN) {
        const WORD key = reinterpret_cast<const NMLVKEYDOWN&>(header).wVKey;
        if (key == VK_INSERT) window_.Run("btnAddFilter");
        // Delete runs only while the model's btnDelFilter is enabled, as its button would; Insert
        // runs without a check.
        if (key == VK_DELETE && window_.Model<TControl>("btnDelFilter").Enabled) window_.Run("btnDelFilter");
        // column_ stays within 0 to 3.
        if (key == VK_LEFT) column_ = std::max(column_ - 1, 0);
        if (key == VK_RIGHT) column_ = std::min(column_ + 1, kColumns - 1);
        // F2 opens the cell without dropping its list, while F4 and Space drop it at once.
        // BeginEdit does nothing when CurrentRow is -1.
        if (key == VK_F2 || key == VK_F4 || key == VK_SPACE)
            BeginEdit(grid.CurrentRow, column_, key != VK_F2);
    }
    return true;
}

void FilterGridView::BeginEdit(int row, int column, bool dropDown) {
    // Any open editor is closed first, so only one is shown at a time.
    EndEdit();
    const auto& grid = window_.Model<TFilterGrid>("Filters");
    if (row < 0 || static_cast<size_t>(row) >= grid.Rows.size() || column < 0 || column >= kColumns) return;
    RECT cell{};
    // LVM_GETSUBITEMRECT takes the column in top and the kind of rectangle in left.
    cell.top = column;
    cell.left = LVIR_BOUNDS;
    SendMessageW(list_, LVM_GETSUBITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&cell));
    // For column 0, LVIR_BOUNDS gives the whole row, so its right edge is cut back to the first
    // column's width.
    if (column == 0) cell.right = cell.left + static_cast<int>(SendMessageW(list_, LVM_GETCOLUMNWIDTH, 0, 0));
    // The editors are the dialog's children, so the cell's two corners are converted from list to
    // dialog coordinates.
    MapWindowPoints(list_, dialog_, reinterpret_cast<POINT*>(&cell), 2);
    const auto r = static_cast<size_t>(row), c = static_cast<size_t>(column);
    const std::vector<std::string> choices = window_.Dialog().FilterChoices(c);
    HWND editor = choices.empty() ? edit_ : choices_;
    if (choices.empty()) {
        // The EN_CHANGE this sends reaches Command while editRow_ is still -1, so the starting
        // text is not written back.
        SetWindowTextW(edit_, FromModel(grid.Rows[r][c]).c_str());
        // All text is selected, so typing replaces it.
        SendMessageW(edit_, EM_SETSEL, 0, -1);
        SetWindowPos(edit_, HWND_TOP, cell.left, cell.top, cell.right - cell.left, cell.bottom - cell.top,
                     SWP_SHOWWINDOW);
    } else {
        SendMessageW(choices_, CB_RESETCONTENT, 0, 0);
        for (const std::string& choice : choices)
            SendMessageW(choices_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(FromCaption(choice).c_str()));
        // A negative index means the cell's text is none of the choices.
        int index = window_.Dialog().FilterChoiceIndex(r, c);
        if (index < 0)  // a cell holding some other text shows it, after the choices
            index = static_cast<int>(
                SendMessageW(choices_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(CellText(r, c).c_str())));
        SendMessageW(choices_, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
        // For a drop-down list, the height given is its height when open.
        SetWindowPos(choices_, HWND_TOP, cell.left, cell.top - 2, cell.right - cell.left, 200,
                     SWP_SHOWWINDOW);
    }
    editRow_ = row;
    editColumn_ = column;
    SetFocus(editor);
    // The list opens only for a click, F4 or Space; F2 just gives it focus.
    if (editor == choices_ && dropDown) SendMessageW(choices_, CB_SHOWDROPDOWN, TRUE, 0);
}

bool FilterGridView::Command(int id, int code) {
    // Both editors' notifications are taken as handled, even when no edit is open.
    if (id != IdOf("FiltersList") && id != IdOf("FiltersEdit")) return false;
    if (editRow_ < 0) return true;
    const auto r = static_cast<size_t>(editRow_), c = static_cast<size_t>(editColumn_);
    if (code == CBN_SELCHANGE) {
        const int index = static_cast<int>(SendMessageW(choices_, CB_GETCURSEL, 0, 0));
        // Only an entry among the choices changes the model. The extra entry that shows a cell's
        // other text lies past them, so choosing it leaves the cell as it was.
        if (index >= 0 && static_cast<size_t>(index) < window_.Dialog().FilterChoices(c).size()) {
            window_.Dialog().ChooseFilter(r, c, index);
            ShowCell(r, c);
        }
    } else if (code == EN_CHANGE) {
        // Every keystroke is stored at once as Windows-1252 bytes, and the cell is drawn again
        // from the model.
        window_.Model<TFilterGrid>("Filters").Rows[r][c] = ToModel(WindowText(edit_));
        ShowCell(r, c);
    } else if (code == CBN_KILLFOCUS || code == EN_KILLFOCUS) {
        // Losing focus only hides the editor, since the model already holds every change.
        EndEdit();
    }
    return true;
}

void FilterGridView::EndEdit() {
    if (editRow_ < 0) return;
    // The edit state is cleared before the editors are hidden, so any notification that reaches
    // Command meanwhile stops at its editRow_ check.
    editRow_ = editColumn_ = -1;
    ShowWindow(choices_, SW_HIDE);
    ShowWindow(edit_, SW_HIDE);
}

bool FilterGridView::Editing() const {
    return editRow_ >= 0;
}

}  // namespace webrill::ui::win32
