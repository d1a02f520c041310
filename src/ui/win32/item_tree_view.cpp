/*
 * Shows the model's item tree ("Param") in a tree view and edits attribute values in place. Each
 * tree item's lParam points at its TTreeNode, so notifications reach the model node directly.
 * Refresh rebuilds the whole tree from the model and keeps its scroll position, expansion and
 * selection. A click on an item's label, or F2 or Space, posts kEditValueMessage to the dialog.
 * EditValue chooses the editor by the anchor's class: none goes through the dialog's ClickValue,
 * "LIST" gets a drop-down of the choices in Props, and any other class a number edit with arrows.
 * Command stores chosen and valid numbers in the model, and losing focus hides the editor.
 */
#include "ui/win32/item_tree_view.h"

#include <algorithm>
#include <cstring>
#include <cwchar>

#include "ui/item_editor.h"
#include "ui/win32/control_ids.h"
#include "ui/win32/modal_dialog.h"
#include "ui/win32/options_window.h"
#include "ui/win32/win32_text.h"

namespace webrill::ui::win32 {

namespace {

// Command accepts numbers from 0 to 65535, and the number edit is 80 pixels wide.
constexpr int kSpinMaximum = 65535, kSpinWidth = 80;

// Every "<...>" run is removed, so "a<b>c</b>" becomes "ac"; an unclosed "<" stays along with
// everything after it. The search resumes at the same position because the erase moves the
// following text there.
std::wstring WithoutTags(std::wstring text) {
    for (size_t open = text.find(L'<'); open != std::wstring::npos; open = text.find(L'<', open)) {
        const size_t close = text.find(L'>', open);
        if (close == std::wstring::npos) break;
        text.erase(open, close - open + 1);
    }
    return text;
}

// The node pointer is the lParam stored by Refresh or AddNode; a null item, or an item the tree
// cannot return, gives null.
TTreeNode* NodeOf(HWND tree, HTREEITEM item) {
    TVITEMW data{};
    data.mask = TVIF_PARAM;
    data.hItem = item;
    if (item == nullptr || !SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&data)))
        return nullptr;
    return reinterpret_cast<TTreeNode*>(data.lParam);
}

// Splits on '|' and drops empty parts, so "A||B|" gives "A" and "B", and an empty string gives no
// choices.
std::vector<std::string> Choices(const std::string& props) {
    std::vector<std::string> choices;
    for (size_t start = 0; start < props.size();) {
        // When no bar is left, find's npos is cut to the end of the string.
        const size_t bar = std::min(props.find('|', start), props.size());
        if (bar > start) choices.push_back(props.substr(start, bar - start));
        start = bar + 1;
    }
    return choices;
}

}  // namespace

HWND ItemTreeView::Make(HWND dialog) {
    dialog_ = dialog;
    tree_ = MakeControl(
        dialog, WC_TREEVIEWW, L"",
        WS_TABSTOP | WS_CLIPSIBLINGS | TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT | TVS_SHOWSELALWAYS,
        IdOf("Param"), WS_EX_CLIENTEDGE);
    list_ =
        MakeControl(dialog, L"COMBOBOX", L"", WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, IdOf("ParamList"));
    spin_ = MakeControl(dialog, L"EDIT", L"", WS_TABSTOP | WS_BORDER | ES_NUMBER, IdOf("ParamSpin"));
    // The arrows have no control identifier and start hidden; EditValue attaches them to the
    // number edit. UDS_SETBUDDYINT writes their position into the edit as text, which reaches
    // Command as EN_CHANGE.
    arrows_ = CreateWindowExW(
        0, UPDOWN_CLASSW, nullptr,
        WS_CHILD | UDS_ALIGNRIGHT | UDS_ARROWKEYS | UDS_NOTHOUSANDS | UDS_SETBUDDYINT, 0, 0, 0, 0, dialog,
        nullptr, reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(dialog, GWLP_HINSTANCE)), nullptr);
    return tree_;
}

