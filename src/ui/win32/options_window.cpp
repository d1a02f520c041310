/*
 * Builds the options dialog from a model reached through IOptionsDialog, writes the user's changes
 * back into it and runs its commands. Show runs the dialog. WM_INITDIALOG calls Make, which
 * creates every page's controls once as rows of a page, and then posts kShownMessage. Picking a
 * side bar entry selects a page, and Layout positions that page's rows. Edits, check boxes and
 * lists write their values into the model as they change. Buttons and menu items go through Run,
 * which ends any open grid or tree edit, runs the command and then calls Refresh to re-read
 * enabled states. Close stores the window bounds into the form model before ending the dialog.
 */
#include "ui/win32/options_window.h"

#include <commctrl.h>

#include <algorithm>
#include <cwchar>

#include "ui/item_editor.h"
#include "ui/win32/control_ids.h"
#include "ui/win32/win32_services.h"
#include "ui/win32/win32_text.h"

namespace webrill::ui::win32 {

namespace {

// Layout measures in pixels: margins and gaps, fixed row heights, the least side bar and fill
// sizes, and the least dialog width.
constexpr int kMargin = 8, kGap = 6, kSideBarLeast = 120, kTitleHeight = 28, kButtonHeight = 26,
              kEditHeight = 22, kCheckHeight = 20, kComboHeight = 24, kFillLeast = 140, kSpinWidth = 120,
              kBottomHeight = 44, kLeastWidth = 560;
// The largest 32-bit signed value, which serves as the upper end of a spin that has no bounds.
constexpr double kUnboundedMaximum = 2147483647.0;

// The bounds a spin edit offers: its own, or any count when it has none.
void SpinBounds(const TSpinEdit& spin, double& minimum, double& maximum) {
    // Both bounds at zero mean "no bounds". For example, 0 and 0 gives 0 to 2147483647, while 0
    // and 10 gives 0 to 10.
    const bool bounded = spin.MinValue != 0 || spin.MaxValue != 0;
    minimum = bounded ? spin.MinValue : 0;
    maximum = bounded ? spin.MaxValue : kUnboundedMaximum;
}

// The edits that hold file system paths (UTF-8) rather than values of settings (Windows-1252).
bool IsPathEdit(std::string_view name) {
    return name == "edtHTMLFile" || name == "edtHTMLFolder";
}

// The labels before their controls take two fifths of a page.
int PairLabelWidth(int pageWidth) {
    // For example, a page 500 wide gives 500 * 2 / 5 - 6 = 194 for the label.
    return pageWidth * 2 / 5 - kGap;
}

// The dialog's texts take their arguments at "%s", one after the other.
std::wstring WithArguments(std::wstring format, std::initializer_list<std::wstring> arguments) {
    // Each argument replaces the first remaining "%s". For example, "From %s to %s" with "1" and
    // "9" gives "From 1 to 9". Arguments beyond the last "%s" are dropped.
    for (const std::wstring& argument : arguments) {
        const size_t at = format.find(L"%s");
        if (at == std::wstring::npos) break;
        format.replace(at, 2, argument);
    }
    return format;
}

}  // namespace

// The grid and the tree view each keep a reference back to this window.
OptionsWindow::OptionsWindow(IOptionsDialog& dialog, Win32Services& services)
    : dialog_(dialog), services_(services), grid_(*this), tree_(*this) {}

OptionsWindow::~OptionsWindow() {
    for (HFONT font : {titleFont_, boldFont_}) {
        if (font != nullptr) DeleteObject(font);
    }
}

ModalResult OptionsWindow::Show(HWND owner, std::function<void(OptionsWindow&)> whenShown) {
    // The callback is kept until kShownMessage, which runs it once the dialog is up.
    whenShown_ = std::move(whenShown);
    const DialogLook look = dialog_.Look();
    // The code page is set before Make converts any caption.
    SetCaptionCodePage(look.TextCodePage);
    services_.RightToLeft = look.RightToLeft;
    const INT_PTR result = RunDialog(owner, WS_VISIBLE | WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME |
                                                DS_MODALFRAME | DS_CONTEXTHELP);
    // Once the dialog is gone, service boxes take the owner as their parent again.
    services_.Parent = owner;
    return result == IDOK ? ModalResult::OK : ModalResult::Cancel;
}

bool OptionsWindow::Handle(HWND window, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    switch (msg) {
        case WM_INITDIALOG:
            window_ = window;
            services_.Parent = window;
            Make();
            // The message is posted, so it is handled only after WM_INITDIALOG returns and the
            // dialog's loop is running; the warning and the callback therefore come over a dialog
            // that is already up.
            PostMessageW(window, kShownMessage, 0, 0);
            result = FALSE;  // the focus is on Cancel
            return true;
        case kShownMessage:
            if (!dialog_.ErrorToShow().empty())
                services_.Warning(dialog_.Text("MsgAttention"), dialog_.ErrorToShow());
            if (whenShown_) whenShown_(*this);
            return true;
        case kRefreshMessage:
            EndEdits();
            Refresh();
            return true;
        case kEditValueMessage:
            // The lParam carries the tree item whose value is to be edited.
            tree_.EditValue(reinterpret_cast<HTREEITEM>(lParam));
            return true;
        case WM_COMMAND:
            return Command(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam));
        case WM_NOTIFY: {
            const auto& header = *reinterpret_cast<const NMHDR*>(lParam);
            // The grid sees each notification first, and the tree only sees those the grid does
            // not claim.
            return grid_.Notify(header) || tree_.Notify(header);
        }
        case WM_CONTEXTMENU:
            // Only context menus from the item tree are handled; any other goes to the default
            // handling.
            if (reinterpret_cast<HWND>(wParam) != GetDlgItem(window, IdOf("Param"))) return false;
            ShowTreeMenu(lParam);
            return true;
        case WM_HELP:
            dialog_.Command("Help");
            result = TRUE;
            return true;
        case WM_SIZE:
            Layout();
            return true;
        case WM_GETMINMAXINFO:
            // leastSize_ is worked out in Make from the widest caption and the tallest page.
            reinterpret_cast<MINMAXINFO*>(lParam)->ptMinTrackSize = {leastSize_.cx, leastSize_.cy};
            return true;
        case WM_CTLCOLOREDIT: {
            const auto edit = reinterpret_cast<HWND>(lParam);
            // Only spin edits listed in outOfRange_ are recoloured, in dark red text on the window
            // colour; all other edits keep the default colours.
            if (std::find(outOfRange_.begin(), outOfRange_.end(), edit) == outOfRange_.end()) return false;
            SetTextColor(reinterpret_cast<HDC>(wParam), RGB(0xb0, 0, 0));
            SetBkColor(reinterpret_cast<HDC>(wParam), GetSysColor(COLOR_WINDOW));
            result = reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
            SetWindowLongPtrW(window, DWLP_MSGRESULT, result);
            return true;
        }
        default:
            return false;
    }
}

