// The options dialog's Windows front end end to end, under wine with a virtual display: a host
// opens it through ShowOptionsDialog while a second thread drives the real window with the
// messages and input a user's clicks and keys give its controls.
#include "windows_host_fixture.h"

#include <commctrl.h>

#include <cstring>
#include <cwchar>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "ui/win32/control_ids.h"

namespace {

using namespace webrill::testing;
using webrill::ui::win32::IdOf;

constexpr DWORD kWaitMs = 10000;

bool WaitUntil(const std::function<bool()>& done, DWORD timeoutMs = kWaitMs) {
    for (const ULONGLONG end = GetTickCount64() + timeoutMs; GetTickCount64() < end; Sleep(20)) {
        if (done()) return true;
    }
    return done();
}

struct WindowSearch {
    int Id;
    HWND Except, Found;
};

BOOL CALLBACK CheckWindow(HWND window, LPARAM data) {
    auto& search = *reinterpret_cast<WindowSearch*>(data);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process == GetCurrentProcessId() && window != search.Except && IsWindowVisible(window) &&
        GetDlgItem(window, search.Id) != nullptr)
        search.Found = window;
    return search.Found == nullptr;
}

// A visible window of this process with that control, other than except: the dialog, an input box.
HWND WaitForWindowWith(int controlId, HWND except = nullptr, DWORD timeoutMs = kWaitMs) {
    WindowSearch search{controlId, except, nullptr};
    WaitUntil(
        [&] {
            EnumWindows(CheckWindow, reinterpret_cast<LPARAM>(&search));
            return search.Found != nullptr;
        },
        timeoutMs);
    return search.Found;
}

std::wstring TextOf(HWND window) {
    wchar_t text[512] = L"";
    GetWindowTextW(window, text, 512);
    return text;
}

// A button pressed (posted: a press that opens a modal box must not hold this thread).
void Press(HWND button) {
    PostMessageW(button, BM_CLICK, 0, 0);
}

void Key(HWND window, UINT key) {
    PostMessageW(window, WM_KEYDOWN, key, 1);
    PostMessageW(window, WM_KEYUP, key, 0xC0000001);
}

// Keys typed into a control, one character after the other.
void Type(HWND control, const std::wstring& text) {
    for (wchar_t c : text)
        PostMessageW(control, WM_CHAR, c, 1);
}

// A click at a point of a control: the cursor moved there, the button pressed and let go.
void ClickAt(HWND control, RECT area) {
    POINT at{(area.left + area.right) / 2, (area.top + area.bottom) / 2};
    POINT screen = at;
    ClientToScreen(control, &screen);
    SetCursorPos(screen.x, screen.y);
    PostMessageW(control, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
    PostMessageW(control, WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
}

void ClickSideBar(HWND dialog, int row) {
    HWND sideBar = GetDlgItem(dialog, IdOf("SideBar"));
    RECT item{};
    SendMessageW(sideBar, LB_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    ClickAt(sideBar, item);
}

RECT CellRect(HWND list, int row, int column) {
    RECT cell{};
    cell.top = column;
    cell.left = LVIR_BOUNDS;
    SendMessageW(list, LVM_GETSUBITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&cell));
    if (column == 0) cell.right = cell.left + static_cast<int>(SendMessageW(list, LVM_GETCOLUMNWIDTH, 0, 0));
    return cell;
}

std::wstring CellText(HWND list, int row, int column) {
    wchar_t text[256] = L"";
    LVITEMW item{};
    item.iSubItem = column;
    item.pszText = text;
    item.cchTextMax = 256;
    SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    return text;
}

// The first tree line whose text passes the test, depth first; null when there is none.
HTREEITEM FindLine(HWND tree, const std::function<bool(const std::wstring&)>& wanted,
                   HTREEITEM from = nullptr) {
    for (auto item = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM,
                                                              from == nullptr ? TVGN_ROOT : TVGN_CHILD,
                                                              reinterpret_cast<LPARAM>(from)));
         item != nullptr; item = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_NEXT,
                                                                          reinterpret_cast<LPARAM>(item)))) {
        wchar_t text[256] = L"";
        TVITEMW data{};
        data.mask = TVIF_TEXT;
        data.hItem = item;
        data.pszText = text;
        data.cchTextMax = 256;
        SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&data));
        if (wanted(text)) return item;
        if (HTREEITEM found = FindLine(tree, wanted, item)) return found;
    }
    return nullptr;
}

