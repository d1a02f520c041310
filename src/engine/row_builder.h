#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/http_request.h"
#include "engine/row.h"
#include "engine/rule_set.h"
#include "texts/text_resources.h"

namespace webrill::engine {

// Where a request came from and when, for the built-in variables.
struct RowSource {
    uint32_t DataSourceId = 0;
    std::string_view DataSourceName;
    std::string_view DataSourceFullName;
    uint32_t ClientId = 0;
    std::string_view ClientHost;            // the client's address without its port
    double Stamp = 0;                       // the local time as an OLE date
    const rules::LocalTime* Now = nullptr;  // the same by fields, for templates that use today
};

// The row of a request whose method is valid, from its request text (AppendRequestText): the
// filters decide first (false, and an empty row, when they ignore it); then the built-in
// variables, "HTTP-METHOD", "HTTP-REQ-URI" (the decoded target), "HTTP-PROTOCOL", the query,
// header and form fields (typed by the item of the same name; others only with "Export whole
// header"), and the parser items. Fields are set by name: a later one of a name takes the earlier
// one's place. Messages of the rules are appended to log.
bool BuildRow(const ParsedRequest& request, std::string_view requestText, const RuleSet& rules,
              const texts::TTextResources& texts, const RowSource& source, Row& row,
              std::vector<std::string>& log);

// The request target percent-decoded, as "HTTP-REQ-URI" and the responses show it: the target
// itself when it holds nothing to decode, else decoded into scratch.
std::string_view DecodedTarget(const ParsedRequest& request, std::string& scratch);

}  // namespace webrill::engine
