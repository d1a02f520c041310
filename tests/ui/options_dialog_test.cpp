/*
 * Drives the options dialog through its fixture: Open builds a form, Command stands for a click on
 * the named control, and Close ends the modal run with the given result. Stored and StoredKeys
 * then read what was persisted. The scripted services stand in for the user. Answers, Inputs and
 * Files are consumed in order by the questions, input boxes and file dialogs that commands raise.
 * Warnings, Prompts, HelpShown and FileChoices record what the dialog asked or reported. Tests
 * cover defaults, what OK and Cancel persist, failed saves, the encoding of filter rows and parser
 * items, value checks, help anchors and page selection.
 */
#include "ui/options_dialog.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/registry_hive.h"
#include "rules/rule_items.h"
#include "settings/settings_store.h"
#include "ui/filter_grid.h"
#include "ui/options_dialog_fixture.h"

namespace webrill::ui {
namespace {

using testing::ReadFile;

// Every control starts from its built-in value when nothing is stored: the item tree has no root,
// the filter grid is empty and both save buttons are disabled. Response type 1 keeps the response
// sub-pages hidden and the content-type box disabled.
TEST_F(OptionsDialogTest, AFreshDialogShowsTheDefaults) {
    auto form = Open();
    EXPECT_EQ(form->Control<TSpinEdit>("spMaxSize")->Value, 65535);
    EXPECT_EQ(form->Control<TSpinEdit>("spReqTimeout")->Value, 300);
    EXPECT_TRUE(form->Control<TCheckBox>("chkExportAll")->Checked);
    EXPECT_FALSE(form->Control<TCheckBox>("chkParseInv")->Checked);
    EXPECT_EQ(form->Control<TEdit>("FmtDate")->Text, "DD.MM.YYYY");
    EXPECT_EQ(form->Control<TEdit>("FmtTime")->Text, "HH\":\"NN\":\"SS");
    EXPECT_EQ(form->Control<TSpinEdit>("spLocaleID")->Value, 1033);
    EXPECT_TRUE(form->Control<TSpinEdit>("spLocaleID")->Hexadecimal);
    EXPECT_EQ(form->Control<TComboBox>("comboRespType")->ItemIndex, 1);
    EXPECT_EQ(form->Control<TComboBox>("comboContType")->ItemIndex, 0);
    EXPECT_FALSE(form->Control<TComboBox>("comboContType")->Enabled);
    EXPECT_FALSE(form->Control<TPageBook>("nbResp")->Visible);
    EXPECT_EQ(form->Control<TMemo>("edtHTMLResp")->Lines, component::StringList{"OK"});
    EXPECT_FALSE(form->Control<TItemTree>("Param")->Root);
    EXPECT_TRUE(form->Control<TFilterGrid>("Filters")->Rows.empty());
    EXPECT_FALSE(form->Control<TButton>("btnFilterSave")->Enabled);
    EXPECT_FALSE(form->Control<TButton>("btnSave")->Enabled);
    EXPECT_EQ(form->Control<TLabel>("lblTitle")->Caption, "General");
    EXPECT_EQ(form->Control<TPageBook>("nb")->ActivePage, "p_0_0");
    EXPECT_EQ(form->Caption, "Webrill " + plugin.VersionText);
    EXPECT_EQ(form->Width, 351 + 120);
    EXPECT_EQ(form->Control<TControl>("lblTitle")->Tag, kNoTranslationTag);
}

// Cancel still persists the window placement; only OK writes the settings themselves. Each block
// ends with the form going out of scope, so the next Open reads the store afresh.
TEST_F(OptionsDialogTest, OkWritesEveryKeyAndCancelOnlyThePlacement) {
    {
        auto form = Open();
        form->Left = 10;
        form->Command("btnCancel");
        form->Close(ModalResult::Cancel);
    }
    // Exactly the four placement keys, in this order, and nothing from the controls.
    EXPECT_EQ(StoredKeys(), (std::vector<std::string>{"Left", "Top", "Height", "Width"}));
    {
        auto form = Open();
        EXPECT_EQ(form->Left, 10);  // the stored placement comes back
        form->Control<TSpinEdit>("spMaxSize")->Value = 1024;
        form->Command("btnOK");
        form->Close(ModalResult::OK);
    }
    // After OK the store holds 27 keys, written as text: the spin edit's 1024 becomes "1024" and
    // the untouched response type its default index "1".
    EXPECT_EQ(StoredKeys().size(), 27u);
    EXPECT_EQ(Stored("Max request size"), "1024");
    EXPECT_EQ(Stored("Response type"), "1");
}

#ifndef _WIN32  // a hive file that is no database exists only in the Linux registry emulation
// With CurrentIniFile empty the settings go to the registry, and with SecondRegistryRoot set to
// rrNone only the one key is tried. So exactly one warning is expected, naming the key path and
// the hive file.
TEST_F(OptionsDialogTest, OkWarnsWhenTheSettingsCannotBeWritten) {
    plugin.CurrentIniFile.clear();  // the registry, whose hive is not a database
    const std::filesystem::path hive = temp / "lm" / "hive.sqlite";
    std::filesystem::create_directories(hive.parent_path());
    // The temporary stream writes the text and closes at the end of the statement, so the hive
    // exists before Open.
    std::ofstream(hive) << "not a hive";
    plugin.SecondRegistryRoot = static_cast<int>(settings::TRegistryRoot::rrNone);
    plugin.RegistryPath = "Software\\Webrill";
    auto form = Open();
    form->Command("btnOK");
    form->Close(ModalResult::OK);
    EXPECT_EQ(services.Warnings, std::vector<std::string>{"registry key \"Software\\Webrill\" in " +
                                                          hive.string() + " cannot be written"});
}
#endif

// An empty path and a lone backslash both count as an unwritable key; the warning quotes the path
// as given and names the LocalMachine hive file.
TEST_F(OptionsDialogTest, AnEmptyRegistryPathIsAFailedSave) {
    plugin.CurrentIniFile.clear();
    plugin.SecondRegistryRoot = static_cast<int>(settings::TRegistryRoot::rrNone);
    for (const char* path : {"", "\\"}) {
        plugin.RegistryPath = path;
        // Cleared each round so that each path is checked for exactly one warning of its own.
        services.Warnings.clear();
        auto form = Open();
        form->Command("btnOK");
        form->Close(ModalResult::OK);
        EXPECT_EQ(services.Warnings,
                  std::vector<std::string>{
                      "registry key \"" + std::string(path) + "\" in " +
                      platform::RegistryHive::FilePath(platform::RegistryHiveName::LocalMachine) +
                      " cannot be written"});
    }
}

// What a new row displays must be what is saved: columns 0, 1 and 3 show their first choice, index
// 0, and are stored as code 0 unless changed.
TEST_F(OptionsDialogTest, ANewFilterRowStoresTheChoicesItShows) {
    auto form = Open();
    form->Command("btnAddFilter");
    auto& row = form->Control<TFilterGrid>("Filters")->Rows.at(0);
    for (size_t column : {0u, 1u, 3u})
        EXPECT_EQ(form->FilterChoiceIndex(0, column), 0) << column;  // what the grid shows first
    // The user picks "Contains", types the expression and leaves the rest as shown.
    form->ChooseFilter(0, 0, 1);
    row[2] = "/favicon.ico";
    form->Command("btnOK");
    form->Close(ModalResult::OK);
    // Fields are separated by "||" and each row ends in CRLF. The condition is code 1 from the
    // choice made, the two untouched choices are 0, and the expression is kept as typed.
    EXPECT_EQ(Stored("Filter"), "1||0||/favicon.ico||0\r\n");
    // The engine's parser takes the same line without its CRLF and accepts it.
    EXPECT_TRUE(rules::ParseFilterLine("1||0||/favicon.ico||0"));  // the engine keeps the row
}

// Item attributes whose stored value the dialog's lists do not contain are shown and saved
// unchanged, while known codes show their list text.
TEST_F(OptionsDialogTest, TypesTheListsDoNotKnowAreShownAndWrittenAsStored) {
    auto form = Open();
    // Item A has parser type 9 and data type Money, which the lists lack; item B has type 2 and an
    // empty data type.
    form->Items().ReadItemList("A|a|9|Money|||||d|||\r\nB|b|2||||||d|||\r\n");
    const struct {
        size_t item, attribute;
        const char* shown;
    } cases[] = {{0, 1, "9"}, {0, 2, "Money"}, {1, 1, "Query string field"}, {1, 2, "String"}};
    for (const auto& c : cases) {
        NodeAnchor anchor;
        ASSERT_TRUE(ReadAnchor(Attribute(*form, c.item, c.attribute).Text, anchor));
        EXPECT_EQ(anchor.Value, c.shown);
    }
    // Only B changes on writing: the String it showed is stored in place of the empty field, while
    // A's 9 and Money pass through.
    EXPECT_EQ(form->Items().WriteItemList(), "A|a|9|Money|||||d|||\r\nB|b|2|String|||||d|||\r\n");
}

// The help command opens the module folder's webrill.html at an anchor chosen by the side-bar
// entry shown, and warns when the file is absent.
TEST_F(OptionsDialogTest, HelpOpensAtTheSectionOfThePageShown) {
    auto form = Open();
    form->Command("Help");
    // Before the file is copied, Help only warns and opens nothing.
    EXPECT_EQ(services.Warnings,
              std::vector<std::string>{"The help file " + form->HelpFile() + " is missing."});
    EXPECT_EQ(form->HelpFile(), plugin.ModuleFolder + "webrill.html");
    std::filesystem::copy_file(std::string(WEBRILL_SOURCE_DIR) + "/docs/webrill.html", form->HelpFile());
    const std::string help = ReadFile(form->HelpFile());
    // One anchor per side-bar entry from 0 to 4, in order. Each must exist as an id in the shipped
    // help file, so the help opens at a real section.
    const char* anchors[] = {"context-50", "context-80", "context-185", "context-186", "context-60"};
    for (int entry = 0; entry < 5; ++entry) {
        form->SelectEntry(entry);
        form->Command("Help");
        ASSERT_FALSE(services.HelpShown.empty());
        EXPECT_EQ(services.HelpShown.back(), std::pair(form->HelpFile(), std::string(anchors[entry])));
        EXPECT_NE(help.find("id=\"" + std::string(anchors[entry]) + "\""), std::string::npos)
            << anchors[entry];
    }
}

// Filter rows are shown as texts but stored as numeric codes per choice column, with the free-text
// expression kept as typed apart from its bars.
TEST_F(OptionsDialogTest, FilterRowsTravelAsCodes) {
    auto form = Open();
    form->Command("btnAddFilter");
    // Both filter buttons become enabled once the grid has a row.
    EXPECT_TRUE(form->Control<TButton>("btnFilterSave")->Enabled);
    EXPECT_TRUE(form->Control<TButton>("btnDelFilter")->Enabled);
    form->Control<TFilterGrid>("Filters")->Rows[0] = {"Contains", "Reg. expr.", "^GET|^HEAD", "Parse"};
    form->Command("btnOK");
    form->Close(ModalResult::OK);
    // Contains, Reg. expr. and Parse each store as code 1, and the bar inside the expression is
    // written as [7C] so it is not taken for part of a "||" separator.
    EXPECT_EQ(Stored("Filter"), "1||1||^GET[7C]^HEAD||1\r\n");
    // Spaces around a line are dropped and the blank line adds no row. Codes 2, 0 and 0 map to
    // their texts, 9 and 7 have no text and are shown as digits, and [7C] reads back as a bar.
    const auto rows = ReadFilterList("2||0||x||0\r\n 9||1||a[7C]b||7 \r\n\r\n");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], (TFilterGrid::Row{"Not contains", "Text", "x", "Ignore"}));
    EXPECT_EQ(rows[1], (TFilterGrid::Row{"9", "Reg. expr.", "a|b", "7"}));  // unknown codes as they stand
    // The engine reads what the dialog wrote.
    const auto filter = rules::ParseFilterLine("1||1||^GET[7C]^HEAD||1");
    ASSERT_TRUE(filter);
    EXPECT_EQ(filter->Expression, "^GET|^HEAD");
}