// The tree's lines, for a failure's message.
std::string Lines(HWND tree) {
    std::string lines;
    FindLine(tree, [&](const std::wstring& text) {
        for (wchar_t c : text)
            lines += c < 128 ? static_cast<char>(c) : '?';
        lines += "\n";
        return false;
    });
    return lines;
}

HTREEITEM WaitForLine(HWND tree, const std::wstring& start, const std::wstring& end = {}) {
    HTREEITEM found = nullptr;
    WaitUntil([&] {
        found = FindLine(
            tree, [&](const std::wstring& text) { return text.starts_with(start) && text.ends_with(end); });
        return found != nullptr;
    });
    return found;
}

void ClickLine(HWND tree, HTREEITEM item) {
    RECT label{};
    std::memcpy(&label, &item, sizeof item);
    SendMessageW(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&label));
    ClickAt(tree, label);
}

// Answers the input box the dialog opens with text, and presses its OK.
void AnswerInputBox(HWND dialog, const std::wstring& text) {
    HWND box = WaitForWindowWith(IdOf("InputEdit"), dialog);
    ASSERT_NE(box, nullptr) << "no input box";
    SetWindowTextW(GetDlgItem(box, IdOf("InputEdit")), text.c_str());
    Press(GetDlgItem(box, IDOK));
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(box); }));
}

BOOL CALLBACK CheckTitle(HWND window, LPARAM data) {
    auto& search = *reinterpret_cast<std::pair<const wchar_t*, HWND>*>(data);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    wchar_t title[128] = L"";
    GetWindowTextW(window, title, 128);
    if (process == GetCurrentProcessId() && IsWindowVisible(window) && std::wcscmp(title, search.first) == 0)
        search.second = window;
    return search.second == nullptr;
}

// A message box the dialog shows, by its title, answered with a button (IDYES, IDNO, IDOK).
void AnswerBox(const wchar_t* title, int button) {
    std::pair<const wchar_t*, HWND> search{title, nullptr};
    ASSERT_TRUE(WaitUntil([&] {
        EnumWindows(CheckTitle, reinterpret_cast<LPARAM>(&search));
        return search.second != nullptr;
    })) << "no box titled "
        << std::string(title, title + std::wcslen(title));
    HWND box = search.second;
    ASSERT_NE(GetDlgItem(box, button), nullptr);
    Press(GetDlgItem(box, button));
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(box); }));
}

// A file named in the common save dialog the dialog opens.
void AnswerSaveDialog(HWND dialog, const std::string& path) {
    constexpr int kFileName = 0x47c;  // the common dialogs' file name field, an edit in a combo box
    HWND box = WaitForWindowWith(kFileName, dialog);
    ASSERT_NE(box, nullptr) << "no save dialog";
    HWND field = GetDlgItem(box, kFileName);
    for (const wchar_t* inner : {L"ComboBox", L"Edit"}) {
        if (HWND child = FindWindowExW(field, nullptr, inner, nullptr)) field = child;
    }
    SetWindowTextA(field, path.c_str());
    Press(GetDlgItem(box, IDOK));
}

