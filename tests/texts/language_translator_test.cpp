/*
 * Tests the language translator against small language files written into a temporary folder. A
 * file holds blocks of "EN:>" and "DE:>" lines separated by empty lines, an optional [Languages]
 * section naming the default, and "//" directives. Control is the target: a component whose
 * Caption, Hint and list are exposed as properties. Controls are created with a form as owner, and
 * the form is passed as the root. Each test writes its file to the path set in SetUp, then checks
 * what TranslateObject or TranslateText left behind.
 */
#include "texts/language_translator.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/plugin_dm.h"
#include "support/temp_folder.h"
#include "support/test_host.h"
#include "texts/text_resources.h"

namespace webrill::texts {
namespace {

namespace fs = std::filesystem;

// Registers Caption, Hint and Items (under the name "Captions") in a property table that extends
// the base component's table. The static table is built once and shared by every Control.
struct Control : component::TComponent {
    Control(TComponent* owner, std::string name, std::string caption, int32_t tag = 0)
        : TComponent(owner, std::move(name), tag), Caption(std::move(caption)) {}
    std::string Caption;
    std::string Hint;
    component::StringList Items;
    const component::PropertyTable& Properties() const override {
        static const component::PropertyTable table({&TComponent::Properties()},
                                                    {component::TextProperty("Caption", &Control::Caption),
                                                     component::TextProperty("Hint", &Control::Hint),
                                                     component::LinesProperty("Captions", &Control::Items)});
        return table;
    }
};

class TranslatorTest : public ::testing::Test {
  protected:
    // Each test gets its file path inside the fresh folder, so Write can replace the file freely.
    void SetUp() override { translator.LanguageFile = (folder / "webrill.lng").string(); }
    // Binary mode keeps "\r\n" line ends exactly as written. The temporary stream is flushed and
    // closed at the end of the statement, before the translator reads the file.
    void Write(const std::string& text) { std::ofstream(translator.LanguageFile, std::ios::binary) << text; }

