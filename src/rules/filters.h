#pragma once

#include <string_view>
#include <vector>

#include "rules/rule_context.h"
#include "rules/rule_items.h"

namespace webrill::rules {

// True when the first row that fires says Ignore; a request no row fires on is parsed. A regular
// expression that fails is logged with the instance's message each time its row is evaluated.
bool IsRequestIgnored(const TRuleContext& context, const std::vector<TFilterItem>& filters,
                      std::string_view requestText);

}  // namespace webrill::rules
