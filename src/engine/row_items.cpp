/*
 * Turns a built Row into the contract's list items. Names every row has come from one set of
 * constant texts built on first use; other field names come from a NameTexts table that hands out
 * referenced name and lower-cased name texts, so a repeated name is not copied again.
 * AppendRowItems converts each value, makes its item through MakeItem and appends the separator
 * last; if anything throws, the list is cut back to its length before the row.
 */
#include "engine/row_items.h"

#include <array>

#include "abi/cp1252.h"
#include "abi/ole_string.h"
#include "abi/text.h"

namespace webrill::engine {

namespace {

// The name and lower-cased name texts of the names every row may have, and of the separator.
struct SharedNames {
    std::array<TzunText, kKnownNames> Names{};
    std::array<TzunText, kKnownNames> LowerNames{};
    TzunText Separator = nullptr;
    TzunText LowerSeparator = nullptr;

    SharedNames() {
        for (size_t i = 1; i < kKnownNames; ++i) {
            const std::string_view name = KnownNameText(static_cast<KnownName>(i));
            Names[i] = abi::NewConstantText(name);
            LowerNames[i] = abi::NewConstantText(abi::AnsiLowerCase(name));
        }
        Separator = abi::NewConstantText(abi::kRowSeparator);
        LowerSeparator = abi::NewConstantText(abi::AnsiLowerCase(abi::kRowSeparator));
    }
};

// A function-local static, so the texts are built once, on the first row, and the language makes
// that first construction thread-safe.
const SharedNames& Shared() {
    static const SharedNames names;
    return names;
}

// A text of the name lower-cased by the code page; the name's own text (another reference) when
// lower-casing changes nothing.
TzunText LowerText(std::string_view name, TzunText nameText) {
    for (size_t i = 0; i < name.size(); ++i) {
        const auto byte = static_cast<uint8_t>(name[i]);
        // Bytes that lower-casing leaves alone are skipped, and the copy is lowered only from the
        // first byte that changes. For example, "Host" changes at its first byte and gives a new
        // text "host", while "accept" gives another reference to nameText.
        if (abi::AnsiLower(byte) == byte) continue;
        std::string lower(name);
        for (size_t j = i; j < lower.size(); ++j)
            lower[j] = static_cast<char>(abi::AnsiLower(static_cast<uint8_t>(lower[j])));
        return abi::NewText(lower);
    }
    return abi::TextAddRef(nameText);
}

std::pair<TzunText, TzunText> NewNameTexts(std::string_view name) {
    TzunText text = abi::NewText(name);
    try {
        // If making the lower-cased text throws, the name text made above is released, so the
        // caller gets both references or none.
        return {text, LowerText(name, text)};
    } catch (...) {
        abi::TextRelease(text);
        throw;
    }
}

// The item of a variable; it takes the value over (freed when the item cannot be made).
TzunParamsListItem* MakeItem(const SharedNames& shared, NameTexts& names, const Row::Variable& variable,
                             TVariant value) {
    if (variable.Known != KnownName::None) {
        const auto index = static_cast<size_t>(variable.Known);
        return abi::NewItemTaking(shared.Names[index], shared.LowerNames[index], value);
    }
    std::pair<TzunText, TzunText> texts;
    try {
        // The value is cleared when the name texts cannot be had, which keeps the rule that
        // MakeItem owns the value either way.
        texts = names.For(variable.Name);
    } catch (...) {
        abi::VarClear(value);
        throw;
    }
    return abi::NewItemTaking(texts.first, texts.second, value);
}

}  // namespace

NameTexts::~NameTexts() {
    for (const Slot& slot : slots_) {
        abi::TextRelease(slot.Name);
        abi::TextRelease(slot.LowerName);
    }
}

std::pair<TzunText, TzunText> NameTexts::For(std::string_view name) {
    if (slots_.empty()) slots_.resize(kSlots);
    // The length and three bytes tell names apart well enough, and cost a few instructions.
    const auto byte = [&](size_t at) { return static_cast<uint64_t>(static_cast<uint8_t>(name[at])); };
    const uint64_t key =
        name.empty() ? 0
                     : name.size() ^ byte(0) << 8 ^ byte(name.size() / 2) << 16 ^ byte(name.size() - 1) << 24;
    // The multiply spreads the key, and the shift keeps its top 10 bits, an index from 0 to 1023
    // that matches kSlots. Probing is linear with wrap-around, and it always reaches a free slot,
    // since at most kMaxNames of the 1024 slots are filled.
    for (size_t i = (key * 0x9E3779B97F4A7C15u) >> 54;; i = (i + 1) % kSlots) {
        Slot& slot = slots_[i];
        if (slot.Name == nullptr) {
            std::pair<TzunText, TzunText> texts = NewNameTexts(name);
            // Past kMaxNames, or when the new text is null, the texts go to the caller without a
            // slot, so each later use of that name makes new texts again.
            if (count_ < kMaxNames && texts.first != nullptr) {
                slot = {abi::TextAddRef(texts.first), abi::TextAddRef(texts.second)};
                ++count_;
            }
            return texts;
        }
        // The whole name is compared, so names whose key bytes agree still get separate slots. A
        // hit adds references for the caller on top of the table's own.
        if (abi::TextView(slot.Name) == name)
            return {abi::TextAddRef(slot.Name), abi::TextAddRef(slot.LowerName)};
    }
}

TVariant ToVariant(const rules::Value& value) {
    switch (value.Type) {
        case rules::Value::Kind::Null:
            return abi::VarNull();
        case rules::Value::Kind::Text:
            return abi::VarOleText(value.Text);
        case rules::Value::Kind::Int32:
            return abi::VarInt32(value.Int32);
        case rules::Value::Kind::Int64:
            return abi::VarInt64(value.Int64);
        case rules::Value::Kind::Real:
            return abi::VarReal(value.Real);
        case rules::Value::Kind::Date:
            return abi::VarDate(value.Real);
        case rules::Value::Kind::Bool:
            return abi::VarBool(value.Bool);
        case rules::Value::Kind::Currency:
            return abi::VarCurrency(value.Int64);
    }
    return abi::VarNull();
}

void AppendRowItems(abi::ParamsList rows, const Row& row, NameTexts& names) {
    const auto& variables = row.Variables();
    if (variables.empty()) return;
    const int32_t start = rows.Count();
    rows.Reserve(static_cast<int32_t>(variables.size()) + 1);
    const SharedNames& shared = Shared();
    try {
        const Row::Variable* previous = nullptr;
        const TzunParamsListItem* previousItem = nullptr;
        for (const Row::Variable& variable : variables) {
            // The two packets are one text: the second item gets a copy of the first's OLE string.
            TVariant value = abi::VarEmpty();
            // The test is on identity: both texts must be the same view (pointer and length), as
            // AddBuiltIns makes both packets from one requestText. Equal texts held in different
            // places are converted separately.
            if (previous != nullptr && variable.Value.Type == rules::Value::Kind::Text &&
                previous->Value.Type == rules::Value::Kind::Text &&
                variable.Value.Text.data() == previous->Value.Text.data() &&
                variable.Value.Text.size() == previous->Value.Text.size()) {
                value.VType = WR_VT_BSTR;
                value.Value.OleString = abi::CopyOleString(previousItem->Value.Value.OleString);
            } else {
                value = ToVariant(variable.Value);
            }
            TzunParamsListItem* item = MakeItem(shared, names, variable, value);
            item->State = 2;
            rows.Append(item);
            previous = &variable;
            previousItem = item;
        }
        TzunParamsListItem* separator =
            abi::NewItemTaking(shared.Separator, shared.LowerSeparator, abi::VarNull());
        separator->State = 2;
        rows.Append(separator);
    } catch (...) {
        // Removes every item this call appended, so a failed row leaves the list as it was, and
        // the exception still reaches the caller.
        rows.TruncateTo(start);
        throw;
    }
}

}  // namespace webrill::engine