std::string ReadText(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

BOOL CALLBACK CloseOwnedWindow(HWND window, LPARAM data) {
    auto& [owner, closing] = *reinterpret_cast<std::pair<HWND, bool>*>(data);
    if (GetWindow(window, GW_OWNER) != owner || !IsWindowVisible(window)) return TRUE;
    if (HWND no = GetDlgItem(window, IDNO))
        Press(no);
    else
        PostMessageW(window, WM_COMMAND, IDCANCEL, 0);
    closing = true;
    return TRUE;
}

// A script that stopped early leaves its windows open: the boxes over the dialog are answered No
// or cancelled, then the dialog is cancelled, until it is gone (a box may still be on its way).
void CloseAll(HWND dialog) {
    for (const ULONGLONG end = GetTickCount64() + kWaitMs; IsWindow(dialog) && GetTickCount64() < end;
         Sleep(100)) {
        std::pair<HWND, bool> search{dialog, false};
        EnumWindows(CloseOwnedWindow, reinterpret_cast<LPARAM>(&search));
        if (!search.second) PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    }
}

class WindowsDialogTest : public WindowsHostTest {
  protected:
    // Opens the dialog through the export, owned by owner, while script drives it from a thread
    // of its own; the script's failures close the dialog.
    int32_t ShowDialog(const std::function<void(HWND dialog)>& script, HWND owner = nullptr) {
        std::thread driver([&] {
            HWND dialog = WaitForWindowWith(IdOf("SideBar"));
            ASSERT_NE(dialog, nullptr) << "the dialog did not open";
            script(dialog);
            if (::testing::Test::HasFatalFailure()) CloseAll(dialog);
        });
        auto show = ExportOf<TShowOptionsDialog>(library, "ShowOptionsDialog");
        TPluginCallRec call = rec;
        if (owner != nullptr)
            ParamsList(params.Raw())
                .SetValue("OWNERFORM",
                          webrill::abi::VarInt32(static_cast<int32_t>(reinterpret_cast<intptr_t>(owner))),
                          true);
        show(&call);
        driver.join();
        return static_cast<int32_t>(call.ResultValue);
    }
    std::string Ini() { return folder.File("webrill.ini"); }
};

TEST_F(WindowsDialogTest, AFilterRowAndARegularExpressionItemAreStoredAndOKReloadsTheRunningInstance) {
    LoadAsParser(Ini());
    const int32_t result = ShowDialog([](HWND dialog) {
        // A spin's arrow key, on the page shown first.
        HWND timeout = GetDlgItem(dialog, IdOf("spReqTimeout"));
        Key(timeout, VK_UP);
        ASSERT_TRUE(WaitUntil([&] {
            return GetWindowTextLengthW(timeout) == 3 &&
                   GetDlgItemInt(dialog, IdOf("spReqTimeout"), nullptr, FALSE) == 301;
        }));

        // The filter page: a row added, its cells chosen and typed as a user does.
        ClickSideBar(dialog, 1);
        HWND grid = GetDlgItem(dialog, IdOf("Filters"));
        ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(grid); }));
        Press(GetDlgItem(dialog, IdOf("btnAddFilter")));
        ASSERT_TRUE(WaitUntil([&] { return SendMessageW(grid, LVM_GETITEMCOUNT, 0, 0) == 1; }));
        EXPECT_EQ(CellText(grid, 0, 3), L"Ignore");  // a new row shows (and stores) its first choices
        HWND list = GetDlgItem(dialog, IdOf("FiltersList"));
        for (int column : {0, 3}) {  // a click opens the cell's list; Down takes the next choice
            ClickAt(grid, CellRect(grid, 0, column));
            ASSERT_TRUE(WaitUntil(
                [&] { return IsWindowVisible(list) && SendMessageW(list, CB_GETDROPPEDSTATE, 0, 0); }));
            Key(list, VK_DOWN);
            Key(list, VK_RETURN);
            ASSERT_TRUE(WaitUntil(
                [&] { return CellText(grid, 0, column) == (column == 0 ? L"Contains" : L"Parse"); }));
        }
        // The keys: the type column chosen with Left and Right, its list opened with F4.
        Key(grid, VK_LEFT);
        Key(grid, VK_LEFT);
        Key(grid, VK_F4);
        ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(list); }));
        Key(list, VK_DOWN);
        ASSERT_TRUE(WaitUntil([&] { return CellText(grid, 0, 1) == L"Reg. expr."; }));
        ClickAt(grid, CellRect(grid, 0, 2));
        HWND edit = GetDlgItem(dialog, IdOf("FiltersEdit"));
        ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(edit); }));
        SetWindowTextW(edit, L"^GET");
        EXPECT_EQ(CellText(grid, 0, 2), L"^GET");

        // The item page: an item added through the input box, made a regular expression with
        // its in-place list, and its pattern typed into the input box its value opens.
        ClickSideBar(dialog, 2);
        HWND tree = GetDlgItem(dialog, IdOf("Param"));
        ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(tree); }));
        Press(GetDlgItem(dialog, IdOf("btnAdd")));
        AnswerInputBox(dialog, L"Temperature");
        HTREEITEM type = WaitForLine(tree, L"Parser''s type : ", L"None");
        ASSERT_NE(type, nullptr) << Lines(tree);
        ClickLine(tree, type);
        HWND choices = GetDlgItem(dialog, IdOf("ParamList"));
        ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(choices); }));
        Type(choices, L"R");
        HTREEITEM pattern = WaitForLine(tree, L"Regular expression : ");
        ASSERT_NE(pattern, nullptr);
        ClickLine(tree, pattern);
        AnswerInputBox(dialog, L"temp=([0-9.]+)");
        ASSERT_NE(WaitForLine(tree, L"Regular expression : ", L"temp=([0-9.]+)"), nullptr);

        // The response: a text with a character beyond ASCII.
        ClickSideBar(dialog, 4);
        HWND type2 = GetDlgItem(dialog, IdOf("comboRespType"));
        ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(type2); }));
        Type(type2, L"T");
        HWND memo = GetDlgItem(dialog, IdOf("edtHTMLResp"));
        ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(memo); }));
        SendMessageW(memo, EM_SETSEL, 0, -1);
        Type(memo, L"Danke \u20AC");
        ASSERT_TRUE(WaitUntil([&] { return GetWindowTextLengthW(memo) == 7; }));
        Press(GetDlgItem(dialog, IDOK));
    });
    ASSERT_EQ(result, WR_DIALOG_ACCEPTED);
    const std::string stored = ReadText(Ini());
    EXPECT_NE(stored.find("Filter=1||1||^GET||1%0D%0A"), std::string::npos) << stored;
    EXPECT_NE(stored.find("Parser config=Temperature|TEMPERATURE|6|String|"), std::string::npos) << stored;
    EXPECT_NE(stored.find("|temp=([0-9.]%2B)|1|"), std::string::npos) << stored;
    EXPECT_NE(stored.find("Response type=3"), std::string::npos) << stored;
    EXPECT_NE(stored.find("Request timeout=301"), std::string::npos) << stored;

    // The running instance works with what was stored: the new item's variable and the answer.
    TPluginCallRec call = rec;
    call.DataSourceId = 1;
    call.ClientId = 5;
    call.DataType = WR_DATA_TEXT;
    std::string request = "GET /sensor?temp=21.5 HTTP/1.0\r\n\r\n";
    call.Data = request.data();
    call.DataSize = static_cast<int32_t>(request.size());
    processData(&call);
    ASSERT_EQ(+call.ResultType, uint32_t{WR_DATA_LIST});
    std::string temperature;
    ParamsList row(reinterpret_cast<TzunParamsList*>(call.ResultValue));
    for (int32_t i = 0; i < row.Count(); ++i) {
        if (webrill::abi::ItemName(*row.Items(i)) == "TEMPERATURE")
            temperature = webrill::abi::VarToText(row.Items(i)->Value);
    }
    EXPECT_EQ(temperature, "21.5");
    EXPECT_NE(SentTo(5).find("\r\n\r\nDanke \x80"), std::string::npos) << SentTo(5);
    UnloadAndRelease();
}

