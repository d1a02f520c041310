/*
 * Collects one request's variables as name and value views, together with the storage the views
 * point into. Reset is called before each row: it clears the variables and reserves the text
 * buffer. Keep and Decoded copy text into that buffer, or into an overflow list once it is full,
 * and return a view of the copy. Add appends a fixed name, and Set replaces the value of a name
 * already present or appends a new one. A 64-bit mask of name bits lets Set skip the scan when a
 * name surely is not there yet.
 */
#include "engine/row.h"

#include <array>

#include "abi/cp1252.h"
#include "abi/percent_text.h"

namespace webrill::engine {

namespace {

// KnownNameText and Add index this table by the KnownName value, so its order follows the values
// of KnownName.
constexpr std::array<std::string_view, kKnownNames> kKnownNameTexts = {
    "",
    "FULL_DATA_PACKET",
    "DATA_PACKET",
    "DATE_TIME_STAMP",
    "DATA_SOURCE_ID",
    "DATA_SOURCE_FULL_NAME",
    "CLIENTID",
    "DATA_SOURCE_NAME",
    "HTTP-METHOD",
    "HTTP-REQ-URI",
    "HTTP-PROTOCOL",
};

// The bit of a name's length and first letter, lower-cased as the names compare.
uint64_t NameBit(std::string_view name) {
    const auto first = static_cast<uint8_t>(name.empty() ? 0 : abi::AnsiLower(static_cast<uint8_t>(name[0])));
    // An example: "CLIENTID" has length 8 and lowered first letter 'c' (99). Then 8·7 + 99 = 155,
    // and 155 & 63 = 27, so the name sets bit 27. Different names can share a bit, so a set bit
    // only means "maybe present".
    return uint64_t{1} << ((name.size() * 7 + first) & 63);
}

bool IsBlank(std::string_view name) {
    // A name made only of bytes 32 and below, or an empty name, counts as blank.
    for (char c : name) {
        if (static_cast<unsigned char>(c) > 32) return false;
    }
    return true;
}

// The rows list's rule: a variable's name lower-cased by the code page against a name of which
// only A-Z are lowered.
bool SameName(std::string_view stored, std::string_view name) {
    if (stored.size() != name.size()) return false;
    for (size_t i = 0; i < name.size(); ++i) {
        char c = name[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
        // Only the stored name goes through the code page's lowering, so a non-ASCII capital in
        // name matches only if it is already lower case.
        if (static_cast<char>(abi::AnsiLower(static_cast<uint8_t>(stored[i]))) != c) return false;
    }
    return true;
}

}  // namespace

std::string_view KnownNameText(KnownName name) {
    return kKnownNameTexts[static_cast<size_t>(name)];
}

void Row::Reset(size_t textBytes) {
    variables_.clear();
    seen_ = 0;
    texts_.clear();
    // Appends that stay within the reserved capacity never reallocate, so views already handed out
    // into texts_ stay valid.
    texts_.reserve(textBytes);
    overflow_.clear();
}

std::string_view Row::Keep(std::string_view text) {
    // A text that would outgrow the capacity goes to overflow_ instead, so texts_ never grows
    // beyond its reserved size.
    if (texts_.size() + text.size() <= texts_.capacity()) {
        const size_t start = texts_.size();
        texts_.append(text);
        return std::string_view(texts_).substr(start);
    }
    return overflow_.emplace_back(text);
}

std::string_view Row::Decoded(std::string_view text) {
    // When no decoding is needed, the returned view points at the caller's text, which must then
    // outlive the row.
    if (!abi::NeedsPercentDecoding(text)) return text;
    // The decoded text is never longer than text.
    if (texts_.size() + text.size() <= texts_.capacity()) {
        const size_t start = texts_.size();
        abi::AppendPercentDecoded(text, texts_);
        return std::string_view(texts_).substr(start);
    }
    return overflow_.emplace_back(abi::PercentDecodeText(text));
}

void Row::Append(Variable variable) {
    seen_ |= NameBit(variable.Name);
    variables_.push_back(variable);
}

void Row::Add(KnownName name, rules::Value value) {
    // The names every row has: their bits are known before any request.
    static const std::array<uint64_t, kKnownNames> kBits = [] {
        std::array<uint64_t, kKnownNames> bits{};
        for (size_t i = 0; i < kKnownNames; ++i)
            bits[i] = NameBit(kKnownNameTexts[i]);
        return bits;
    }();
    // Known names mark the mask with precomputed bits, so a later Set of the same name finds them.
    seen_ |= kBits[static_cast<size_t>(name)];
    variables_.push_back({kKnownNameTexts[static_cast<size_t>(name)], name, value});
}

void Row::Set(std::string_view name, rules::Value value) {
    // Blank names are dropped without a trace.
    if (IsBlank(name)) return;
    // If the name's bit is clear, no stored name can match, so the search is skipped and the
    // variable is appended. If two names share a bit, the scan runs and simply finds no match.
    if ((seen_ & NameBit(name)) != 0) {
        for (Variable& variable : variables_) {
            // Only the first matching variable is updated. A later duplicate name replaces the
            // value and adds no new entry.
            if (SameName(variable.Name, name)) {
                variable.Value = value;
                return;
            }
        }
    }
    Append({name, KnownName::None, value});
}

}  // namespace webrill::engine
