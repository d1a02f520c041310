#pragma once

#include <string_view>
#include <vector>

#include "rules/rule_context.h"
#include "rules/rule_items.h"
#include "rules/value.h"

namespace webrill::rules {

struct NamedValue {
    std::string_view Name;
    rules::Value Value;
};

// Every item's variable, in the items' order: the extracted text converted to the item's type,
// else its default converted, else Null. Text values are views into requestText or into the item.
// Header and query field items only declare a field's type and give nothing here.
void ExtractParserItems(const TRuleContext& context, const std::vector<TParserItem>& items,
                        std::string_view requestText, std::vector<NamedValue>& values);

}  // namespace webrill::rules