// Filter files, unlike the stored list, hold the shown texts separated by tabs. A field with a tab
// or quote is quoted with its inner quotes doubled, so fields with tabs, quotes, line breaks or
// nothing at all read back as the same rows.
TEST_F(OptionsDialogTest, FilterFilesQuoteWhatNeedsIt) {
    const std::vector<TFilterGrid::Row> rows = {{"Contains", "Text", "a\tb \"c\"", "Ignore"},
                                                {"Not contains", "Reg. expr.", "line\r\nbreak", "Parse"},
                                                {"Contains", "Text", "", "Parse"}};
    const std::string text = WriteFilterFile(rows);
    // The first 34 characters are the whole first row: the expression a<tab>b "c" becomes a quoted
    // field with each quote doubled.
    EXPECT_EQ(text.substr(0, 34), "Contains\tText\t\"a\tb \"\"c\"\"\"\tIgnore\r\n");
    EXPECT_EQ(ReadFilterFile(text), rows);
    EXPECT_EQ(ReadFilterFile("\r\n" + text + "\r\n\n"), rows);  // blank lines add no rows

    auto form = Open();
    form->Command("btnAddFilter");
    const std::string file = (temp / "rules.flt").string();
    services.Files = {file};
    form->Command("btnFilterSave");
    // Saving offers the second file filter, with flt as default extension.
    EXPECT_EQ(services.FileChoices.back().FilterIndex, 2);
    EXPECT_EQ(services.FileChoices.back().DefaultExtension, "flt");
    // Yes to "clear first", then the file dialog is cancelled: the rows stay.
    services.Answers = {true};
    services.Files = {std::nullopt};
    // The scripted answer says yes to clearing the grid first, but the file dialog is cancelled,
    // so the one row stays.
    form->Command("btnFilterOpen");
    EXPECT_EQ(form->Control<TFilterGrid>("Filters")->Rows.size(), 1u);
    // No to "clear first": the file's rows are appended.
    std::ofstream(temp / "two.flt") << WriteFilterFile(rows);
    services.Answers = {false};
    services.Files = {(temp / "two.flt").string()};
    // This time the answer is no to clearing: the three rows of the file join the one already
    // there, giving four.
    form->Command("btnFilterOpen");
    EXPECT_EQ(form->Control<TFilterGrid>("Filters")->Rows.size(), 4u);
    std::ofstream(temp / "empty.flt").close();
    services.Answers = {true};
    services.Files = {(temp / "empty.flt").string()};
    // An empty file only warns; even with yes to clearing, the four rows remain.
    form->Command("btnFilterOpen");
    EXPECT_EQ(services.Warnings, std::vector<std::string>{"File is empty"});
    EXPECT_EQ(form->Control<TFilterGrid>("Filters")->Rows.size(), 4u);
}

