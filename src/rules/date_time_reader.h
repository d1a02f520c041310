#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/local_time.h"

namespace webrill::rules {

// Reads text by a date/time template (DD.MM.YYYY, HH":"NN, AM/PM, quoted literals, ...) with the
// names and separators of a Windows locale, filling what the template leaves out from now when
// asked to. Returns days since 1899-12-30 with the time of day as the fraction; nothing for a text
// that does not follow the template, with the user-facing reason in error: "On format: <rest of
// template> string: <rest of text>", a number that is not one, or "Invalid argument to date
// encode" / "... time encode".
std::optional<double> ParseDateTime(std::string_view dateTemplate, int32_t localeId, std::string_view text,
                                    bool useNowDate, bool useNowTime, const platform::TSystemTime& now,
                                    std::string& error);

// Days since 1899-12-30 of a valid civil date.
int32_t OleDayNumber(int year, int month, int day);

}  // namespace webrill::rules