void OptionsWindow::Make() {
    const DialogLook look = dialog_.Look();
    // Setting the mirrored layout before any child exists lets every control created afterwards
    // take it on.
    if (look.RightToLeft)
        SetWindowLongW(window_, GWL_EXSTYLE, GetWindowLongW(window_, GWL_EXSTYLE) | WS_EX_LAYOUTRTL);
    SetWindowTextW(window_, FromCaption(dialog_.FormControl().Caption).c_str());
    LOGFONTW logFont{};
    // The bold font is the dialog font with only its weight changed; it is used for section
    // labels.
    GetObjectW(DialogFont(), sizeof logFont, &logFont);
    logFont.lfWeight = FW_BOLD;
    boldFont_ = CreateFontIndirectW(&logFont);
    titleFont_ =
        CreateFontW(-19, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                    CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, L"Arial");
    // A single tooltip window serves every control that SetTip gives a tip.
    tips_ = CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP, 0, 0, 0, 0, window_,
                            nullptr, Module(), nullptr);
    sideBar_ = MakeControl(window_, L"LISTBOX", L"", WS_VISIBLE | WS_TABSTOP | LBS_NOTIFY | WS_VSCROLL,
                           IdOf("SideBar"), WS_EX_CLIENTEDGE);
    // Side bar rows follow the order of Entries, so a row index is also an entry index in
    // ShowEntry and in the active-page search below.
    for (const SideBarEntry& entry : dialog_.Entries())
        SendMessageW(sideBar_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(FromCaption(entry.Caption).c_str()));
    title_ = MakeControl(window_, L"STATIC", L"", WS_VISIBLE | SS_NOPREFIX, IdOf("lblTitle"));
    SendMessageW(title_, WM_SETFONT, reinterpret_cast<WPARAM>(titleFont_), FALSE);
    // Pages are added in side bar order, so page index and side bar row match.
    MakeGeneralPage();
    MakeFilterPage();
    MakeItemPage();
    MakeFormatPage();
    MakeResponsePage();
    for (const char* name : {"btnOK", "btnCancel"})
        ShowWindow(Button(name), SW_SHOW);
    SendMessageW(window_, DM_SETDEFID, IDCANCEL, 0);
    // Refresh runs before the pages are measured, so enabled states and the response rows'
    // visibility are settled when heights are taken.
    Refresh();

    // Never smaller than the form, nor than what the tallest page needs.
    int sideBarWidth = kSideBarLeast;
    for (const SideBarEntry& entry : dialog_.Entries())
        sideBarWidth = std::max<int>(sideBarWidth, TextExtent(sideBar_, FromCaption(entry.Caption)).cx + 16);
    // The width is stored on the side bar itself for Layout to read.
    SetWindowLongPtrW(sideBar_, GWLP_USERDATA, sideBarWidth);
    int pagesHeight = 0;
    for (size_t page = 0; page < pages_.size(); ++page)
        pagesHeight = std::max(pagesHeight, PageHeight(page));
    // For example, a side bar 120 wide gives a width of max(560, 520) = 560. The height is 8 + 28
    // + 6, plus the tallest page, plus 44.
    RECT frame{0, 0, std::max(kLeastWidth, sideBarWidth + 400),
               kMargin + kTitleHeight + kGap + pagesHeight + kBottomHeight};
    // This turns the client size into the outer window size, including the caption and the frame.
    AdjustWindowRectEx(&frame, GetWindowLongW(window_, GWL_STYLE), FALSE,
                       GetWindowLongW(window_, GWL_EXSTYLE));
    leastSize_ = {frame.right - frame.left, frame.bottom - frame.top};
    // A form grown beyond its stored size grows around its centre: it stays where it was centred.
    const TControl& form = dialog_.FormControl();
    const int width = std::max<int>(form.Width, leastSize_.cx),
              height = std::max<int>(form.Height, leastSize_.cy);
    // For example, a stored form 400 wide at Left 100 with a least width of 560 becomes 560 wide
    // at 100 - 80 = 20.
    SetWindowPos(window_, nullptr, form.Left - (width - form.Width) / 2,
                 form.Top - (height - form.Height) / 2, width, height, SWP_NOZORDER);

    const auto& nb = Model<TPageBook>("nb");
    int shown = 0;
    for (int row = 0; row < EntryCount(); ++row) {
        const SideBarEntry& entry = dialog_.Entries()[static_cast<size_t>(row)];
        // Page names take the form "p_<group>_<entry>", so group 1 entry 2 matches "p_1_2". Row 0
        // is shown when no entry matches.
        if (nb.ActivePage == "p_" + std::to_string(entry.Group) + "_" + std::to_string(entry.Entry))
            shown = row;
    }
    ShowEntry(shown);
    // The focus goes on Cancel, which is why WM_INITDIALOG answers FALSE.
    SetFocus(GetDlgItem(window_, IDCANCEL));
}