// Each added item takes its caption from an input box and gets a name built from it. The new item
// is selected, so save and delete are enabled.
TEST_F(OptionsDialogTest, AddedItemsGetTheirNamesAndLines) {
    auto form = Open();
    // Consumed by the two btnAdd commands in order.
    services.Inputs = {"My field 1", "***"};
    form->Command("btnAdd");
    form->Command("btnAdd");
    EXPECT_EQ(services.Prompts[0], "Enter item description");
    EXPECT_TRUE(form->Control<TButton>("btnSave")->Enabled);
    EXPECT_TRUE(form->Control<TButton>("btnDel")->Enabled);  // the new item is selected
    const TTreeNode& root = *form->Control<TItemTree>("Param")->Root;
    EXPECT_EQ(root.Text, "<B>ITEMS</B>");
    EXPECT_EQ(root.Children[0]->Text, "<B>My field 1</B>");
    // The name is the caption in capitals with spaces turned into underscores: "My field 1" gives
    // MY_FIELD_1.
    EXPECT_EQ(root.Children[0]->Children[0]->Text, "Item name : <U><A href=\"name\">MY_FIELD_1</A></u>");
    EXPECT_EQ(root.Children[0]->Children[1]->Text,
              "Parser''s type : <U><A href=\"parsertype\" class=\"LIST\" props=\"None|Http header "
              "field|Query string "
              "field|Fixed position|Delimited|Default value|Regular expression\">None</A></u>");
    // A new item has parser type 0, data type String and ? in the ninth field. The caption *** has
    // no letters, so its name is ITEM followed by a number: ITEM1 here, as the second item.
    EXPECT_EQ(form->Items().WriteItemList(),
              "My field 1|MY_FIELD_1|0|String|||||?|||\r\n***|ITEM1|0|String|||||?|||\r\n");
    // A caption of punctuation alone, as the first item.
    testing::ScriptedServices other;
    // A separate editor over its own tree, buttons and scripted services, with an identity
    // translation, shows that the same caption as the first item gives ITEM0.
    TItemTree tree(nullptr, "Param");
    TButton del(nullptr), save(nullptr);
    TFileDialog openDialog(nullptr), saveDialog(nullptr);
    auto text = [](const std::string& name) { return name; };
    FileChooser files({openDialog, saveDialog, other, text, ""});
    TParserItemEditor editor({tree, del, save, other, text, "", files});
    other.Inputs = {"***"};
    editor.AddItemCommand();
    EXPECT_EQ(editor.WriteItemList(), "***|ITEM0|0|String|||||?|||\r\n");

    // Choosing Regular expression stores parser type 6 and fills the next fields with (.+) and 1.
    // The first 49 characters are the whole first line plus the start of the next.
    form->ChangeValue(Attribute(*form, 0, 1), "Regular expression");
    EXPECT_EQ(form->Items().WriteItemList().substr(0, 49),
              "My field 1|MY_FIELD_1|6|String|||||?|(.+)|1|\r\n***");
    form->Command("btnOK");
    form->Close(ModalResult::OK);
    // OK stores the item list under Parser config, with the same first line.
    EXPECT_EQ(Stored("Parser config").substr(0, 46), "My field 1|MY_FIELD_1|6|String|||||?|(.+)|1|\r\n");
}

