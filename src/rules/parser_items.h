#pragma once

#include <string_view>

#include "abi/params_list.h"
#include "rules/rule_context.h"
#include "rules/rule_lists.h"

namespace webrill::rules {

// Sets every item's variable in the row (by name, replacing a variable of the same name): the
// extracted text converted to the item's type, else its default converted, else Null. The walk
// holds the list's read lock, so extractions run side by side while a rebuild waits.
void ExtractParserItems(const TRuleContext& context, TParserItemList& items, std::string_view requestText,
                        abi::ParamsList row);

}  // namespace webrill::rules