// An item's caption is the user's text; an attribute's label is the dialog's and its value the user's.
std::wstring ItemTreeView::NodeText(TTreeNode& node, std::wstring* label) {
    // A node that is not an attribute shows its own text as a setting value and leaves label
    // unset. An attribute's label is its text up to " : " in the caption code page, or the whole
    // text when there is none, followed by the value from its anchor.
    NodeAnchor anchor;
    if (!window_.Dialog().NodeValue(node.Text, anchor)) return WithoutTags(FromModel(node.Text));
    const std::wstring shown = WithoutTags(FromCaption(node.Text.substr(0, node.Text.find(" : ")))) + L" : ";
    if (label != nullptr) *label = shown;
    return shown + FromModel(anchor.Value);
}

void ItemTreeView::Refresh() {
    const int scrolled = GetScrollPos(tree_, SB_VERT);  // drawn again where the user was
    // Drawing is held off while the items are inserted, then turned on again and the tree drawn
    // once.
    SendMessageW(tree_, WM_SETREDRAW, FALSE, 0);
    // Removing every item also drops every stored node pointer, so the tree never keeps a pointer
    // from an earlier model tree.
    SendMessageW(tree_, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
    auto& model = window_.Model<TItemTree>("Param");
    if (model.Root) {
        // The root is shown as the dialog's text and in bold, not through NodeText.
        std::wstring text = WithoutTags(FromCaption(model.Root->Text));
        TVINSERTSTRUCTW insert{};
        insert.hParent = TVI_ROOT;
        insert.hInsertAfter = TVI_LAST;
        insert.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_STATE;
        insert.item.pszText = text.data();
        insert.item.lParam = reinterpret_cast<LPARAM>(model.Root.get());
        insert.item.state = insert.item.stateMask = TVIS_BOLD;
        auto* root = reinterpret_cast<HTREEITEM>(
            SendMessageW(tree_, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
        for (auto& item : model.Root->Children)
            AddNode(root, *item);
        // The root is always expanded; every other node follows its Expanded flag.
        SendMessageW(tree_, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(root));
        if (model.Selected == model.Root.get())
            SendMessageW(tree_, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(root));
    }
    // The old scroll position is restored only after all items are inserted, so expanding and
    // selecting cannot move it.
    SendMessageW(tree_, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, scrolled), 0);
    SendMessageW(tree_, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(tree_, nullptr, TRUE);
}

void ItemTreeView::AddNode(HTREEITEM parent, TTreeNode& node) {
    // Children are added before the node is expanded, since a node without children cannot be
    // expanded.
    std::wstring text = NodeText(node);
    TVINSERTSTRUCTW insert{};
    insert.hParent = parent;
    insert.hInsertAfter = TVI_LAST;
    insert.item.mask = TVIF_TEXT | TVIF_PARAM;
    insert.item.pszText = text.data();
    insert.item.lParam = reinterpret_cast<LPARAM>(&node);
    auto* item = reinterpret_cast<HTREEITEM>(
        SendMessageW(tree_, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
    for (auto& child : node.Children)
        AddNode(item, *child);
    // Expanding raises TVN_ITEMEXPANDED, which only writes the same value back into the node.
    if (node.Expanded) SendMessageW(tree_, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(item));
    if (&node == window_.Model<TItemTree>("Param").Selected)
        SendMessageW(tree_, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
}

bool ItemTreeView::Notify(const NMHDR& header) {
    if (header.hwndFrom != tree_) return false;
    if (header.code == TVN_SELCHANGEDW) {
        // During Refresh the selection comes from the model, so it is not sent back as the user's
        // choice.
        if (window_.Refreshing()) return true;
        window_.Dialog().SelectNode(
            NodeOf(tree_, reinterpret_cast<const NMTREEVIEWW&>(header).itemNew.hItem));
        window_.RefreshButtons();
    } else if (header.code == TVN_ITEMEXPANDEDW) {
        const auto& change = reinterpret_cast<const NMTREEVIEWW&>(header);
        // Expanded follows the user's expanding and collapsing, so the next Refresh draws the tree
        // the same way.
        if (TTreeNode* node = NodeOf(tree_, change.itemNew.hItem))
            node->Expanded = (change.action & TVE_EXPAND) != 0;
    } else if (header.code == NM_CLICK) {
        // A click on a value edits it, once the tree has finished with the click.
        TVHITTESTINFO hit{};
        // NM_CLICK carries no point, so the cursor position of the current message is used,
        // converted to tree coordinates. Only a click on the label edits; a click on a button or
        // the indent does not.
        const DWORD at = GetMessagePos();
        hit.pt = {static_cast<short>(LOWORD(at)), static_cast<short>(HIWORD(at))};
        ScreenToClient(tree_, &hit.pt);
        SendMessageW(tree_, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
        if (hit.hItem != nullptr && (hit.flags & TVHT_ONITEMLABEL) != 0)
            PostMessageW(dialog_, kEditValueMessage, 0, reinterpret_cast<LPARAM>(hit.hItem));
    } else if (header.code == TVN_KEYDOWN) {
        const WORD key = reinterpret_cast<const NMTVKEYDOWN&>(header).wVKey;
        // F2 and Space edit the caret item; when there is no caret item, EditValue finds no node
        // and returns.
        if (key == VK_F2 || key == VK_SPACE) {
            const auto caret =
                reinterpret_cast<HTREEITEM>(SendMessageW(tree_, TVM_GETNEXTITEM, TVGN_CARET, 0));
            PostMessageW(dialog_, kEditValueMessage, 0, reinterpret_cast<LPARAM>(caret));
        }
    }
    return true;
}

// TVM_GETITEMRECT with TRUE gives the rectangle of the text alone. The editor then starts 2 pixels
// past the label, so with a label 70 wide at left 40 it starts at 112, and it is grown 2 pixels
// above and below.
RECT ItemTreeView::ValueRect(HTREEITEM item, const std::wstring& label, int width) {
    RECT rect{};
    std::memcpy(&rect, &item, sizeof item);  // the message takes the item in the rectangle it fills
    SendMessageW(tree_, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&rect));
    rect.left += TextExtent(tree_, label).cx + 2;
    rect.right = rect.left + width;
    InflateRect(&rect, 0, 2);
    MapWindowPoints(tree_, dialog_, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

void ItemTreeView::EditValue(HTREEITEM item) {
    // A previous editor is closed first, and an item that is not an attribute opens nothing.
    EndEdit();
    TTreeNode* node = NodeOf(tree_, item);
    NodeAnchor anchor;
    if (node == nullptr || !window_.Dialog().NodeValue(node->Text, anchor)) return;
    // The item is selected so that the caret stays on the value being edited.
    SendMessageW(tree_, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
    if (anchor.Class.empty()) {  // through the input box
        window_.Dialog().ClickValue(*node);
        // The tree is drawn again because ClickValue may change the node.
        window_.Refresh();
        return;
    }
    std::wstring label;
    // Only the label is needed, to place the editor; the returned text is not used.
    NodeText(*node, &label);
    editNode_ = node;
    editItem_ = item;
    if (anchor.Class == "LIST") {
        // The choices are kept so that Command can turn a list index back into the choice's model
        // bytes.
        choices_ = Choices(anchor.Props);
        SendMessageW(list_, CB_RESETCONTENT, 0, 0);
        // The list is at least 60 pixels wide and grows to the widest choice plus 30.
        int width = 60;
        for (const std::string& choice : choices_) {
            SendMessageW(list_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(FromCaption(choice).c_str()));
            width = std::max<int>(width, TextExtent(list_, FromCaption(choice)).cx + 30);
        }
        // The value is compared with each choice as stored bytes.
        const auto at = std::find(choices_.begin(), choices_.end(), anchor.Value);
        auto index = static_cast<int>(at - choices_.begin());
        if (at == choices_.end())  // a value that is none of the choices is shown after them
            index = static_cast<int>(SendMessageW(list_, CB_ADDSTRING, 0,
                                                  reinterpret_cast<LPARAM>(FromModel(anchor.Value).c_str())));
        SendMessageW(list_, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
        const RECT rect = ValueRect(item, label, width);
        SetWindowPos(list_, HWND_TOP, rect.left, rect.top, width, 240, SWP_SHOWWINDOW);
        SetFocus(list_);
        SendMessageW(list_, CB_SHOWDROPDOWN, TRUE, 0);
        return;
    }
    // A value that is not a number reads as 0.
    const int value = std::wcstol(FromModel(anchor.Value).c_str(), nullptr, 10);
    // The range is widened to take in the stored value, so -5 gives -5 to 65535 and 70000 gives 0
    // to 70000. Command still stores only 0 to 65535.
    SendMessageW(arrows_, UDM_SETRANGE32, std::min(0, value), std::max(kSpinMaximum, value));
    SetWindowTextW(spin_, std::to_wstring(value).c_str());
    const RECT rect = ValueRect(item, label, kSpinWidth);
    SetWindowPos(spin_, HWND_TOP, rect.left, rect.top, kSpinWidth, rect.bottom - rect.top, SWP_SHOWWINDOW);
    // The arrows are attached after the edit is placed, so UDS_ALIGNRIGHT sets them at its right
    // edge.
    SendMessageW(arrows_, UDM_SETBUDDY, reinterpret_cast<WPARAM>(spin_), 0);
    ShowWindow(arrows_, SW_SHOW);
    SetFocus(spin_);
    SendMessageW(spin_, EM_SETSEL, 0, -1);
}

bool ItemTreeView::Command(int id, int code) {
    if (id != IdOf("ParamList") && id != IdOf("ParamSpin")) return false;
    // Both editors' notifications are taken as handled, even when no value is being edited.
    if (editNode_ == nullptr) return true;
    if (code == CBN_SELCHANGE) {
        const int index = static_cast<int>(SendMessageW(list_, CB_GETCURSEL, 0, 0));
        if (index >= 0 && static_cast<size_t>(index) < choices_.size()) {
            // The text stored comes from choices_, so the extra entry for a value outside the
            // choices is never written.
            window_.Dialog().ChangeValue(*editNode_, choices_[static_cast<size_t>(index)]);
            PostMessageW(dialog_, kRefreshMessage, 0, 0);  // a new parser type changes the item's lines
        }
    } else if (code == EN_CHANGE) {
        wchar_t text[32] = L"";
        GetWindowTextW(spin_, text, 32);
        wchar_t* end = nullptr;
        const long value = std::wcstol(text, &end, 10);
        // Text is stored only when it is all digits and within 0 to 65535. An empty box or "70000"
        // while typing keeps the last valid value in the model.
        if (text[0] != L'\0' && *end == L'\0' && value >= 0 && value <= kSpinMaximum) {
            window_.Dialog().ChangeValue(*editNode_, std::to_string(value));
            // Only this item's line is drawn again, so the open editor stays where it is.
            std::wstring shown = NodeText(*editNode_);
            TVITEMW item{};
            item.mask = TVIF_TEXT;
            item.hItem = editItem_;
            item.pszText = shown.data();
            SendMessageW(tree_, TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item));
        }
    } else if (code == CBN_KILLFOCUS || code == EN_KILLFOCUS) {
        EndEdit();  // the item's line already shows the value
    }
    return true;
}

void ItemTreeView::EndEdit() {
    if (editNode_ == nullptr) return;
    // The edit state is cleared before the three editors are hidden; when nothing is being edited,
    // the call does nothing.
    editNode_ = nullptr;
    editItem_ = nullptr;
    for (HWND editor : {list_, spin_, arrows_})
        ShowWindow(editor, SW_HIDE);
}

bool ItemTreeView::Editing() const {
    return editNode_ != nullptr;
}

}  // namespace webrill::ui::win32
