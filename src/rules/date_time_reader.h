#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/local_time.h"

namespace webrill::rules {

// A text that cannot be read as the value asked for; what() is the user-facing description.
class EConvertError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Reads text by a date/time template (DD.MM.YYYY, HH":"NN, AM/PM, quoted literals, ...) with the
// names and separators of a Windows locale. Returns days since 1899-12-30 with the time of day as
// the fraction. Raises EConvertError: "On format: <rest of template> string: <rest of text>", a
// number that is not one, or "Invalid argument to date encode" / "... time encode".
double ParseDateTime(std::string_view dateTemplate, int32_t localeId, std::string_view text, bool useNowDate,
                     bool useNowTime);
// The same with the current local time given.
double ParseDateTime(std::string_view dateTemplate, int32_t localeId, std::string_view text, bool useNowDate,
                     bool useNowTime, const platform::TSystemTime& now);

// Days since 1899-12-30 of a valid civil date.
int32_t OleDayNumber(int year, int month, int day);

}  // namespace webrill::rules
