#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace webrill::rules {

// The locale data of the date and time reader as single-byte texts. Formats are pictures in the
// reader's own letters (d, M, yyyy, h, nn, ss, AMPM); each name has the spellings that a text may
// use for it, longest first.
struct DateTimeLocale {
    std::string ShortDateFormat;
    std::string LongDateFormat;
    std::string ShortTimeFormat;
    std::string LongTimeFormat;
    std::string DateSeparator;
    std::string TimeSeparator;
    std::string AmDesignator;
    std::string PmDesignator;
    std::array<std::vector<std::string>, 12> ShortMonthNames, LongMonthNames;
    std::array<std::vector<std::string>, 7> ShortDayNames, LongDayNames;
};

// The reader's data of a Windows locale identifier (English, United States, for one that is not
// known), built once per thread and identifier: nothing of it is shared between threads.
std::shared_ptr<const DateTimeLocale> DateTimeLocaleFor(int32_t localeId);

// The thirty characters that stand for themselves in a template (the slash and the colon are not
// among them: they stand for the locale's separators).
bool IsTemplateSeparator(char c);

}  // namespace webrill::rules