// A changed value is checked before it is taken; a rejected one warns and leaves the node showing
// the previous value.
TEST_F(OptionsDialogTest, ValuesAreCheckedAsTheyAreEntered) {
    auto form = Open();
    form->Items().ReadItemList("Len|len|3|Integer|5|10||||||\r\n");
    // Attribute 5 shows the sixth field of the item line, the 10 read above.
    TTreeNode& length = Attribute(*form, 0, 5);
    // Each of the four bad values warns once and the node keeps 10; only the first warning's text
    // is checked.
    for (const char* bad : {"-1", "", "1-2", "x"}) {
        form->ChangeValue(length, bad);
        NodeAnchor anchor;
        ASSERT_TRUE(ReadAnchor(length.Text, anchor));
        EXPECT_EQ(anchor.Value, "10") << bad;
    }
    EXPECT_EQ(services.Warnings.front(),
              "An invalid parameter value -1. The value must be a positive number.");
    EXPECT_EQ(services.Warnings.size(), 4u);
    // Zero and leading zeros are accepted and shown exactly as typed.
    for (const char* good : {"0", "007"}) {
        form->ChangeValue(length, good);
        NodeAnchor anchor;
        ReadAnchor(length.Text, anchor);
        EXPECT_EQ(anchor.Value, good);
    }

    form->ChangeValue(Attribute(*form, 0, 1), "Regular expression");
    // With parser type Regular expression, attribute 4 is the pattern, filled with (.+).
    TTreeNode& pattern = Attribute(*form, 0, 4);
    services.Inputs = {"a(b"};
    form->ClickValue(pattern);
    EXPECT_EQ(services.Prompts.back(), "Enter regular expression");
    // The regular expression error, with its position, goes into the warning, and the pattern
    // stays (.+).
    EXPECT_EQ(services.Warnings.back(),
              "An invalid regular expression a(b [missing closing parenthesis at 4]. "
              "Please, use valid regexp syntax.");
    NodeAnchor anchor;
    ReadAnchor(pattern.Text, anchor);
    EXPECT_EQ(anchor.Value, "(.+)");
    // Values that look like markup survive the node text.
    services.Inputs = {"<b>\"a&b\"</b>|x"};
    // Attribute 3 edits the ninth field, and the text goes into the line as typed, markup
    // characters included, with only the bar escaped as [7C]. The fifth and sixth fields, 5 and
    // 007 before, are empty in the written line.
    form->ClickValue(Attribute(*form, 0, 3));
    EXPECT_EQ(form->Items().WriteItemList(), "Len|len|6|Integer|||||<b>\"a&b\"</b>[7C]x|(.+)|1|\r\n");
    // The name's input box turns letters into capitals.
    services.Inputs = {"lower"};
    form->ClickValue(Attribute(*form, 0, 0));
    // Clicking the name opens an input box whose text is stored in capitals: lower becomes LOWER.
    EXPECT_EQ(form->Items().WriteItemList().substr(0, 10), "Len|LOWER|");
}

