#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/request_assembler.h"
#include "rules/config_object.h"
#include "rules/rule_context.h"
#include "rules/rule_items.h"

namespace webrill::engine {

// What the response builder reads.
struct ResponseSettings {
    int32_t ResponseType = 1;  // 0 none, 1 403, 2 404, 3 text, 4 file, 5 root folder; others as 0
    int32_t ContentType = 0;   // 0 by the file name's extension, 1 text/plain, 2 text/html, 3 binary
    std::string Text;          // the text response: its lines, each followed by CR LF
    std::string File;
    std::string Folder;
};

// Everything a request is handled by, converted once from the configuration object when it is
// loaded and replaced whole at a reload: requests read it without a lock of its own.
struct RuleSet {
    RequestLimits Limits;
    bool ExportWholeHeader = true;
    bool ParseInvalidRequests = false;
    rules::ConversionSettings Conversion;
    ResponseSettings Response;
    std::vector<rules::TFilterItem> Filters;
    std::vector<rules::TParserItem> Items;
    // The first item of each lower-cased name (views into Items), for typing fields.
    std::unordered_map<std::string_view, const rules::TParserItem*> ItemsByMatchName;

    // The item that types a field of this name (compared as lower-cased by the code page); none.
    const rules::TParserItem* ItemFor(std::string_view fieldName, std::string& scratch) const;
};

// The rule set of a configuration; its item list is empty while the parser role is off. With
// keepListsOf, the filters and items are that set's and only the settings are read anew.
std::shared_ptr<const RuleSet> BuildRuleSet(const rules::TProxyCodeObject& config, bool parserRoleOn,
                                            const RuleSet* keepListsOf = nullptr);

}  // namespace webrill::engine