OptionsWindow::Row OptionsWindow::LabelRow(const char* name, bool bold) {
    HWND label =
        MakeControl(window_, L"STATIC", FromCaption(Model<TControl>(name).Caption), SS_NOPREFIX, IdOf(name));
    if (bold) SendMessageW(label, WM_SETFONT, reinterpret_cast<WPARAM>(boldFont_), FALSE);
    return {Row::Kind::Label, {label}, {}};
}

// A button without a caption (the load and save buttons) shows its hint.
HWND OptionsWindow::Button(const char* name) {
    const TControl& model = Model<TControl>(name);
    HWND button =
        MakeControl(window_, L"BUTTON", FromCaption(model.Caption.empty() ? model.Hint : model.Caption),
                    WS_TABSTOP | BS_PUSHBUTTON, IdOf(name));
    SetTip(button, FromCaption(model.Hint));
    return button;
}

HWND OptionsWindow::CheckBox(const char* name) {
    const auto& model = Model<TCheckBox>(name);
    HWND box =
        MakeControl(window_, L"BUTTON", FromCaption(model.Caption), WS_TABSTOP | BS_AUTOCHECKBOX, IdOf(name));
    SendMessageW(box, BM_SETCHECK, model.Checked ? BST_CHECKED : BST_UNCHECKED, 0);
    return box;
}

HWND OptionsWindow::Edit(const char* name) {
    const std::string& text = Model<TEdit>(name).Text;
    const bool path = IsPathEdit(name);
    return MakeControl(window_, L"EDIT", path ? FromPath(text) : FromModel(text), WS_TABSTOP | ES_AUTOHSCROLL,
                       IdOf(name), WS_EX_CLIENTEDGE);
}

