// The text readers: settings text decoding, percent-decoding, item and filter list lines, and the
// dialog's filter files and item list (binding file) text, and language files. The first byte picks
// the reader.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "abi/percent_text.h"
#include "rules/rule_items.h"
#include "rules/text_tokens.h"
#include "settings/text_encoding.h"
#include "texts/language_translator.h"
#include "ui/filter_grid.h"
#include "ui/item_editor.h"

namespace {

// Every dialog request answers false and every warning is dropped, so the editor runs with no user
// at hand and never gets a file chosen or a value typed in.
class NoServices : public webrill::ui::IDialogServices {
  public:
    bool InputQuery(const std::string&, const std::string&, std::string&, bool) override { return false; }
    bool Question(const std::string&, const std::string&) override { return false; }
    void Warning(const std::string&, const std::string&) override {}
    bool OpenFile(FileChoice&, std::string&) override { return false; }
    bool SaveFile(FileChoice&, std::string&) override { return false; }
    bool ShowHelp(const std::string&, const std::string&) override { return false; }
};

// A property every input must keep; a broken one is a finding.
void Require(bool holds, const char* property) {
    // The broken property's name goes to stderr, then std::abort ends the run, which the fuzzing
    // engine records as a crash together with the input that caused it.
    if (!holds) {
        std::fprintf(stderr, "round trip broken: %s\n", property);
        std::abort();
    }
}

// The item list text as the editor reads and writes it.
std::string ThroughTheEditor(std::string_view text) {
    NoServices services;
    webrill::ui::TItemTree tree(nullptr, "Param");
    webrill::ui::TButton del(nullptr), save(nullptr);
    webrill::ui::TFileDialog openDialog(nullptr), saveDialog(nullptr);
    auto label = [](const std::string& name) { return name; };
    // The label callback returns each name unchanged, so the editor's texts stay as the editor
    // builds them.
    webrill::ui::FileChooser files({openDialog, saveDialog, services, label, ""});
    webrill::ui::TParserItemEditor editor({tree, del, save, services, label, "%s [%s]", files});
    // The fuzzed text need not be a valid list. The caller therefore checks that a second pass
    // over the written text gives it back unchanged, not that the first pass reproduces the input.
    editor.ReadItemList(text);
    return editor.WriteItemList();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An empty input has no selector byte, and data[0] is read only after this check.
    if (size == 0) return 0;
    // The text is everything after the selector byte; an input of one byte gives an empty text.
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    using namespace webrill;
    // The selector modulo 7 picks a reader: results 0 to 5 have their own cases and 6 falls to the
    // default. For example, 13 gives 6 (the item editor) and 200 gives 4 (filter files).
    switch (data[0] % 7) {
        case 0:
            // Any text must survive encoding and decoding. The raw fuzzed text is then decoded as
            // well, only to see that text never encoded does not crash the decoder.
            Require(settings::DecodeSettingText(settings::EncodeSettingText(text)) == text,
                    "a setting text decodes to what was encoded");
            settings::DecodeSettingText(text);
            break;
        case 1:
            // Percent-decoding turns three bytes such as "%41" into one, so a decoded text is
            // never longer than its input.
            Require(abi::PercentDecodeText(text).size() <= text.size(), "decoding never lengthens a text");
            break;
        case 2:
            // A line written for an item or a filter reads back as the same item or filter.
            for (const std::string& line : rules::SplitRuleLines(text)) {
                // One line may parse as an item, as a filter, as both or as neither. Each parse
                // that succeeds must give an equal value again from the line written back.
                if (auto item = rules::ParseItemLine(line))
                    Require(rules::ParseItemLine(rules::ItemLine(*item)) == item, "an item line reads back");
                if (auto filter = rules::ParseFilterLine(line))
                    Require(rules::ParseFilterLine(rules::FilterLine(*filter)) == filter,
                            "a filter line reads back");
            }
            break;
        case 3: {
            // The fuzzed text may not be a valid list, so the written form is compared with itself
            // after a second pass.
            const std::string written = ui::WriteFilterList(ui::ReadFilterList(text));
            Require(ui::WriteFilterList(ui::ReadFilterList(written)) == written,
                    "a written filter list reads back");
            break;
        }
        case 4: {
            const std::string written = ui::WriteFilterFile(ui::ReadFilterFile(text));
            Require(ui::WriteFilterFile(ui::ReadFilterFile(written)) == written,
                    "a written filter file reads back");
            break;
        }
        case 5: {
            texts::CollectMode collect = texts::CollectMode::None;
            texts::CollectFileMode fileMode = texts::CollectFileMode::New;
            // Nothing is checked about the dictionary: only crashes and sanitizer reports count
            // for this reader.
            texts::TLanguageTranslator::ReadDictionary(text, "English", "German", &collect, &fileMode);
            break;
        }
        default: {
            const std::string written = ThroughTheEditor(text);
            Require(ThroughTheEditor(written) == written, "a written item list reads back");
        }
    }
    return 0;
}
