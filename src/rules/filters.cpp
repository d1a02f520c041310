/*
 * Decides whether a request is ignored by trying the filter rows in order. Each row tests the
 * request text by substring or regular expression, its Situation fires it on a match or a miss,
 * and the first row that fires decides by its Action.
 */
#include "rules/filters.h"

namespace webrill::rules {

namespace {

bool Matches(const TRuleContext& context, const TFilterItem& row, std::string_view requestText) {
    // ExpressionType 0 is a plain substring search; any type other than 0 or 1 never matches.
    if (row.ExpressionType == 0) return requestText.find(row.Expression) != std::string_view::npos;
    if (row.ExpressionType != 1) return false;
    const RulePattern pattern(row.Pattern, row.Expression);
    CompiledPattern::Match match;
    std::string error;
    switch (pattern->Search(requestText, 0, match, error)) {
        case CompiledPattern::Outcome::Found:
            return true;
        case CompiledPattern::Outcome::NotFound:
            return false;
        case CompiledPattern::Outcome::Failed:
            // A failing pattern counts as no match once it is logged.
            context.Log(context.Texts.MsgRegExpError, {row.Expression, RegexErrorDescription(error)});
            return false;
    }
    return false;
}

}  // namespace

bool IsRequestIgnored(const TRuleContext& context, const std::vector<TFilterItem>& filters,
                      std::string_view requestText) {
    for (const TFilterItem& row : filters) {
        const bool matched = Matches(context, row, requestText);
        // Situation 1 fires on a match and 2 on a miss; other values never fire.
        const bool fires = (row.Situation == 1 && matched) || (row.Situation == 2 && !matched);
        // Action 1 keeps the request for parsing; every other value ignores it.
        if (fires) return row.Action != 1;
    }
    return false;
}

}  // namespace webrill::rules
