// The dialog with the example German language file: every text it shows comes from the file, the
// choices keep their codes, and the file's directives reach the front end.
#include <gtest/gtest.h>

#include <set>

#include "abi/utf8.h"
#include "texts/language_translator.h"
#include "ui/filter_grid.h"
#include "ui/options_dialog_fixture.h"

namespace webrill::ui {
namespace {

// The example file is read from the source tree, and is copied into the temporary folder for each
// test.
const std::string kGermanFile = std::string(WEBRILL_SOURCE_DIR) + "/examples/webrill-de.lng";

class TranslatedDialogTest : public OptionsDialogTest {
  protected:
    // Every test in this fixture starts with the German file installed beside the library.
    void SetUp() override { Translate(kGermanFile); }
    // ParserTypeList returns one list shared by all dialogs, and translation rewrites it. The
    // English list is captured when the fixture is constructed, before SetUp translates. Here it
    // is put back for later tests.
    void TearDown() override { ParserTypeList() = kEnglishTypes; }  // one list for every dialog
    // The file as the language file beside the library.
    void Translate(const std::string& languageFile) {
        std::filesystem::remove(plugin.LanguageFilePath());  // mingw's copy_file cannot overwrite
        std::filesystem::copy_file(languageFile, plugin.LanguageFilePath());
        // Rebuilds the plug-in's translator so it reads the file just copied.
        plugin.MakeTranslator();
    }
    // The texts the file translates into.
    std::set<std::string> Translations() {
        std::set<std::string> texts;
        // Targets are read as stored in the file and converted from UTF-8 to the code page the
        // dialog's texts use, so the two sides compare byte for byte.
        const auto dictionary =
            texts::TLanguageTranslator::ReadDictionary(testing::ReadFile(kGermanFile), "EN", "DE");
        for (const auto& [source, target] : dictionary.Exact)
            texts.insert(abi::Cp1252FromUtf8(target));
        return texts;
    }
    const std::string kEnglishTypes = ParserTypeList();
};

TEST_F(TranslatedDialogTest, EveryTextTheDialogShowsComesFromTheLanguageFile) {
    auto form = Open();
    ASSERT_EQ(plugin.Language, "DE");
    std::vector<std::pair<std::string, std::string>> shown;  // where, text
    auto add = [&](const std::string& where, const std::string& text) {
        if (!text.empty()) shown.emplace_back(where, text);
    };
    for (const component::TComponent* component : form->Components()) {
        if (component->Tag == kNoTranslationTag) continue;  // values and the page title
        if (auto* control = dynamic_cast<const TControl*>(component)) {
            add(control->Name + ".Caption", control->Caption);
            add(control->Name + ".Hint", control->Hint);
        }
        if (auto* item = dynamic_cast<const TMenuItem*>(component)) add(item->Name, item->Caption);
        if (auto* list = dynamic_cast<const TComboBox*>(component)) {
            for (const std::string& text : list->Items)
                add(list->Name + ".Items", text);
        }
    }
    for (const SideBarEntry& entry : form->Entries())
        add("side bar", entry.Caption);
    const auto& grid = *form->Control<TFilterGrid>("Filters");
    for (const std::string& text : grid.Columns)
        add("grid header", text);
    // Columns 0 to 3 of the filter grid each have a choice list.
    for (size_t column = 0; column < 4; ++column) {
        for (const std::string& text : form->FilterChoices(column))
            add("grid choice", text);
    }
    add("parser types", ParserTypeList());
    // Selecting the second side-bar entry sets the title label, which is collected after it.
    form->SelectEntry(1);
    add("title", form->Control<TLabel>("lblTitle")->Caption);
    // A floor on the count keeps the test from passing when the collection above misses most of
    // the dialog's texts.
    ASSERT_GT(shown.size(), 60u);
    const auto translations = Translations();
    // Each shown text must be one of the file's translations. "where" names the control in the
    // failure message.
    for (const auto& [where, text] : shown)
        EXPECT_TRUE(translations.count(text)) << where << ": \"" << text << "\" is not translated";
    EXPECT_EQ(form->Control<TLabel>("lblTitle")->Caption, "Filter");
    EXPECT_EQ(form->Entries()[2].Caption, "Datenauswertung");
}

TEST_F(TranslatedDialogTest, TranslatedChoicesAreStoredByTheirPosition) {
    auto form = Open();
    EXPECT_EQ(form->FilterChoices(0), (std::vector<std::string>{"Aus", "Enth\xE4lt", "Enth\xE4lt nicht"}));
    form->Command("btnAddFilter");
    EXPECT_EQ(form->FilterChoiceIndex(0, 0), 0);  // shown as "Aus", stored as code 0
    form->ChooseFilter(0, 0, 2);
    form->ChooseFilter(0, 3, 1);
    // The text column is written directly, as typed; it has no choice list.
    form->Control<TFilterGrid>("Filters")->Rows[0][2] = "/favicon.ico";
    EXPECT_EQ(form->FilterChoiceIndex(0, 0), 2);
    // The response type keeps its index while its items are translated.
    EXPECT_EQ(form->Control<TComboBox>("comboRespType")->Items[4], "Aus Datei");
    // The stored index stays 1 whatever the translated item texts are.
    EXPECT_EQ(form->Control<TComboBox>("comboRespType")->ItemIndex, 1);
    form->Command("btnOK");
    form->Close(ModalResult::OK);
    // The choices are stored by position, 2 in the first column and 1 in the fourth. The typed
    // text is stored as it stands, between "||" separators, whatever the language shown.
    EXPECT_EQ(Stored("Filter"), "2||0||/favicon.ico||1\r\n");
    EXPECT_EQ(Stored("Response type"), "1");
}

TEST_F(TranslatedDialogTest, TheFilesDirectivesSetTheLook) {
    // Each case compares code page, locale name and right-to-left. An empty or unknown charset
    // falls back to windows-1252. The locale is accepted in hex (0x419) or decimal (1041).
    // "lefttoright" leaves right-to-left off.
    const struct {
        const char* directives;
        DialogLook look;
    } cases[] = {
        {"", {"windows-1252", "", false}},
        {"//Charset=windows-1251\r\n//Locale=0x419\r\n//BiDiMode=RightToLeft\r\n",
         {"windows-1251", "ru_RU", true}},
        {"//Charset=shift-jis\r\n//Locale=1041\r\n", {"Shift_JIS", "ja_JP", false}},
        {"//Charset=nonsense\r\n//BiDiMode=lefttoright\r\n", {"windows-1252", "", false}},
    };
    for (const auto& c : cases) {
        const auto file = temp / "look.lng";
        // Truncated each time so each case sees only its own directives. Default=XX makes XX the
        // language, with one block to translate.
        std::ofstream(file, std::ios::binary | std::ios::trunc)
            << "[Languages]\r\nDefault=XX\r\n"
            << c.directives << "\r\nEN:>General\r\nXX:>G\r\n\r\n";
        // The dialog must be opened after this step, because Translate installs the file and
        // rebuilds the translator.
        Translate(file.string());
        const DialogLook look = Open()->Look();
        EXPECT_EQ(look.TextCodePage, c.look.TextCodePage) << c.directives;
        EXPECT_EQ(look.LocaleName, c.look.LocaleName) << c.directives;
        EXPECT_EQ(look.RightToLeft, c.look.RightToLeft) << c.directives;
    }
}

}  // namespace
}  // namespace webrill::ui