// A bar anywhere in an item caption or a filter cell is stored as [7C] and turned back into a bar
// on reading, by the dialog and by the rules parser alike.
TEST_F(OptionsDialogTest, BarsInAnyCellOrCaptionTravelEscapedAndComeBack) {
    auto form = Open();
    form->Items().ReadItemList("A[7C]B caption|n|5|Integer|||||7|||\r\n");
    const std::string items = form->Items().WriteItemList();
    EXPECT_EQ(items, "A[7C]B caption|n|5|Integer|||||7|||\r\n");
    // The line is passed without its final CRLF, since the rules parser takes a single line.
    const auto item = rules::ParseItemLine(items.substr(0, items.size() - 2));
    ASSERT_TRUE(item);
    EXPECT_EQ(item->Caption, "A|B caption");
    EXPECT_EQ(rules::ItemLine(*item), "A[7C]B caption|n|5|Integer|||||7|||");
    // A choice cell that is no choice, ending in "|", does not run into the separator.
    const std::vector<TFilterGrid::Row> rows = {{"x|", "Text", "a|b", "|"}};
    const std::string filters = WriteFilterList(rows);
    // Only Text is a known choice and stores as 0; the other cells keep their text with each bar
    // written as [7C], and reading gives back the same row.
    EXPECT_EQ(filters, "x[7C]||0||a[7C]b||[7C]\r\n");
    EXPECT_EQ(ReadFilterList(filters), rows);
}