HWND OptionsWindow::ComboBox(const char* name) {
    const auto& model = Model<TComboBox>(name);
    HWND box = MakeControl(window_, L"COMBOBOX", L"", WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, IdOf(name));
    for (const std::string& item : model.Items)
        SendMessageW(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(FromCaption(item).c_str()));
    int index = model.ItemIndex;
    // An ItemIndex outside the list is appended as its number and selected. For example, 7 on a
    // three-item list adds "7" as a fourth entry.
    if (index < 0 || index >= static_cast<int>(model.Items.size())) {
        index = static_cast<int>(SendMessageW(
            box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(std::to_wstring(model.ItemIndex).c_str())));
    }
    SendMessageW(box, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    return box;
}

OptionsWindow::Row OptionsWindow::SpinRow(const char* name) {
    HWND edit = MakeControl(window_, L"EDIT", L"", WS_TABSTOP | ES_AUTOHSCROLL, IdOf(name), WS_EX_CLIENTEDGE);
    // UDS_SETBUDDYINT makes the arrows write the number into the edit, and that raises EN_CHANGE,
    // which goes through EditChanged like typing does.
    HWND arrows =
        CreateWindowExW(0, UPDOWN_CLASSW, nullptr,
                        WS_CHILD | UDS_ALIGNRIGHT | UDS_ARROWKEYS | UDS_NOTHOUSANDS | UDS_SETBUDDYINT, 0, 0,
                        0, 0, window_, nullptr, Module(), nullptr);
    SendMessageW(arrows, UDM_SETBUDDY, reinterpret_cast<WPARAM>(edit), 0);
    // The arrows step within the bounds, widened to hold a stored value outside them.
    const auto& model = Model<TSpinEdit>(name);
    double minimum = 0, maximum = 0;
    SpinBounds(model, minimum, maximum);
    // For example, bounds of 1 to 100 with a stored value of 250 give the arrows the range 1 to
    // 250.
    SendMessageW(arrows, UDM_SETRANGE32, static_cast<WPARAM>(std::min(minimum, model.Value)),
                 static_cast<LPARAM>(std::max(maximum, model.Value)));
    if (model.Hexadecimal) SendMessageW(arrows, UDM_SETBASE, 16, 0);
    ShowSpinValue(name);
    // The spin row keeps the fixed width kSpinWidth instead of taking the page's width.
    Row row{Row::Kind::Control, {edit}, {}, kEditHeight, kSpinWidth};
    row.Arrows = arrows;
    return row;
}

// A spin shows the stored value even outside its bounds, in red and saying so in its tip.
void OptionsWindow::ShowSpinValue(const std::string& name) {
    const auto& model = Model<TSpinEdit>(name.c_str());
    HWND edit = GetDlgItem(window_, IdOf(name));
    double minimum = 0, maximum = 0;
    SpinBounds(model, minimum, maximum);
    // The value is cut to an integer. A hexadecimal spin shows at least four digits, so 255 shows
    // as "0x00FF".
    const auto value = static_cast<long long>(model.Value);
    wchar_t text[32];
    std::swprintf(text, 32, model.Hexadecimal ? L"0x%04llX" : L"%lld", value);
    SetWindowTextW(edit, text);
    // The edit is removed before it is re-added only when it is out of range, so it appears at
    // most once in the list.
    std::erase(outOfRange_, edit);
    if (model.Value >= minimum && model.Value <= maximum) return SetTip(edit, {});
    outOfRange_.push_back(edit);
    // The tip fills the "%s" slots of the MsgOutOfRange text with the two bounds, in order.
    SetTip(edit, WithArguments(FromCaption(dialog_.Text("MsgOutOfRange")),
                               {std::to_wstring(static_cast<long long>(minimum)),
                                std::to_wstring(static_cast<long long>(maximum))}));
}

OptionsWindow::Row OptionsWindow::FileRow(const char* name) {
    HWND edit = Edit(name);
    // The button's ID is the edit's name plus "Browse". Command recognises this suffix and strips
    // it to find the edit.
    HWND browse = MakeControl(window_, L"BUTTON", L"...", WS_TABSTOP | BS_PUSHBUTTON,
                              IdOf(std::string(name) + "Browse"));
    Row row{Row::Kind::Control, {edit}, {}, kEditHeight};
    row.Browse = browse;
    return row;
}

// The control's tip, in place of the one it had; none for an empty text.
void OptionsWindow::SetTip(HWND control, std::wstring text) {
    TOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    // The tip is keyed by the control's handle, and TTF_SUBCLASS lets the tooltip see the
    // control's mouse messages by itself.
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = window_;
    tool.uId = reinterpret_cast<UINT_PTR>(control);
    // Any earlier tip is removed first, so a control never carries two tips.
    SendMessageW(tips_, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    if (text.empty()) return;
    tool.lpszText = text.data();
    SendMessageW(tips_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

void OptionsWindow::MakeGeneralPage() {
    pages_.push_back({LabelRow("lblMaxSize"),
                      SpinRow("spMaxSize"),
                      LabelRow("lblReqTimeout"),
                      SpinRow("spReqTimeout"),
                      {Row::Kind::Control, {CheckBox("chkExportAll")}, {}, kCheckHeight},
                      {Row::Kind::Control, {CheckBox("chkParseInv")}, {}, kCheckHeight}});
}

void OptionsWindow::MakeFilterPage() {
    HWND grid = grid_.Make(window_);
    // The grid row fills the height that is left; the buttons sit on one row, add and delete on
    // the left, open and save on the right.
    pages_.push_back({{Row::Kind::Fill, {grid}, {}},
                      {Row::Kind::Buttons,
                       {Button("btnAddFilter"), Button("btnDelFilter")},
                       {Button("btnFilterOpen"), Button("btnFilterSave")},
                       kButtonHeight}});
}

void OptionsWindow::MakeItemPage() {
    Row label = LabelRow("lblParam");
    HWND tree = tree_.Make(window_);
    pages_.push_back({label,
                      {Row::Kind::Fill, {tree}, {}},
                      {Row::Kind::Buttons,
                       {Button("btnAdd"), Button("btnDel")},
                       {Button("btnOpen"), Button("btnSave")},
                       kButtonHeight}});
}

void OptionsWindow::MakeFormatPage() {
    std::vector<Row> rows{LabelRow("grpText", true),
                          {Row::Kind::Control, {CheckBox("LeftTrim")}, {}, kCheckHeight},
                          {Row::Kind::Control, {CheckBox("RightTrim")}, {}, kCheckHeight},
                          LabelRow("grpDateTime", true)};
    for (const char* name : {"FmtDate", "FmtTime", "FmtDateTime"}) {
        Row label = LabelRow(("lbl" + std::string(name)).c_str());
        // A pair row holds the label first and the edit second; Layout relies on this order.
        rows.push_back({Row::Kind::Pair, {label.Left[0], Edit(name)}, {}, kEditHeight});
    }
    rows.push_back(LabelRow("lblFormatNote"));
    rows.push_back({Row::Kind::Control, {CheckBox("chkUseNowDate")}, {}, kCheckHeight});
    rows.push_back({Row::Kind::Control, {CheckBox("chkUseNowTime")}, {}, kCheckHeight});
    Row locale = LabelRow("lblLocale");
    Row spin = SpinRow("spLocaleID");
    // The spin row becomes a pair row with the locale label placed before its edit. Left.back() is
    // therefore still the edit that the arrows attach to.
    spin.Kind = Row::Kind::Pair;
    spin.Left.insert(spin.Left.begin(), locale.Left[0]);
    rows.push_back(spin);
    rows.push_back(LabelRow("lblLocaleNote"));
    pages_.push_back(std::move(rows));
}

void OptionsWindow::MakeResponsePage() {
    HWND memo = MakeControl(
        window_, L"EDIT", L"",
        WS_TABSTOP | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL | ES_WANTRETURN,
        IdOf("edtHTMLResp"), WS_EX_CLIENTEDGE);
    std::wstring text;
    const auto& lines = Model<TMemo>("edtHTMLResp").Lines;
    // Lines are joined with CR LF, which a multiline edit needs to break lines; EditChanged splits
    // them the same way.
    for (size_t line = 0; line < lines.size(); ++line)
        text += (line == 0 ? L"" : L"\r\n") + FromModel(lines[line]);
    SetWindowTextW(memo, text.c_str());
    std::vector<Row> rows{LabelRow("lblResp")};
    for (const char* name : {"comboRespType", "comboContType"}) {
        Row list{Row::Kind::Control, {ComboBox(name)}, {}, kComboHeight};
        // For a drop-down list, WindowHeight is the height of the whole window, including its
        // opened list; the row itself takes only kComboHeight.
        list.WindowHeight = 240;
        rows.push_back(list);
    }
    rows.push_back(LabelRow("lblHTMLResp"));
    rows.push_back({Row::Kind::Fill, {memo}, {}});
    rows.push_back(LabelRow("lblHTMLFile"));
    rows.push_back(FileRow("edtHTMLFile"));
    rows.push_back(LabelRow("lblHTMLFolder"));
    rows.push_back(FileRow("edtHTMLFolder"));
    // The rows from lblHTMLResp onward pair off to nbResp pages: rows 3 and 4 get 0, rows 5 and 6
    // get 1, rows 7 and 8 get 2.
    for (size_t row = 3; row < rows.size(); ++row)
        rows[row].ResponsePage = static_cast<int>(row - 3) / 2;
    pages_.push_back(std::move(rows));
}

int OptionsWindow::EntryCount() const {
    return static_cast<int>(dialog_.Entries().size());
}

void OptionsWindow::ShowEntry(int row) {
    if (row < 0 || row >= EntryCount()) return;
    EndEdits();
    const SideBarEntry& entry = dialog_.Entries()[static_cast<size_t>(row)];
    // The entry's ID is Group * 10 + Entry, so group 2 entry 3 is 23.
    dialog_.SelectEntry(entry.Group * 10 + entry.Entry);
    SendMessageW(sideBar_, LB_SETCURSEL, static_cast<WPARAM>(row), 0);
    // When the side bar has more entries than there are pages, the extra rows show the last page.
    page_ = std::min(static_cast<size_t>(row), pages_.size() - 1);
    // The title is read from the model again, after SelectEntry has run.
    SetWindowTextW(title_, FromCaption(Model<TLabel>("lblTitle").Caption).c_str());
    ShowPageWindows();
    Layout();
}

bool OptionsWindow::IsRowShown(const Row& row) const {
    if (row.ResponsePage < 0) return true;
    // The const_cast is needed because Model is not a const member.
    const auto& responses = const_cast<OptionsWindow*>(this)->Model<TPageBook>("nbResp");
    // A response row shows only while nbResp is visible and its active page name is the row's
    // index as text, such as "1".
    return responses.Visible && responses.ActivePage == std::to_string(row.ResponsePage);
}

void OptionsWindow::ShowPageWindows() {
    for (size_t page = 0; page < pages_.size(); ++page) {
        for (const Row& row : pages_[page]) {
            const int show = page == page_ && IsRowShown(row) ? SW_SHOW : SW_HIDE;
            for (const auto* windows : {&row.Left, &row.Right}) {
                for (HWND control : *windows)
                    ShowWindow(control, show);
            }
            for (HWND companion : {row.Arrows, row.Browse}) {
                if (companion != nullptr) ShowWindow(companion, show);
            }
        }
    }
}

int OptionsWindow::PageHeight(size_t page) {
    // page_ is swapped in just for the measurement and then restored, so the page that is shown
    // does not change.
    const size_t shown = page_;
    page_ = page;
    const int height = Layout(true);
    page_ = shown;
    return height;
}

int OptionsWindow::Layout(bool measureOnly) {
    RECT client{};
    GetClientRect(window_, &client);
    const int sideBarWidth = static_cast<int>(GetWindowLongPtrW(sideBar_, GWLP_USERDATA));
    // The Refresh inside Make runs Layout before the side bar width is stored; the zero it reads
    // then gives way to kSideBarLeast.
    const int left = kMargin + std::max(sideBarWidth, kSideBarLeast) + kMargin;
    const int width = std::max<int>(client.right - left - kMargin, 300);
    const int bottom = client.bottom - kBottomHeight;
    if (!measureOnly) {
        MoveWindow(sideBar_, kMargin, kMargin, left - 2 * kMargin, bottom - kMargin, TRUE);
        MoveWindow(title_, left, kMargin, width, kTitleHeight, TRUE);
        HWND ok = GetDlgItem(window_, IDOK), cancel = GetDlgItem(window_, IDCANCEL);
        const int buttonTop = bottom + (kBottomHeight - kButtonHeight) / 2;
        // OK sits just left of the centre and Cancel just right of it, each 80 wide with 4 pixels
        // between them.
        MoveWindow(ok, client.right / 2 - 80 - 2, buttonTop, 80, kButtonHeight, TRUE);
        MoveWindow(cancel, client.right / 2 + 2, buttonTop, 80, kButtonHeight, TRUE);
    }
    std::vector<Row>& rows = pages_[page_];
    // Heights first: labels wrap to the width; the control that fills takes what is left.
    std::vector<int> heights;
    int fixed = 0;
    for (const Row& row : rows) {
        int height = row.Height;
        // Hidden rows get height 0 and add no gap.
        if (!IsRowShown(row))
            height = 0;
        else if (row.Kind == Row::Kind::Label)
            height = TextExtent(row.Left[0], WindowText(row.Left[0]), width).cy;
        else if (row.Kind == Row::Kind::Fill)
            height = kFillLeast;
        else if (row.Kind == Row::Kind::Pair)  // a label that wraps makes its line higher
            height = std::max<int>(
                height, TextExtent(row.Left[0], WindowText(row.Left[0]), PairLabelWidth(width)).cy + 3);
        heights.push_back(height);
        // For example, shown rows of 20, 22 and 140 give a fixed height of 20 + 6 + 22 + 6 + 140 +
        // 6 = 200.
        if (height > 0) fixed += height + kGap;
    }
    const int top = kMargin + kTitleHeight + kGap;
    if (measureOnly) return fixed;
    int y = top;
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        int height = heights[i];
        if (height == 0) continue;
        // Each page holds at most one Fill row, so that row takes all of the leftover. For
        // example, a client bottom of 500, a top of 42 and a fixed height of 200 add 456 - 42 -
        // 200 = 214 to it.
        if (row.Kind == Row::Kind::Fill) height += std::max(0, bottom - top - fixed);
        switch (row.Kind) {
            case Row::Kind::Label:
            case Row::Kind::Fill:
                MoveWindow(row.Left[0], left, y, width, height, TRUE);
                break;
            case Row::Kind::Control: {
                // With a browse button, the edit gives up 30 pixels, and the button takes 28 of
                // them at the right edge after a 2-pixel gap.
                const int browse = row.Browse != nullptr ? 30 : 0;
                MoveWindow(row.Left[0], left, y, (row.Width > 0 ? row.Width : width) - browse,
                           row.WindowHeight > 0 ? row.WindowHeight : height, TRUE);
                if (browse > 0)
                    MoveWindow(row.Browse, left + width - browse + 2, y, browse - 2, height, TRUE);
                break;
            }
            case Row::Kind::Pair: {
                const int labelWidth = PairLabelWidth(width);
                MoveWindow(row.Left[0], left, y + 3, labelWidth, height - 3, TRUE);
                MoveWindow(row.Left[1], left + labelWidth + kGap, y,
                           row.Width > 0 ? row.Width : width - labelWidth - kGap, row.Height, TRUE);
                break;
            }
            case Row::Kind::Buttons: {
                int x = left;
                for (HWND button : row.Left) {
                    // Each button is at least 80 wide, or its text plus 20.
                    const int buttonWidth = std::max<int>(80, TextExtent(button, WindowText(button)).cx + 20);
                    MoveWindow(button, x, y, buttonWidth, height, TRUE);
                    x += buttonWidth + kGap;
                }
                x = left + width;
                // Right-hand buttons are placed from the right edge leftward, so the last one sits
                // flush right.
                for (auto button = row.Right.rbegin(); button != row.Right.rend(); ++button) {
                    const int buttonWidth =
                        std::max<int>(80, TextExtent(*button, WindowText(*button)).cx + 20);
                    x -= buttonWidth;
                    MoveWindow(*button, x, y, buttonWidth, height, TRUE);
                    x -= kGap;
                }
                break;
            }
        }
        // A spin's arrows follow their edit.
        if (row.Arrows != nullptr)
            SendMessageW(row.Arrows, UDM_SETBUDDY, reinterpret_cast<WPARAM>(row.Left.back()), 0);
        y += height + kGap;
    }
    grid_.FitColumns();
    return fixed;
}

void OptionsWindow::Run(const char* command) {
    // Ending the edits first lets any open cell or value edit reach the model before the command
    // sees it.
    EndEdits();
    dialog_.Command(command);
    Refresh();
}

void OptionsWindow::EndEdits() {
    grid_.EndEdit();
    tree_.EndEdit();
}

void OptionsWindow::Refresh() {
    // While refreshing_ is set, EN_CHANGE and CBN_SELCHANGE from controls being updated are
    // neither written back nor rerun as commands.
    refreshing_ = true;
    RefreshButtons();
    grid_.Refresh();
    tree_.Refresh();
    refreshing_ = false;
}

void OptionsWindow::RefreshButtons() {
    for (const char* name : {"btnAddFilter", "btnDelFilter", "btnFilterOpen", "btnFilterSave", "btnAdd",
                             "btnDel", "btnOpen", "btnSave", "comboContType"}) {
        if (HWND control = GetDlgItem(window_, IdOf(name)))
            EnableWindow(control, Model<TControl>(name).Enabled);
    }
    ShowPageWindows();
    Layout();
}

bool OptionsWindow::Command(int id, int code, HWND control) {
    if (id == IDOK || id == IDCANCEL) {
        // While a box of its own is open the dialog is disabled and does not close; Enter and
        // Escape in a cell or value being edited end that edit, not the dialog.
        if (!IsWindowEnabled(window_)) return true;
        if (grid_.Editing() || tree_.Editing()) {
            EndEdits();
            Refresh();
        } else {
            Close(id == IDOK ? ModalResult::OK : ModalResult::Cancel);
        }
        return true;
    }
    // The grid and the tree view see every command first.
    if (grid_.Command(id, code) || tree_.Command(id, code)) return true;
    if (id == IdOf("SideBar")) {
        if (code == LBN_SELCHANGE) ShowEntry(static_cast<int>(SendMessageW(sideBar_, LB_GETCURSEL, 0, 0)));
        return true;
    }
    const std::string name(NameOf(id));
    if (name.empty() || control == nullptr) return false;
    if (name.ends_with("Browse")) {
        // The six characters of "Browse" are cut off, so "edtHTMLFileBrowse" becomes
        // "edtHTMLFile".
        if (code == BN_CLICKED) Browse(name.substr(0, name.size() - 6));
        return true;
    }
    TControl* model = dialog_.FindControl(name);
    if (model == nullptr) return false;
    const std::string_view kind = model->ClassName();
    if (kind == "TButton" && code == BN_CLICKED) Run(name.c_str());
    if (kind == "TCheckBox" && code == BN_CLICKED)
        static_cast<TCheckBox*>(model)->Checked = SendMessageW(control, BM_GETCHECK, 0, 0) == BST_CHECKED;
    // A new selection is stored as ItemIndex and then run as the command named after the combo
    // box; Run's Refresh updates the other controls to match.
    if (kind == "TComboBox" && code == CBN_SELCHANGE && !refreshing_) {
        static_cast<TComboBox*>(model)->ItemIndex =
            static_cast<int32_t>(SendMessageW(control, CB_GETCURSEL, 0, 0));
        Run(name.c_str());
    }
    if (code == EN_CHANGE && !refreshing_) EditChanged(name, control);
    // When the edit loses the focus, its text is rewritten from the model's value, so any entry
    // that was not taken gives way to the stored number.
    if (kind == "TSpinEdit" && code == EN_KILLFOCUS) ShowSpinValue(name);
    return true;
}

void OptionsWindow::EditChanged(const std::string& name, HWND control) {
    // Command has already checked that FindControl finds this name, so the result is not checked
    // again here.
    TControl& model = *dialog_.FindControl(name);
    const std::wstring text = WindowText(control);
    const std::string_view kind = model.ClassName();
    if (kind == "TEdit") {
        static_cast<TEdit&>(model).Text = IsPathEdit(name) ? ToPath(text) : ToModel(text);
    } else if (kind == "TMemo") {
        auto& lines = static_cast<TMemo&>(model).Lines;
        lines.clear();
        // The text splits at CR LF. For example, "a\r\nb" gives "a" and "b", empty text gives one
        // empty line, and a trailing CR LF gives a last empty line.
        for (size_t start = 0;;) {
            const size_t end = text.find(L"\r\n", start);
            // When no CR LF is left, end is npos, and the substring takes the rest of the text.
            lines.push_back(ToModel(text.substr(start, end - start)));
            if (end == std::wstring::npos) break;
            start = end + 2;
        }
    } else if (kind == "TSpinEdit") {
        // A number within the bounds is taken as it is typed; anything else is put right when
        // the edit is left.
        auto& spin = static_cast<TSpinEdit&>(model);
        wchar_t* end = nullptr;
        const long long value = std::wcstoll(text.c_str(), &end, spin.Hexadecimal ? 16 : 10);
        double minimum = 0, maximum = 0;
        SpinBounds(spin, minimum, maximum);
        // For example, with bounds of 1 to 100, "50" is stored, while "500" or "5x" leaves the
        // model's value as it was. Base 16 also accepts the "0x" prefix that ShowSpinValue writes.
        if (!text.empty() && end != nullptr && *end == L'\0' && value >= minimum && value <= maximum) {
            spin.Value = static_cast<double>(value);
            // Once the value is back in range, the edit leaves outOfRange_ and is repainted
            // without red.
            if (std::erase(outOfRange_, control) > 0) InvalidateRect(control, nullptr, TRUE);
        }
    }
}

void OptionsWindow::Browse(const std::string& name) {
    HWND edit = GetDlgItem(window_, IdOf(name));
    // The edit's current text is the starting point for the chooser.
    const std::string current = ToPath(WindowText(edit));
    std::string chosen;
    const bool found =
        name == "edtHTMLFolder"
            ? ChooseFolder(window_, current, chosen)
            : ChooseFileToOpen(
                  window_,
                  L"HTML files (*.htm, *.html)|*.htm;*.html|Text files (*.txt)|*.txt|All files (*.*)|*.*",
                  current, chosen);
    // Setting the edit's text raises EN_CHANGE, and that stores the chosen path in the model
    // through EditChanged.
    if (found) SetWindowTextW(edit, FromPath(chosen).c_str());
}

void OptionsWindow::ShowTreeMenu(LPARAM at) {
    const auto& tree = Model<TItemTree>("Param");
    const TTreeNode* selected = tree.Selected;
    // An item is a node whose parent exists and has no parent of its own, that is, a node one
    // level under a top-level node.
    const bool isItem =
        selected != nullptr && selected->Parent != nullptr && selected->Parent->Parent == nullptr;
    HMENU menu = CreatePopupMenu();
    const std::pair<const char*, bool> kItems[] = {{"pmAdd", true},  {"pmChange", isItem},
                                                   {nullptr, false}, {"pmDelete", isItem},
                                                   {nullptr, false}, {"pmClear", tree.Root != nullptr}};
    for (size_t i = 0; i < std::size(kItems); ++i) {
        const auto& [name, enabled] = kItems[i];
        if (name == nullptr) {
            AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        } else {
            // Each menu ID is its position plus one, so the 0 that TrackPopupMenu returns when
            // nothing is chosen maps to no item; separators cannot be chosen.
            AppendMenuW(menu, MF_STRING | (enabled ? 0 : MF_GRAYED), i + 1,
                        FromCaption(dialog_.Text(name)).c_str());
        }
    }
    // The coordinates are read as signed shorts, because screen positions can be negative on
    // monitors left of or above the main one.
    POINT point{static_cast<short>(LOWORD(at)), static_cast<short>(HIWORD(at))};
    // An lParam of -1 marks a context menu raised from the keyboard, which carries no position.
    if (at == -1) {  // the menu key: at the tree's corner
        RECT rect{};
        GetWindowRect(GetDlgItem(window_, IdOf("Param")), &rect);
        point = {rect.left + 10, rect.top + 10};
    }
    const int chosen =
        TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, point.x, point.y, 0, window_, nullptr);
    DestroyMenu(menu);
    // The chosen entry runs as the command named after its menu item.
    if (chosen > 0) Run(kItems[chosen - 1].first);
}

void OptionsWindow::Close(ModalResult result) {
    EndEdits();
    RECT bounds{};
    GetWindowRect(window_, &bounds);
    TControl& form = dialog_.FormControl();
    // The bounds are stored in the form model; Make reads them on the next Show to place and size
    // the window.
    form.Left = bounds.left;
    form.Top = bounds.top;
    form.Width = bounds.right - bounds.left;
    form.Height = bounds.bottom - bounds.top;
    // The model's OK or Cancel command runs while the window still exists, before EndDialog closes
    // it.
    dialog_.Command(result == ModalResult::OK ? "btnOK" : "btnCancel");
    EndDialog(window_, result == ModalResult::OK ? IDOK : IDCANCEL);
}

}  // namespace webrill::ui::win32