TEST_F(WindowsDialogTest, CancelKeepsOnlyThePlacementAndTheDialogOpensOverItsOwner) {
    LoadAsParser(Ini());
    HWND owner = CreateWindowExW(0, L"STATIC", L"Host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 200, 150, 700, 560,
                                 nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(owner, nullptr);
    const int32_t result = ShowDialog(
        [owner](HWND dialog) {
            RECT host{}, shown{};
            GetWindowRect(owner, &host);
            GetWindowRect(dialog, &shown);
            EXPECT_NEAR((shown.left + shown.right) / 2, (host.left + host.right) / 2, 1);
            EXPECT_NEAR((shown.top + shown.bottom) / 2, (host.top + host.bottom) / 2, 1);
            EXPECT_EQ(GetWindow(dialog, GW_OWNER), owner);
            SetWindowTextW(GetDlgItem(dialog, IdOf("spMaxSize")), L"10");
            SetWindowPos(dialog, nullptr, 40, 50, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
            Press(GetDlgItem(dialog, IDCANCEL));
        },
        owner);
    EXPECT_EQ(result, WR_DIALOG_NOT_ACCEPTED);
    const std::string stored = ReadText(Ini());
    EXPECT_EQ(stored.find("Max request size"), std::string::npos) << stored;
    EXPECT_NE(stored.find("Left=40"), std::string::npos) << stored;
    EXPECT_NE(stored.find("Top=50"), std::string::npos) << stored;
    ShowDialog(  // the next dialog opens where the last one was left, not over its owner
        [](HWND dialog) {
            RECT shown{};
            GetWindowRect(dialog, &shown);
            EXPECT_EQ(shown.left, 40);
            EXPECT_EQ(shown.top, 50);
            Press(GetDlgItem(dialog, IDCANCEL));
        },
        owner);
    DestroyWindow(owner);
    UnloadAndRelease();
}

TEST_F(WindowsDialogTest, NumbersAreEditedInPlaceAndADeletionAsksInAnAttentionBox) {
    std::ofstream(Ini())
        << "[Common]\nParser config=Code|CODE|3|String|4|2|||||%0D%0AOther|OTHER|0|String|||||||%0D%0A\n";
    LoadAsParser(Ini());
    const int32_t result = ShowDialog([](HWND dialog) {
        ClickSideBar(dialog, 2);
        HWND tree = GetDlgItem(dialog, IdOf("Param"));
        ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(tree); }));
        HTREEITEM position = WaitForLine(tree, L"Fixed position : ", L"4");
        ASSERT_NE(position, nullptr) << Lines(tree);
        ClickLine(tree, position);
        HWND spin = GetDlgItem(dialog, IdOf("ParamSpin"));
        ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(spin); }));
        SendMessageW(spin, EM_SETSEL, 0, -1);
        Type(spin, L"12");
        ASSERT_NE(WaitForLine(tree, L"Fixed position : 12"), nullptr) << Lines(tree);

        HTREEITEM other = WaitForLine(tree, L"Other");
        ASSERT_NE(other, nullptr);
        ClickLine(tree, other);
        HWND remove = GetDlgItem(dialog, IdOf("btnDel"));
        ASSERT_TRUE(WaitUntil([&] { return IsWindowEnabled(remove) && !IsWindowVisible(spin); }));
        Press(remove);
        AnswerBox(L"Attention", IDNO);
        EXPECT_NE(FindLine(tree, [](const std::wstring& text) { return text == L"Other"; }), nullptr);
        Press(remove);
        AnswerBox(L"Attention", IDYES);
        ASSERT_TRUE(WaitUntil([&] {
            return FindLine(tree, [](const std::wstring& text) { return text == L"Other"; }) == nullptr;
        })) << Lines(tree);
        Press(GetDlgItem(dialog, IDOK));
    });
    ASSERT_EQ(result, WR_DIALOG_ACCEPTED);
    const std::string stored = ReadText(Ini());
    EXPECT_NE(stored.find("Parser config=Code|CODE|3|String|12|2|"), std::string::npos) << stored;
    EXPECT_EQ(stored.find("OTHER"), std::string::npos) << stored;
    UnloadAndRelease();
}