// The first line has ten fields and is completed to twelve, its regular expression type getting
// (.+) and 1. The second line has nine fields and is dropped.
TEST_F(OptionsDialogTest, ItemLinesWithTooFewFieldsAndFiles) {
    auto form = Open();
    form->Items().ReadItemList("nine|n|6|Float|||||d|\r\neight|e|6|Float|||||\r\n");
    EXPECT_EQ(form->Items().WriteItemList(), "nine|n|6|Float|||||d|(.+)|1|\r\n");
    // Yes to "clear first", then the file dialog is cancelled: the items stay.
    services.Answers = {true};
    services.Files = {std::nullopt};
    // btnOpen asks whether to clear first, then shows the file dialog; cancelling the dialog
    // leaves the items as they were.
    form->Command("btnOpen");
    EXPECT_EQ(form->Items().WriteItemList(), "nine|n|6|Float|||||d|(.+)|1|\r\n");
    // Yes, and a file: its items replace them.
    std::ofstream(temp / "items.bnd") << "T|t|5|Integer|||||42|||\r\n";
    services.Answers = {true};
    services.Files = {(temp / "items.bnd").string()};
    // Yes and a file: the file's item replaces the list. The open dialog starts in the module
    // folder with bnd as default extension.
    form->Command("btnOpen");
    EXPECT_EQ(services.FileChoices.back().DefaultExtension, "bnd");
    EXPECT_EQ(services.FileChoices.back().InitialFolder, plugin.ModuleFolder);
    services.Files = {(temp / "saved.bnd").string()};
    // btnSave writes the list exactly as it is stored, and the tree's Hint carries the same text.
    form->Command("btnSave");
    EXPECT_EQ(ReadFile(temp / "saved.bnd"), "T|t|5|Integer|||||42|||\r\n");
    EXPECT_EQ(form->Control<TItemTree>("Param")->Hint, "T|t|5|Integer|||||42|||\r\n");
    // Deleting asks first.
    form->SelectNode(form->Control<TItemTree>("Param")->Root->Children[0].get());
    // The first delete is declined and the second confirmed, each asking once.
    services.Answers = {false, true};
    form->Command("btnDel");
    EXPECT_NE(form->Items().WriteItemList(), "");
    form->Command("btnDel");
    EXPECT_EQ(form->Items().WriteItemList(), "");
}

