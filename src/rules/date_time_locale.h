#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace webrill::rules {

// The locale data of the date and time reader as single-byte texts. Formats are pictures in the
// reader's own letters (d, M, yyyy, h, nn, ss, AMPM); each name has the spellings that a text may
// use for it, longest first.
struct DateTimeLocale {
    std::string ShortDateFormat;
    std::string LongDateFormat;
    // The long date format without its weekday name (and the separators that set it off), which
    // many users leave out; the same as LongDateFormat when it has none.
    std::string LongDateFormatWithoutWeekday;
    std::string ShortTimeFormat;
    std::string LongTimeFormat;
    std::string DateSeparator;
    std::string TimeSeparator;
    // Where the locale separates the time with ".", users write ":" as well.
    std::string OtherTimeSeparator;
    std::string AmDesignator;
    std::string PmDesignator;
    std::array<std::vector<std::string>, 12> ShortMonthNames, LongMonthNames;
    std::array<std::vector<std::string>, 7> ShortDayNames, LongDayNames;
};

// The reader's data of a Windows locale identifier (English, United States, for one that is not
// known), built once per thread and identifier: nothing of it is shared between threads.
std::shared_ptr<const DateTimeLocale> DateTimeLocaleFor(int32_t localeId);

// The picture without its weekday field ("ddd" or "dddd") and the separators between it and the
// rest: those after it when it comes first, else those before it.
std::string WithoutWeekday(std::string_view picture);

// The thirty characters that stand for themselves in a template (the slash and the colon are not
// among them: they stand for the locale's separators).
bool IsTemplateSeparator(char c);

}  // namespace webrill::rules
