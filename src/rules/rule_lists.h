#pragma once

#include <vector>

#include "rules/config_object.h"
#include "rules/rule_items.h"

namespace webrill::rules {

// The items of the configuration's item list text, their patterns compiled; none while the parser
// role is off.
std::vector<TParserItem> BuildParserItemList(const TProxyCodeObject& config, bool parserRoleOn);
// The rows of the filter list text, their patterns compiled.
std::vector<TFilterItem> BuildFilterList(const TProxyCodeObject& config);

}  // namespace webrill::rules
