/*
 * Turns a request into named variables. For each item, ExtractedText picks the text by fixed
 * position, by delimiter or by regular-expression sub-match. ConvertValue turns that text into the
 * item's type, and ItemValue falls back to the item's default and then to Null.
 */
#include "rules/parser_items.h"

#include <optional>

#include "rules/convert_value.h"
#include "rules/text_tokens.h"

namespace webrill::rules {

namespace {

std::string_view FixedPosition(const TParserItem& item, std::string_view requestText) {
    // Position counts from 1, and 0 or less reads as 1. Example: Position 3, Length 4 on "ABCDEFG"
    // gives "CDEF"; Position 6 gives "FG", since substr stops at the end.
    const size_t start = item.Position < 1 ? 0 : static_cast<size_t>(item.Position) - 1;
    // An empty view still counts as found, so it goes to ConvertValue rather than to the default.
    if (start >= requestText.size() || item.Length < 0) return {};
    return requestText.substr(start, static_cast<size_t>(item.Length));
}

// The first sub-match of the item's n-th match; none when there is none, logged when the pattern
// is invalid, the engine fails or the selected match has no sub-match to give.
std::optional<std::string_view> RegexSubMatch(const TRuleContext& context, const TParserItem& item,
                                              std::string_view requestText) {
    const RulePattern pattern(item.Pattern, item.Argument);
    CompiledPattern::Match match;
    std::string error;
    // item.Position chooses which match to use; 0 or less finds nothing.
    switch (pattern->NthMatch(requestText, item.Position, match, error)) {
        case CompiledPattern::Outcome::NotFound:
            return std::nullopt;
        case CompiledPattern::Outcome::Failed:
            context.Log(context.Texts.MsgRegExpError, {item.Argument, RegexErrorDescription(error)});
            return std::nullopt;
        case CompiledPattern::Outcome::Found:
            break;
    }
    // Group1 is unset only when no sub-expression took part in the match; this is logged with an
    // empty description.
    if (!match.Group1) {
        context.Log(context.Texts.MsgRegExpError, {item.Argument, ""});
        return std::nullopt;
    }
    return *match.Group1;
}

// The extracted text of an item; none when nothing was found (or the item is a default).
std::optional<std::string_view> ExtractedText(const TRuleContext& context, const TParserItem& item,
                                              std::string_view requestText) {
    switch (item.ParserType) {
        case ptFixedPosition:
            return FixedPosition(item, requestText);
        case ptDelimited:
            return NthTokenView(requestText, item.Argument, item.Position, true);
        case ptRegularExpression:
            return RegexSubMatch(context, item, requestText);
        default:
            return std::nullopt;
    }
}

Value ItemValue(const TRuleContext& context, const TParserItem& item, std::string_view requestText) {
    Value value;
    if (auto text = ExtractedText(context, item, requestText)) {
        if (ConvertValue(context, item, *text, value)) return value;
    }
    // A default of "NULL" gives Null without conversion, and so does a default that fails to
    // convert.
    if (item.DefaultValue == "NULL" || !ConvertValue(context, item, item.DefaultValue, value)) return Value();
    return value;
}

}  // namespace

void ExtractParserItems(const TRuleContext& context, const std::vector<TParserItem>& items,
                        std::string_view requestText, std::vector<NamedValue>& values) {
    for (const TParserItem& item : items) {
        // values is appended to, not cleared.
        if (item.ParserType == ptHttpHeaderField || item.ParserType == ptQueryStringField) continue;
        values.push_back({item.Name, ItemValue(context, item, requestText)});
    }
}

}  // namespace webrill::rules