    webrill::testing::TempFolder temp;
    // This refers into temp, which is declared first and so is already made when this member
    // binds.
    const fs::path& folder = temp.Path();
    TLanguageTranslator translator;
};

// Covers CRLF line ends, an accelerator in both languages, an accelerator only in the translation,
// an escaped carriage return (%0D), a difference in case, spaces around both lines, and a final
// block with no empty line after it.
const char* kFile =
    "[Languages]\r\nDefault=DE\r\n\r\n"
    "EN:>Cancel\r\nDE:>Abbrechen\r\n\r\n"
    "EN:>&Open\r\nDE:>&\xD6"
    "ffnen\r\n\r\n"
    "EN:>Close\r\nDE:>Schlie&\xDF"
    "en\r\n\r\n"
    "EN:>Line%0Dbreak\r\nDE:>Zeile%0Dumbruch\r\n\r\n"
    "EN:>Save all\r\nDE:>Alles speichern\r\n\r\n"
    "  EN:>Trimmed  \r\n DE:>Getrimmt\r\n\r\n"
    "EN:>Last\r\nDE:>Letzte";  // no empty line after the last block

TEST_F(TranslatorTest, TheDefaultLanguageComesFromTheLanguagesSection) {
    Write(kFile);
    EXPECT_EQ(translator.DefaultLanguage(), "DE");
    // Here the Default key sits only in another section, so no default language is found.
    Write("[Other]\nDefault=FR\n");
    EXPECT_EQ(translator.DefaultLanguage(), "");
}

TEST_F(TranslatorTest, LookupsKeepOrDropAcceleratorsAndRestoreControlCharacters) {
    Write(kFile);
    component::TComponent form(nullptr, "frmOption");
    Control* cancel = new Control(&form, "btnCancel", "Cancel");
    Control* open = new Control(&form, "btnOpen", "&Open");
    Control* close = new Control(&form, "btnClose", "Close");
    Control* breaks = new Control(&form, "lblBreak", "Line\rbreak");
    // This matches "Save all" in the file although the case differs.
    Control* lower = new Control(&form, "lblLower", "SAVE ALL");
    // Spaces are ignored on both sides: the caption is padded here and the file's English line is
    // padded there.
    Control* trimmed = new Control(&form, "lblTrim", " Trimmed ");
    Control* last = new Control(&form, "lblLast", "Last");
    Control* accelerated = new Control(&form, "btnCancel2", "Can&cel");
    translator.TranslateObject(form, "DE", "EN");
    EXPECT_EQ(cancel->Caption, "Abbrechen");
    EXPECT_EQ(open->Caption,
              "&\xD6"
              "ffnen");
    EXPECT_EQ(close->Caption,
              "Schlie\xDF"
              "en");  // no "&" in the source: the translation's goes
    EXPECT_EQ(breaks->Caption, "Zeile\rumbruch");
    EXPECT_EQ(lower->Caption, "Alles speichern");
    EXPECT_EQ(trimmed->Caption, "Getrimmt");
    // The file's final block is not followed by an empty line, and it leaves this caption as it
    // was.
    EXPECT_EQ(last->Caption, "Last");
    EXPECT_EQ(accelerated->Caption, "Abbrechen");  // found without its "&"
    EXPECT_EQ(translator.TranslateText("Cancel"), "Abbrechen");
    // An unknown text comes back unchanged.
    EXPECT_EQ(translator.TranslateText("Unknown"), "Unknown");
}

TEST_F(TranslatorTest, TagsAndNamesDecideWhatIsTranslated) {
    Write(kFile);
    component::TComponent form(nullptr, "frmOption");
    // Tag 9999 leaves this control and its children as they are.
    Control* fixed = new Control(&form, "FmtDate", "Cancel", 9999);
    Control* insideFixed = new Control(fixed, "inner", "Cancel");
    // Tag 9998 skips only this control; its child is still translated.
    Control* skipped = new Control(&form, "panel", "Cancel", 9998);
    Control* insideSkipped = new Control(skipped, "inner2", "Cancel");
    // With two leading underscores the control is left alone. With one (next control) the control
    // is translated but its children are not.
    Control* hidden = new Control(&form, "__hidden", "Cancel");
    Control* shallow = new Control(&form, "_shallow", "Cancel");
    Control* belowShallow = new Control(shallow, "below", "Cancel");
    Control* noCaption = new Control(&form, "noCaption", "Cancel", 10002);
    noCaption->Hint = "Cancel";
    noCaption->Items = {"Cancel", "Close"};
    translator.TranslateObject(form, "DE", "EN");
    EXPECT_EQ(fixed->Caption, "Cancel");
    EXPECT_EQ(insideFixed->Caption, "Cancel");
    EXPECT_EQ(skipped->Caption, "Cancel");
    EXPECT_EQ(insideSkipped->Caption, "Abbrechen");
    EXPECT_EQ(hidden->Caption, "Cancel");
    EXPECT_EQ(shallow->Caption, "Abbrechen");
    EXPECT_EQ(belowShallow->Caption, "Cancel");
    EXPECT_EQ(noCaption->Caption, "Cancel");  // 10002 excludes the caption...
    EXPECT_EQ(noCaption->Hint, "Abbrechen");  // ...not the hint
    EXPECT_EQ(noCaption->Items, (component::StringList{"Abbrechen",
                                                       "Schlie\xDF"
                                                       "en"}));
}

TEST_F(TranslatorTest, MessageTablesAreTranslatedMessageByMessage) {
    Write("EN:>Partial request from %s has been ignored\nDE:>Teilanfrage von %s ignoriert\n\n");
    TTextResources table;
    translator.TranslateObject(table, "DE", "EN");
    EXPECT_EQ(table.MsgPartialIgnored, "Teilanfrage von %s ignoriert");
    // This message is not in the file, so it keeps its English text.
    EXPECT_EQ(table.MsgPartialProcessed, "Partial request from %s has been processed");
}

TEST_F(TranslatorTest, Utf8FilesAreReadIntoTheCodePage) {
    // The directive line marks the file as UTF-8. Its text is converted to the single-byte page,
    // and the trailing three-byte sequence comes out as "?".
    Write(
        "//Encoding=UTF-8\nEN:>Open\nDE:>\xC3\x96"
        "ffnen \xE4\xB8\xAD\n\n");
    component::TComponent form;
    Control* open = new Control(&form, "x", "Open");
    translator.TranslateObject(form, "DE", "EN");
    EXPECT_EQ(open->Caption,
              "\xD6"
              "ffnen ?");
}

// The //saveuntr directive makes this translator collect the texts it cannot find. Leaving the
// block destroys it, and that is when the collected texts are written to the file's name plus
// ".new".
TEST_F(TranslatorTest, UntranslatedTextsAreWrittenWhenTheTranslatorGoes) {
    {
        TLanguageTranslator collecting;
        collecting.LanguageFile = (folder / "c.lng").string();
        std::ofstream(collecting.LanguageFile) << "//saveuntr\nEN:>Cancel\nDE:>Abbrechen\n\n";
        component::TComponent form;
        new Control(&form, "a", "Missing one");
        new Control(&form, "b", "Cancel");
        new Control(&form, "c", "Another\tmissing");
        collecting.TranslateObject(form, "DE", "EN");
    }
    std::ifstream in(folder / "c.lng.new", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // A [Languages] header lists both codes and the default. Each missing text follows with an
    // empty translation, its tab escaped as %09. The texts appear in alphabetical order here, not
    // the order the controls were made. "Cancel" was found, so it is not listed.
    EXPECT_EQ(text.str(),
              "[Languages]\r\n$EN = #1\r\n$DE = #2 (Default)\r\nDefault = DE\r\n\r\n"
              "EN:>Another%09missing\r\nDE:>\r\n\r\nEN:>Missing one\r\nDE:>\r\n\r\n");
}

TEST_F(TranslatorTest, WithoutALanguageFileNothingChanges) {
    // An empty file name turns translation off, and the form is left untouched.
    translator.LanguageFile.clear();
    component::TComponent form;
    Control* cancel = new Control(&form, "x", "Cancel");
    translator.TranslateObject(form, "DE", "EN");
    EXPECT_EQ(cancel->Caption, "Cancel");
}

}  // namespace
}  // namespace webrill::texts
