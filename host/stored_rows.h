#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "webrill/abi.h"

namespace webrill::host {

// A row as the sinks store it: when it arrived, from where, and its variables as a JSON object in
// their order (numbers, booleans, null, texts; dates as ISO 8601 local time).
struct StoredRow {
    std::string ReceivedAt;
    uint32_t DataSourceId = 0;
    uint32_t ClientId = 0;
    std::string FieldsJson;
};

// The rows of a rows list (items up to each "$NEW_ROW$"), received now from that data source and
// client. The list is emptied: the host is done with what the plug-in handed over.
std::vector<StoredRow> TakeRows(TzunParamsList* rows, uint32_t dataSourceId, uint32_t clientId);

// One variable's value as JSON, appended or returned.
void AppendJsonValue(std::string& out, const TVariant& value);
std::string JsonValue(const TVariant& value);
std::string JsonString(std::string_view utf8);
// Texts from the plug-in hold the bytes the client sent, one character each: well-formed UTF-8
// stays UTF-8, any other text is read as Windows-1252, the whole text. As a JSON string, appended.
std::string Utf8Of(const std::string& bytes);
void AppendJsonText(std::string& out, std::string_view bytes);
// The local time of an OLE date, "YYYY-MM-DDThh:mm:ss" with ".mmm" when there are milliseconds.
std::string IsoLocalTime(double oleDate);
std::string IsoLocalNow();

}  // namespace webrill::host