TEST_F(WindowsDialogTest, SavingFiltersTakesANewNameAndAsksBeforeReplacingAFile) {
    std::ofstream(Ini()) << "[Common]\nFilter=1||0||/favicon.ico||0%0D%0A\n";
    LoadAsParser(Ini());
    const std::string saved = folder.File("mine.flt");
    const int32_t result = ShowDialog([&](HWND dialog) {
        ClickSideBar(dialog, 1);
        HWND save = GetDlgItem(dialog, IdOf("btnFilterSave"));
        ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(save); }));
        Press(save);
        AnswerSaveDialog(dialog, saved);
        ASSERT_TRUE(WaitUntil([&] { return ReadText(saved).find("/favicon.ico") != std::string::npos; }));
        std::ofstream(saved, std::ios::trunc) << "kept";
        Press(save);
        AnswerSaveDialog(dialog, saved);
        AnswerBox(L"Attention", IDNO);
        EXPECT_EQ(ReadText(saved), "kept");
        Press(save);
        AnswerSaveDialog(dialog, saved);
        AnswerBox(L"Attention", IDYES);
        ASSERT_TRUE(WaitUntil([&] { return ReadText(saved).find("/favicon.ico") != std::string::npos; }));
        Press(GetDlgItem(dialog, IDCANCEL));
    });
    EXPECT_EQ(result, WR_DIALOG_NOT_ACCEPTED);
    UnloadAndRelease();
}

