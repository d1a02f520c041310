/*
 * Turns the configuration's item and filter texts into rule lists, one entry for each line that
 * parses; other lines are skipped without a message. Patterns of regular-expression items and rows
 * are compiled here once and shared through the entries; a pattern that fails to compile is still
 * kept, its error readable from the compiled object.
 */
#include "rules/rule_lists.h"

#include "rules/text_tokens.h"

namespace webrill::rules {

std::vector<TParserItem> BuildParserItemList(const TProxyCodeObject& config, bool parserRoleOn) {
    std::vector<TParserItem> items;
    if (!parserRoleOn) return items;
    for (const std::string& line : SplitRuleLines(config.Param_Hint)) {
        auto item = ParseItemLine(line);
        if (!item) continue;
        if (item->ParserType == ptRegularExpression)
            item->Pattern = std::make_shared<const CompiledPattern>(item->Argument);
        items.push_back(std::move(*item));
    }
    return items;
}

std::vector<TFilterItem> BuildFilterList(const TProxyCodeObject& config) {
    std::vector<TFilterItem> filters;
    for (const std::string& line : SplitRuleLines(config.Filters_Hint)) {
        auto filter = ParseFilterLine(line);
        if (!filter) continue;
        if (filter->ExpressionType == 1)
            filter->Pattern = std::make_shared<const CompiledPattern>(filter->Expression);
        filters.push_back(std::move(*filter));
    }
    return filters;
}

}  // namespace webrill::rules
