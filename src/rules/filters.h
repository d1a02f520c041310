#pragma once

#include <string_view>

#include "rules/rule_context.h"
#include "rules/rule_lists.h"

namespace webrill::rules {

// True when the first row that fires says Ignore; a request no row fires on is parsed. The walk
// holds the list's write lock, so a rebuild waits for it and the other way round. A regular
// expression that fails is logged with the instance's message each time its row is evaluated.
bool IsRequestIgnored(const TRuleContext& context, TFilterList& filters, std::string_view requestText);

}  // namespace webrill::rules