TEST_F(WindowsDialogTest, ALanguageFileBesideThePlugInTranslatesTheWindowInItsCodePageAndDirection) {
    // The plug-in and its front end copied into a folder with a Russian language file.
    const std::filesystem::path built = std::filesystem::path(WEBRILL_DLL_PATH).parent_path();
    const std::filesystem::path copy = folder.File("translated");
    std::filesystem::create_directories(copy);
    for (const char* name : {"webrill.dll", "webrill-options.dll"})
        std::filesystem::copy_file(built / name, copy / name);
    std::ofstream(copy / "webrill.lng", std::ios::binary)
        << "[Languages]\r\n$EN = #1\r\n$RU = #2 (Default)\r\nDefault=RU\r\n//Charset=windows-1251\r\n"
           "//BiDiMode=RightToLeft\r\n\r\nEN:>General\r\nRU:>\xCE\xE1\xF9\xE8\xE5\r\n\r\n"
           "EN:>Cancel\r\nRU:>\xCE\xF2\xEC\xE5\xED\xE0\r\n\r\n";
    LoadLibraryFrom((copy / "webrill.dll").string());
    LoadAsParser(Ini());
    ShowDialog([](HWND dialog) {
        wchar_t entry[64] = L"";
        SendMessageW(GetDlgItem(dialog, IdOf("SideBar")), LB_GETTEXT, 0, reinterpret_cast<LPARAM>(entry));
        EXPECT_STREQ(entry, L"\u041E\u0431\u0449\u0438\u0435");
        EXPECT_EQ(TextOf(GetDlgItem(dialog, IDCANCEL)), L"\u041E\u0442\u043C\u0435\u043D\u0430");
        EXPECT_EQ(TextOf(GetDlgItem(dialog, IdOf("lblTitle"))), std::wstring(entry));
        EXPECT_NE(GetWindowLongW(dialog, GWL_EXSTYLE) & WS_EX_LAYOUTRTL, 0);
        Press(GetDlgItem(dialog, IDCANCEL));
    });
    UnloadAndRelease();
}

}  // namespace