// Response types 0 to 2 hide the response sub-pages and disable the content type. From 3 on, the
// page book shows page type minus 3, so type 4 shows page 1.
TEST_F(OptionsDialogTest, TheResponseTypeChoosesTheSubPage) {
    auto form = Open();
    const struct {
        int32_t type;
        bool visible;
        const char* page;
    } cases[] = {{0, false, ""}, {2, false, ""}, {3, true, "0"}, {4, true, "1"}, {5, true, "2"}};
    for (const auto& c : cases) {
        form->Control<TComboBox>("comboRespType")->ItemIndex = c.type;
        form->Command("comboRespType");
        EXPECT_EQ(form->Control<TPageBook>("nbResp")->Visible, c.visible) << c.type;
        EXPECT_EQ(form->Control<TComboBox>("comboContType")->Enabled, c.visible) << c.type;
        if (c.visible) {
            EXPECT_EQ(form->Control<TPageBook>("nbResp")->ActivePage, c.page);
        }
    }
}

// Side-bar text has unindented group lines and indented "caption;icon" entries. Odd;x gets icon
// -1, Only;12345 gets 123 under group 1, and the four entries are counted across both groups.
TEST_F(OptionsDialogTest, TheSideBarSelectsPagesByNumber) {
    const auto entries = ParseSideBar("Parser\n General;0\n Filter;1\n Odd;x\nSecond\n Only;12345");
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[2].Icon, -1);
    EXPECT_EQ(entries[3].Group, 1);
    EXPECT_EQ(entries[3].Icon, 123);
    auto form = Open();
    // Entry 4 across the groups selects page p_0_4, titled Response.
    form->SelectEntry(4);
    EXPECT_EQ(form->Control<TLabel>("lblTitle")->Caption, "Response");
    form->SelectEntry(10);  // no such group: nothing changes
    EXPECT_EQ(form->Control<TPageBook>("nb")->ActivePage, "p_0_4");
    // A negative entry falls back to the first page.
    form->SelectEntry(-3);
    EXPECT_EQ(form->Control<TPageBook>("nb")->ActivePage, "p_0_0");
    form->PlaceBottomButtons(471);
    // For a width of 471, the OK button's right edge sits two pixels left of 235.
    EXPECT_EQ(form->Control<TButton>("btnOK")->Left, 235 - form->Control<TButton>("btnOK")->Width - 2);
}

}  // namespace
}  // namespace webrill::ui
