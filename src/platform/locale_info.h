#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace webrill::platform {

// What the date and time reader needs of a locale, for a Windows locale identifier: on Linux from
// ICU's locale data, on Windows from its national-language support (its format pictures rewritten
// as ICU patterns). Texts are UTF-16; patterns are ICU date patterns.
struct LocaleInfo {
    std::string Name;                   // ICU's name of the locale, e.g. "de_DE"
    std::u16string ShortDatePattern;    // e.g. "M/d/yy"
    std::u16string LongDatePattern;     // e.g. "EEEE, MMMM d, y"
    std::u16string ShortTimePattern;    // e.g. "h:mm a"
    std::u16string DateSeparator;       // "/" when the short date pattern has none
    std::u16string TimeSeparator;       // ":" when the short time pattern has none
    std::u16string AmDesignator;        // "am" when the locale has none
    std::u16string PmDesignator;        // "pm" when the locale has none
    bool HourLeadingZero = false;       // the hour is written with two digits
    bool TwelveHourClock = true;        // hours 1 to 12 with a designator
    bool DesignatorBeforeTime = false;  // the designator stands in front of the time
    // Format forms (as in a date) and stand-alone forms (as on their own); January and Sunday first.
    std::array<std::u16string, 12> ShortMonthNames, LongMonthNames;
    std::array<std::u16string, 12> StandAloneShortMonthNames, StandAloneLongMonthNames;
    std::array<std::u16string, 7> ShortDayNames, LongDayNames;
};

// The process default when a locale identifier is not known: English (United States).
inline constexpr uint32_t kDefaultLocaleId = 1033;

// The locale data of a Windows locale identifier; those of kDefaultLocaleId for an identifier ICU
// does not know. Reads ICU afresh on each call: callers keep what they build from it.
LocaleInfo ReadLocaleInfo(uint32_t localeId);

}  // namespace webrill::platform
