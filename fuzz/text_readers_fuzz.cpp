// The text readers: settings text decoding, percent-decoding, item and filter list lines, and the
// dialog's filter files and item list (binding file) text, and language files. The first byte picks
// the reader.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "abi/percent_text.h"
#include "rules/rule_items.h"
#include "rules/text_tokens.h"
#include "settings/text_encoding.h"
#include "texts/language_translator.h"
#include "ui/filter_grid.h"
#include "ui/item_editor.h"

namespace {

class NoServices : public webrill::ui::IDialogServices {
  public:
    bool InputQuery(const std::string&, const std::string&, std::string&, bool) override { return false; }
    bool Question(const std::string&, const std::string&) override { return false; }
    void Warning(const std::string&, const std::string&) override {}
    bool OpenFile(const FileChoice&, std::string&) override { return false; }
    bool SaveFile(const FileChoice&, std::string&) override { return false; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    using namespace webrill;
    switch (data[0] % 7) {
        case 0:
            settings::DecodeSettingText(text);
            settings::EncodeSettingText(text);
            break;
        case 1:
            abi::PercentDecodeText(text, true);
            abi::PercentDecodeText(text, false);
            break;
        case 2:
            for (const std::string& line : rules::SplitRuleLines(text)) {
                if (auto item = rules::ParseItemLine(line)) rules::ItemLine(*item);
                if (auto filter = rules::ParseFilterLine(line)) rules::FilterLine(*filter);
            }
            break;
        case 3:
            ui::WriteFilterList(ui::ReadFilterList(text));
            break;
        case 4:
            ui::WriteFilterFile(ui::ReadFilterFile(text));
            break;
        case 5: {
            texts::CollectMode collect = texts::CollectMode::None;
            texts::CollectFileMode fileMode = texts::CollectFileMode::New;
            texts::TLanguageTranslator::ReadDictionary(text, "English", "German", &collect, &fileMode);
            break;
        }
        default: {
            NoServices services;
            ui::TItemTree tree(nullptr, "Param");
            ui::TButton del(nullptr), save(nullptr);
            ui::TParserItemEditor editor(
                {tree, del, save, services, [](const std::string& name) { return name; }, "%s [%s]", ""});
            editor.ReadItemList(text);
            editor.WriteItemList();
        }
    }
    return 0;
}
