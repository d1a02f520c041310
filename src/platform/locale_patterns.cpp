/*
 * Derives separators and clock flags from ICU date patterns by scanning their characters, treating
 * ASCII letters as fields.
 */
#include "platform/locale_patterns.h"

namespace webrill::platform {

bool IsPatternLetter(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

std::u16string FirstSeparator(const std::u16string& pattern, const std::u16string& fallback) {
    for (char16_t c : pattern) {
        // Quotes and three kinds of blank are skipped: "h:mm a" gives ":" and "d. MMM" gives ".".
        if (!IsPatternLetter(c) && c != u'\'' && c != u' ' && c != u'\u00A0' && c != u'\u202F')
            return std::u16string(1, c);
    }
    return fallback;
}

void ReadTimeFlags(const std::u16string& pattern, LocaleInfo& info) {
    const size_t hour = pattern.find_first_of(u"hHkK");
    if (hour == std::u16string::npos) return;
    const char16_t letter = pattern[hour];
    info.TwelveHourClock = letter == u'h' || letter == u'K';
    // "a hh:mm" sets all three flags; "HH:mm" sets only the leading zero.
    info.HourLeadingZero = hour + 1 < pattern.size() && pattern[hour + 1] == letter;
    const size_t marker = pattern.find_first_of(u"abB");
    info.DesignatorBeforeTime = marker != std::u16string::npos && marker < hour;
}

}  // namespace webrill::platform
