/*
 * Builds the options form and runs its commands. The constructor creates the controls by name with
 * their defaults, stores the message texts as menu item captions, and sets up a file chooser and a
 * parser item editor over the tree and its buttons. Create then translates the form, loads the
 * settings, and fills the item tree and the filter grid from the text each keeps in its Hint.
 * Command maps a control name to its handler. ClickOK writes both lists back into those Hints;
 * Close then saves the settings, or only the window placement when the dialog was not accepted.
 */
#include "ui/options_dialog.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/files.h"
#include "platform/locale_info.h"
#include "rules/text_tokens.h"
#include "settings/settings_bridge.h"
#include "texts/language_translator.h"
#include "texts/text_resources.h"
#include "ui/filter_grid.h"

namespace webrill::ui {

namespace {

// Added to the form width in Create to make room for the side bar.
constexpr int32_t kSideBarWidth = 120;
// A line without a leading space starts a group, and an indented line is an entry written as
// caption;icon. Here the header starts group 0, and General through Response become entries 0 to
// 4, matching pages p_0_0 to p_0_4.
constexpr char kSideBarText[] =
    "Parser\r\n General;0\r\n Filter;1\r\n Data parsing;2\r\n Data format;3\r\n Response;4";
// Pairs of description and mask separated by "|", shared by the open and save dialogs.
constexpr char kFileFilter[] = "Binding files (*.bnd)|*.bnd|Filter files (*.flt)|*.flt|All files (*.*)|*.*";

struct DialogTextEntry {
    const char* Name;
    const char* Text;
};
// Texts by name. MakeDialogTexts turns each into a menu item caption on the form, and DialogText
// reads it back by name.
constexpr DialogTextEntry kDialogTexts[] = {
    {"MsgAttention", "Attention"},
    {"MsgAreYousure", "Are you sure?"},
    {"MsgClearBefore", "Do you want to clear the list before file loading?"},
    {"MsgReplaceFile", "%s already exists. Do you want to replace it?"},
    {"MsgNoHelp", "The help file %s is missing."},
    {"MsgNoHelpViewer", "No program could show the help file %s."},
    {"MsgOutOfRange", "The stored value is outside the range %s to %s."},
    {"MsgCannotOpen", "Cannot open file \"%s\""},
    {"MsgCannotCreate", "Cannot create file \"%s\""},
    {"MsgFileEmpty", "File is empty"},
    {"QueryDialog", "Input query"},
    {"NewItem", "New item"},
    {"MsgInvalidPar", "An invalid parameter value %s. The value must be a positive number."},
    {"ITEMS1", "ITEMS"},
    {"ItemName", "Item name"},
    {"ItemType", "Parser''s type"},
    {"ItemDataType", "Data type"},
    {"ItemDefault", "Default value"},
    {"ItemFixPos", "Fixed position"},
    {"ItemFixedLen", "Fixed length"},
    {"ItemFieldsDel", "Fields delimiter"},
    {"ItemDelPos", "Ordinal number"},
    {"ItemRegExp", "Regular expression"},
    {"ItemRegExpPos", "Entrance position"},
    {"EnterName", "Enter item name"},
    {"EnterSep", "Enter fields delimiter"},
    {"EnterDesc", "Enter item description"},
    {"EnterDef", "Enter default value"},
    {"EnterRegExp", "Enter regular expression"},
};

// The help sections of the pages, named after their help contexts.
constexpr std::pair<const char*, const char*> kHelpAnchors[] = {
    {"p_0_0", "context-50"},  {"p_0_1", "context-80"}, {"p_0_2", "context-185"},
    {"p_0_3", "context-186"}, {"p_0_4", "context-60"},
};

// The code page of a language file's character set, by the names front ends know it by.
std::string CodePageOf(int32_t charset) {
    // Searched in order. Any charset not listed, 0 included, falls back to windows-1252.
    static const std::pair<int32_t, const char*> kCodePages[] = {
        {238, "windows-1250"}, {204, "windows-1251"}, {161, "windows-1253"}, {162, "windows-1254"},
        {177, "windows-1255"}, {178, "windows-1256"}, {186, "windows-1257"}, {163, "windows-1258"},
        {222, "windows-874"},  {128, "Shift_JIS"},    {129, "windows-949"},  {130, "johab"},
        {134, "GBK"},          {136, "Big5"},
    };
    for (const auto& [set, name] : kCodePages) {
        if (set == charset) return name;
    }
    return "windows-1252";
}

// A locale of 0 or less leaves LocaleName at its default. RightToLeft is set only when BiDiMode
// begins with "righttoleft", compared case-sensitively.
DialogLook LookOf(const texts::LanguageDirectives& directives) {
    DialogLook look;
    look.TextCodePage = CodePageOf(directives.Charset);
    if (directives.Locale > 0)
        look.LocaleName = platform::ReadLocaleInfo(static_cast<uint32_t>(directives.Locale)).Name;
    look.RightToLeft = directives.BiDiMode.starts_with("righttoleft");
    return look;
}

// Right and bottom are found by adding the size: Left 576 and Width 351 give Right 927.
module::TRect BoundsOf(const TControl& form) {
    return {form.Left, form.Top, form.Left + form.Width, form.Top + form.Height};
}

}  // namespace

// Entries that come before any header go to group 0. The entry counter restarts at each header,
// and blank lines are skipped without counting.
std::vector<SideBarEntry> ParseSideBar(std::string_view text) {
    std::vector<SideBarEntry> entries;
    int group = -1, entry = 0;
    for (const std::string& line : rules::SplitRuleLines(text)) {
        if (line.empty()) continue;
        if (line[0] != ' ') {
            ++group;
            entry = 0;
            continue;
        }
        SideBarEntry item;
        item.Group = group < 0 ? 0 : group;
        item.Entry = entry++;
        const size_t semicolon = line.find(';');
        item.Caption = rules::TrimControls(line.substr(0, semicolon));
        if (semicolon != std::string::npos) {
            // At most three characters after the semicolon are read, and only an all-digit run
            // becomes the icon: ";12" gives 12, while ";1a" leaves the icon unset.
            const std::string icon = line.substr(semicolon + 1, 3);
            if (!icon.empty() && icon.find_first_not_of("0123456789") == std::string::npos)
                item.Icon = std::stoi(icon);
        }
        entries.push_back(item);
    }
    return entries;
}

// Creates the control with the form as its parent and returns a reference. Only types derived from
// TControl take the caption argument, so menu items set their caption through the returned
// reference.
template <class T>
T& TfrmOption::Make(const std::string& name, const std::string& caption, int32_t tag) {
    auto* control = new T(this, name, tag);  // owned by the form
    if constexpr (std::is_base_of_v<TControl, T>) control->Caption = caption;
    return *control;
}

// The order of steps matters. The pages must exist before the item editor looks up Param, btnDel
// and btnSave. The dialog texts must exist before anything calls DialogText, and files_ must exist
// before items_ takes a reference to it. Create runs last, once both helpers exist.
TfrmOption::TfrmOption(module::TzunPlugin& instance, std::vector<std::string> settingsLines,
                       std::string regExpErrorFormat, IDialogServices& services)
    : TControl(nullptr, "frmOption"),
      instance_(instance),
      settingsLines_(std::move(settingsLines)),
      regExpErrorFormat_(std::move(regExpErrorFormat)),
      services_(services) {
    // Design size; Create later widens it by kSideBarWidth.
    Left = 576;
    Top = 229;
    Width = 351;
    Height = 420;
    Make<TButton>("btnOK", "OK");
    Make<TButton>("btnCancel", "Cancel");
    Make<TLabel>("lblTitle", "", kNoTranslationTag);
    // Page names follow p_group_entry, the form that SelectEntry builds and kHelpAnchors uses as
    // keys.
    Make<TPageBook>("nb", "", kNoTranslationTag).Pages = {"p_0_0", "p_0_1", "p_0_2", "p_0_3", "p_0_4"};
    MakeGeneralPage();
    MakeFilterPage();
    MakeItemPage();
    MakeFormatPage();
    MakeResponsePage();
    auto& openDialog = Make<TFileDialog>("OpenDialog");
    auto& saveDialog = Make<TFileDialog>("SaveDialog");
    openDialog.Filter = saveDialog.Filter = kFileFilter;
    MakeDialogTexts();
    // Captures this, so the chooser and the editor read texts through the form's menu items.
    auto text = [this](const std::string& name) { return DialogText(name); };
    files_ = std::make_unique<FileChooser>(
        FileChooser::Parts{openDialog, saveDialog, services_, text, instance_.ModuleFolder});
    items_ = std::make_unique<TParserItemEditor>(
        TParserItemEditor::Parts{*Control<TItemTree>("Param"), *Control<TButton>("btnDel"),
                                 *Control<TButton>("btnSave"), services_, text, regExpErrorFormat_, *files_});
    Create();
}

void TfrmOption::MakeGeneralPage() {
    Make<TLabel>("lblMaxSize", "Maximum request size (0 - unlimited)");
    Make<TSpinEdit>("spMaxSize").Value = 65535;
    Make<TLabel>("lblReqTimeout", "Request timeout (ms)");
    auto& timeout = Make<TSpinEdit>("spReqTimeout");
    timeout.Value = 300;
    timeout.MinValue = 100;
    timeout.MaxValue = 65535;
    Make<TCheckBox>("chkExportAll", "Export whole HTTP header").Checked = true;
    Make<TCheckBox>("chkParseInv", "Parse and export invalid or partial HTTP requests");
}

void TfrmOption::MakeFilterPage() {
    SetUpFilterGrid(Make<TFilterGrid>("Filters"));
    Make<TButton>("btnAddFilter", "Add item");
    Make<TButton>("btnDelFilter", "Delete item");
    Make<TButton>("btnFilterOpen").Hint = "Load from file";
    auto& save = Make<TButton>("btnFilterSave");
    save.Hint = "Save to file";
    save.Enabled = false;
}

void TfrmOption::MakeItemPage() {
    Make<TLabel>("lblParam", "Parser items");
    Make<TItemTree>("Param");
    Make<TButton>("btnAdd", "Add item");
    Make<TButton>("btnDel", "Delete item").Enabled = false;
    Make<TButton>("btnOpen").Hint = "Load from file";
    auto& save = Make<TButton>("btnSave");
    save.Hint = "Save to file";
    save.Enabled = false;
    Make<TMenuItem>("pmAdd").Caption = "Add item";
    Make<TMenuItem>("pmChange").Caption = "Change item description";
    Make<TMenuItem>("pmDelete").Caption = "Delete item";
    Make<TMenuItem>("pmClear").Caption = "Clear items list";
}

void TfrmOption::MakeFormatPage() {
    Make<TLabel>("grpText", "Text items format");
    Make<TCheckBox>("LeftTrim", "Trim spaces from left");
    Make<TCheckBox>("RightTrim", "Trim spaces from right");
    Make<TLabel>("grpDateTime", "Date and time format");
    Make<TLabel>("lblFmtDate", "Date items");
    Make<TEdit>("FmtDate", "", kNoTranslationTag).Text = "DD.MM.YYYY";
    Make<TLabel>("lblFmtTime", "Time items");
    Make<TEdit>("FmtTime", "", kNoTranslationTag).Text = "HH\":\"NN\":\"SS";
    Make<TLabel>("lblFmtDateTime", "DateTime items");
    Make<TEdit>("FmtDateTime", "", kNoTranslationTag).Text = "DD.MM.YYYY HH\":\"NN\":\"SS";
    Make<TLabel>("lblFormatNote",
                 "Note: Any non alpha numerical characters must be quoted. Example: / or : "
                 "characters you must enter as \"/\" or \":\".");
    Make<TCheckBox>("chkUseNowDate", "Use current date for missing parts of date");
    Make<TCheckBox>("chkUseNowTime", "Use current time for missing parts of time");
    Make<TLabel>("lblLocale", "Locale/language ID");
    auto& locale = Make<TSpinEdit>("spLocaleID", "", kNoTranslationTag);
    locale.Value = 1033;
    locale.MinValue = 1;
    locale.MaxValue = 30000;
    // Shown in hexadecimal; the default 1033 is the 0x409 the note below names.
    locale.Hexadecimal = true;
    Make<TLabel>("lblLocaleNote", "Default value: 0x409 - English language");
}

void TfrmOption::MakeResponsePage() {
    Make<TLabel>("lblResp", "Response type/content type");
    auto& type = Make<TComboBox>("comboRespType");
    // ResponseTypeChanged depends on this order: the last three choices map to the pages of
    // nbResp.
    type.Items = {"Disabled", "403", "404", "Text", "From file", "From root folder"};
    type.ItemIndex = 1;
    auto& content = Make<TComboBox>("comboContType");
    content.Items = {"Autodetect", "text/plain", "text/html", "application/binary"};
    content.ItemIndex = 0;
    // One page for each response type from Text onward: "0" for Text, "1" for From file, "2" for
    // From root folder.
    Make<TPageBook>("nbResp", "", kNoTranslationTag).Pages = {"0", "1", "2"};
    Make<TLabel>("lblHTMLResp", "Response text or HTML");
    Make<TMemo>("edtHTMLResp", "", kNoTranslationTag).Lines = {"OK"};
    Make<TLabel>("lblHTMLFile", "File name and path");
    Make<TEdit>("edtHTMLFile", "", kNoTranslationTag);
    Make<TLabel>("lblHTMLFolder", "Folder with files");
    Make<TEdit>("edtHTMLFolder", "", kNoTranslationTag);
}

void TfrmOption::MakeDialogTexts() {
    for (const auto& entry : kDialogTexts)
        Make<TMenuItem>(entry.Name).Caption = entry.Text;
}

// Returns the name itself when no menu item has that name, so a missing text shows its key instead
// of nothing.
std::string TfrmOption::DialogText(const std::string& name) const {
    const auto* item = Control<TMenuItem>(name);
    return item != nullptr ? item->Caption : name;
}

void TfrmOption::Create() {
    // Parsed before TranslateForm, which rewrites the side bar captions.
    sideBar_ = ParseSideBar(kSideBarText);
    Width += kSideBarWidth;
    Caption = instance_.Description + " " + instance_.VersionText;
    // An exception from translating, loading the settings or reading the lists is kept in
    // CreationError. The combo repair, response pages and first entry after the block still run.
    try {
        TranslateForm();
        // The bounds are recorded before the settings load. The form is moved to the centred
        // bounds only when DialogBoundsChanged reports no change and CenterOnOwner supplies
        // bounds.
        instance_.RememberDialogBounds(BoundsOf(*this));
        settings::LoadSettings(instance_, *this, settingsLines_);
        module::TRect bounds = BoundsOf(*this);
        if (!instance_.DialogBoundsChanged(bounds) && instance_.CenterOnOwner(bounds)) {
            Left = bounds.Left;
            Top = bounds.Top;
        }
        // The stored item and filter lists arrive in the controls' Hint texts, and ClickOK writes
        // them back there.
        items_->ReadItemList(Control<TItemTree>("Param")->Hint);
        auto& filters = *Control<TFilterGrid>("Filters");
        filters.Rows = ReadFilterList(filters.Hint);
        // -1 means no current row, which keeps the delete button disabled.
        filters.CurrentRow = filters.Rows.empty() ? -1 : 0;
        UpdateFilterButtons();
    } catch (const std::exception& error) {
        CreationError = error.what();  // the dialog opens all the same
    }
    for (const char* name : {"comboRespType", "comboContType"}) {
        auto& list = *Control<TComboBox>(name);
        if (list.ItemIndex < 0) list.ItemIndex = 0;
    }
    ResponseTypeChanged();
    SelectEntry(0);
}

void TfrmOption::TranslateForm() {
    // Without a translator the form keeps its English texts. Any translator translates the form;
    // only a TLanguageTranslator also translates the shared type list and the side bar captions
    // and supplies the look.
    if (!instance_.Translator) return;
    instance_.Translator->TranslateObject(*this, instance_.Language, "EN");
    auto* translator = dynamic_cast<texts::TLanguageTranslator*>(instance_.Translator.get());
    if (translator == nullptr) return;
    // The parser type names are one text shared by every dialog, translated in place.
    ParserTypeList() = translator->TranslateText(ParserTypeList());
    for (SideBarEntry& entry : sideBar_)
        entry.Caption = translator->TranslateText(entry.Caption);
    look_ = LookOf(translator->Directives());
}

void TfrmOption::Command(std::string_view name) {
    static const std::pair<std::string_view, void (TfrmOption::*)()> kFormCommands[] = {
        {"btnOK", &TfrmOption::ClickOK},
        {"btnCancel", &TfrmOption::ClickCancel},
        {"btnAddFilter", &TfrmOption::AddFilter},
        {"btnDelFilter", &TfrmOption::DeleteFilter},
        {"btnFilterOpen", &TfrmOption::LoadFilters},
        {"btnFilterSave", &TfrmOption::SaveFilters},
        {"Filters", &TfrmOption::UpdateFilterButtons},
        {"comboRespType", &TfrmOption::ResponseTypeChanged},
        {"comboContType", &TfrmOption::ResponseTypeChanged},
        {"Help", &TfrmOption::ShowHelp},
    };
    // Form handlers are looked up first. Names not in the table go to the item editor, and any
    // other name is ignored. A button and its context menu twin, such as btnDel and pmDelete, run
    // the same command.
    for (const auto& [command, handler] : kFormCommands) {
        if (command == name) return (this->*handler)();
    }
    TParserItemEditor& items = *items_;
    if (name == "btnAdd" || name == "pmAdd") return items.AddItemCommand();
    if (name == "btnDel" || name == "pmDelete") return items.DeleteItemCommand();
    if (name == "pmChange") return items.ChangeDescription();
    if (name == "pmClear") return items.ClearItems(true);
    if (name == "btnOpen") return items.LoadItems();
    // SaveItems also writes the list into the tree's Hint, the same place ClickOK uses.
    if (name == "btnSave") return items.SaveItems(Control<TItemTree>("Param")->Hint);
}

std::vector<std::string> TfrmOption::FilterChoices(size_t column) const {
    return ShownChoices(*Control<TFilterGrid>("Filters"), column);
}

// Null for a row past the end, so callers can pass any index.
TFilterGrid::Row* TfrmOption::FilterRow(size_t row) const {
    auto& rows = Control<TFilterGrid>("Filters")->Rows;
    return row < rows.size() ? &rows[row] : nullptr;
}

// Only the first four columns have choices; any other column, or a missing row, gives -1.
int TfrmOption::FilterChoiceIndex(size_t row, size_t column) const {
    const TFilterGrid::Row* cells = FilterRow(row);
    return cells != nullptr && column < 4 ? ChoiceIndex(column, (*cells)[column]) : -1;
}

// Leaves the cell unchanged for a negative index, a missing row, a column past 3, or an index past
// the column's choices.
void TfrmOption::ChooseFilter(size_t row, size_t column, int index) {
    TFilterGrid::Row* cells = FilterRow(row);
    if (cells == nullptr || column >= 4 || index < 0) return;
    const auto& choices = FilterColumnChoices(column);
    if (static_cast<size_t>(index) < choices.size()) (*cells)[column] = choices[static_cast<size_t>(index)];
}

// ModuleFolder is joined by plain concatenation, so it must end with a separator. Only the file
// name of ModuleFileName is kept, with its extension changed: parser.so becomes parser.html.
std::string TfrmOption::HelpFile() const {
    return instance_.ModuleFolder +
           std::filesystem::path(instance_.ModuleFileName).replace_extension(".html").filename().string();
}

// Empty when the active page has no entry in kHelpAnchors.
std::string TfrmOption::HelpAnchor() const {
    const std::string& page = Control<TPageBook>("nb")->ActivePage;
    for (const auto& [name, anchor] : kHelpAnchors) {
        if (page == name) return anchor;
    }
    return {};
}

// A missing or non-regular file gives MsgNoHelp. Filesystem errors go into error_code and so count
// as a missing file instead of throwing. A viewer that fails gives MsgNoHelpViewer.
void TfrmOption::ShowHelp() {
    const std::string file = HelpFile();
    std::error_code error;
    if (!std::filesystem::is_regular_file(platform::PathOf(file), error))
        return services_.Warning(DialogText("MsgAttention"),
                                 texts::FormatMessage(DialogText("MsgNoHelp"), {PathForMessage(file)}));
    if (!services_.ShowHelp(file, HelpAnchor()))
        services_.Warning(DialogText("MsgAttention"),
                          texts::FormatMessage(DialogText("MsgNoHelpViewer"), {PathForMessage(file)}));
}

// The buttons depend on whether the new selection is an item, so they are refreshed with it.
void TfrmOption::SelectNode(TTreeNode* node) {
    Control<TItemTree>("Param")->Selected = node;
    items_->UpdateButtons();
}

void TfrmOption::Show() {
    // Tag picks the side bar entry to open on, encoded as SelectEntry expects.
    SelectEntry(Tag);
    items_->UpdateButtons();
}

// n encodes the group times ten plus the entry: 3 opens group 0, entry 3, which is page p_0_3, and
// sets the title to that entry's caption. A negative n opens entry 0. A number with no matching
// entry leaves the page and the title unchanged.
void TfrmOption::SelectEntry(int n) {
    if (n < 0) n = 0;
    for (const SideBarEntry& entry : sideBar_) {
        if (entry.Group != n / 10 || entry.Entry != n % 10) continue;
        Control<TPageBook>("nb")->ActivePage =
            "p_" + std::to_string(entry.Group) + "_" + std::to_string(entry.Entry);
        Control<TLabel>("lblTitle")->Caption = entry.Caption;
        return;
    }
}

// Hides the form and writes both lists into the Hints. The settings are saved later, when Close
// gets ModalResult OK.
void TfrmOption::ClickOK() {
    Visible = false;
    Control<TItemTree>("Param")->Hint = items_->WriteItemList();
    auto& filters = *Control<TFilterGrid>("Filters");
    filters.Hint = WriteFilterList(filters.Rows);
}

void TfrmOption::ClickCancel() {
    Visible = false;
}

// A result other than OK stores only the window placement. A failed save warns with the store's
// message, and exceptions become warnings instead of leaving Close.
void TfrmOption::Close(ModalResult result) {
    try {
        if (result != ModalResult::OK) {
            settings::SaveWindowSettings(instance_, *this, settingsLines_);  // the placement only
        } else if (!settings::SaveSettings(instance_, *this, settingsLines_)) {
            services_.Warning(DialogText("MsgAttention"), settings::UnwritableStoreMessage(instance_));
        }
    } catch (const std::exception& error) {
        services_.Warning(DialogText("MsgAttention"), error.what());
    }
}

// Item indices 0 to 2 (Disabled, 403, 404) hide the pages and disable the content type list.
// Indices 3 to 5 show page type minus 3, so From file (4) shows page "1".
void TfrmOption::ResponseTypeChanged() {
    const int32_t type = Control<TComboBox>("comboRespType")->ItemIndex;
    auto& pages = *Control<TPageBook>("nbResp");
    pages.Visible = type >= 3;
    if (pages.Visible) pages.ActivePage = std::to_string(type - 3);
    Control<TComboBox>("comboContType")->Enabled = pages.Visible;
}

// Delete needs a current row inside the list; save needs at least one row.
void TfrmOption::UpdateFilterButtons() {
    const auto& filters = *Control<TFilterGrid>("Filters");
    auto& save = *Control<TButton>("btnFilterSave");
    save.Enabled = !filters.Rows.empty();
    Control<TButton>("btnDelFilter")->Enabled =
        filters.CurrentRow >= 0 && static_cast<size_t>(filters.CurrentRow) < filters.Rows.size() &&
        save.Enabled;
}

void TfrmOption::AddFilter() {
    auto& filters = *Control<TFilterGrid>("Filters");
    filters.Rows.push_back(NewFilterRow());
    // The new row becomes current so it can be deleted at once.
    filters.CurrentRow = static_cast<int32_t>(filters.Rows.size()) - 1;
    UpdateFilterButtons();
}

void TfrmOption::DeleteFilter() {
    auto& filters = *Control<TFilterGrid>("Filters");
    if (filters.CurrentRow >= 0 && static_cast<size_t>(filters.CurrentRow) < filters.Rows.size()) {
        filters.Rows.erase(filters.Rows.begin() + filters.CurrentRow);
        // Deleting the last row moves the current row up by one; deleting the only row leaves -1.
        if (static_cast<size_t>(filters.CurrentRow) >= filters.Rows.size())
            filters.CurrentRow = static_cast<int32_t>(filters.Rows.size()) - 1;
    }
    UpdateFilterButtons();
}

// Like LoadItems, it asks about clearing before the file is chosen and clears only after rows have
// been read. A file in which ReadFilterFile finds no rows brings a warning and changes nothing.
void TfrmOption::LoadFilters() {
    auto& filters = *Control<TFilterGrid>("Filters");
    const bool replace =
        !filters.Rows.empty() && services_.Question(DialogText("MsgAttention"), DialogText("MsgClearBefore"));
    const auto path = files_->Open(2, "flt");
    if (!path) return;
    std::ifstream file(platform::PathOf(*path), std::ios::binary);
    if (!file)
        return services_.Warning(DialogText("MsgAttention"),
                                 texts::FormatMessage(DialogText("MsgCannotOpen"), {PathForMessage(*path)}));
    std::ostringstream text;
    text << file.rdbuf();
    auto rows = ReadFilterFile(text.str());
    if (rows.empty()) return services_.Warning(DialogText("MsgAttention"), DialogText("MsgFileEmpty"));
    if (replace) filters.Rows.clear();
    filters.Rows.insert(filters.Rows.end(), rows.begin(), rows.end());
    // A grid that had no current row starts at the first one.
    if (filters.CurrentRow < 0) filters.CurrentRow = 0;
    UpdateFilterButtons();
}

void TfrmOption::SaveFilters() {
    const auto path = files_->Save(2, "flt");
    if (!path) return;
    std::ofstream file(platform::PathOf(*path), std::ios::binary | std::ios::trunc);
    // Writes the rows straight to the file; the grid's Hint is updated only by ClickOK.
    if (!(file << WriteFilterFile(Control<TFilterGrid>("Filters")->Rows)) || !file.flush())
        services_.Warning(DialogText("MsgAttention"),
                          texts::FormatMessage(DialogText("MsgCannotCreate"), {PathForMessage(*path)}));
}

// Centres the pair with a 4-pixel gap: a panel of 471 and an OK width of 75 put OK at 158 and
// Cancel at 237.
void TfrmOption::PlaceBottomButtons(int32_t panelWidth) {
    auto& ok = *Control<TButton>("btnOK");
    auto& cancel = *Control<TButton>("btnCancel");
    ok.Left = panelWidth / 2 - ok.Width - 2;
    cancel.Left = ok.Left + ok.Width + 4;
}

// Save sits 2 pixels from the right edge, and load sits 5 pixels to its left.
void TfrmOption::PlaceFileButtons(TButton& load, TButton& save, int32_t panelWidth) {
    save.Left = panelWidth - save.Width - 2;
    load.Left = save.Left - 5 - load.Width;
}

}  // namespace webrill::ui
