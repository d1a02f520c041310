/*
 * Reads a Windows locale's date and time pictures, separators, designators and month and day names
 * into a LocaleInfo. An unsupported identifier falls back to the default locale. Every picture
 * passes through IcuPattern, and the converted short patterns are then handed to FirstSeparator
 * and ReadTimeFlags to derive the separators and clock flags.
 */
#include "platform/locale_info.h"

#include "platform/locale_patterns.h"
#include "platform/windows/wide_text.h"

namespace webrill::platform {

// The locale data from Windows' national-language support, with its format pictures rewritten as
// the ICU patterns the reader takes.
namespace {

std::u16string Info(LCID locale, LCTYPE type) {
    wchar_t buffer[256];
    const int length = GetLocaleInfoW(locale, type, buffer, 256);
    // The returned length counts the terminating null, so 1 means an empty value and 0 a failure;
    // both give an empty string.
    if (length <= 1) return {};
    // wchar_t is 16 bits on Windows, so the buffer is taken directly as UTF-16, without its final
    // null.
    return std::u16string(reinterpret_cast<const char16_t*>(buffer), static_cast<size_t>(length - 1));
}

// "dddd" and "ddd" (day names), "tt" and "t" (designator) and "gg" (era) are ICU's EEEE, EEE, a, G;
// the other letters and the quoting mean the same in both.
std::u16string IcuPattern(const std::u16string& picture) {
    std::u16string pattern;
    for (size_t i = 0; i < picture.size();) {
        const char16_t c = picture[i];
        if (c == u'\'') {
            const size_t close = picture.find(u'\'', i + 1);
            // A quote with no closing partner copies the rest of the picture verbatim.
            const size_t end = close == std::u16string::npos ? picture.size() : close + 1;
            pattern += picture.substr(i, end - i);
            i = end;
            continue;
        }
        // Counts the run of one repeated letter; for example, "dddd" gives run 4.
        size_t run = 1;
        while (i + run < picture.size() && picture[i + run] == c)
            ++run;
        // Runs of one or two d are day numbers and pass through unchanged; a run of four or more
        // becomes EEEE.
        if (c == u'd' && run >= 3) {
            pattern += run == 3 ? u"EEE" : u"EEEE";
        } else if (c == u't') {
            pattern += u'a';
        } else if (c == u'g') {
            pattern += u'G';
        } else {
            pattern += picture.substr(i, run);
        }
        i += run;
    }
    return pattern;
}

std::string NameOf(LCID locale) {
    wchar_t name[LOCALE_NAME_MAX_LENGTH];
    // A failed lookup leaves the name empty.
    if (LCIDToLocaleName(locale, name, LOCALE_NAME_MAX_LENGTH, 0) == 0) return {};
    std::string text = Utf8(name);
    // Hyphens become underscores, so "en-GB" becomes "en_GB".
    for (char& c : text)
        if (c == '-') c = '_';
    return text;
}

}  // namespace

LocaleInfo ReadLocaleInfo(uint32_t localeId) {
    LCID locale = localeId;
    // An identifier Windows does not support is replaced by kDefaultLocaleId instead of failing.
    if (!IsValidLocale(locale, LCID_SUPPORTED)) locale = kDefaultLocaleId;
    LocaleInfo info;
    info.Name = NameOf(locale);
    info.ShortDatePattern = IcuPattern(Info(locale, LOCALE_SSHORTDATE));
    info.LongDatePattern = IcuPattern(Info(locale, LOCALE_SLONGDATE));
    info.ShortTimePattern = IcuPattern(Info(locale, LOCALE_SSHORTTIME));
    // When the short-time picture is empty, the general time format takes its place.
    if (info.ShortTimePattern.empty()) info.ShortTimePattern = IcuPattern(Info(locale, LOCALE_STIMEFORMAT));
    info.DateSeparator = FirstSeparator(info.ShortDatePattern, u"/");
    info.TimeSeparator = FirstSeparator(info.ShortTimePattern, u":");
    ReadTimeFlags(info.ShortTimePattern, info);
    info.AmDesignator = Info(locale, LOCALE_S1159);
    info.PmDesignator = Info(locale, LOCALE_S2359);
    // These fallbacks keep both designators non-empty.
    if (info.AmDesignator.empty()) info.AmDesignator = u"am";
    if (info.PmDesignator.empty()) info.PmDesignator = u"pm";
    for (int month = 0; month < 12; ++month) {
        // Windows gives one form per month, so the format and stand-alone arrays receive the same
        // names.
        info.ShortMonthNames[month] = info.StandAloneShortMonthNames[month] =
            Info(locale, LOCALE_SABBREVMONTHNAME1 + month);
        info.LongMonthNames[month] = info.StandAloneLongMonthNames[month] =
            Info(locale, LOCALE_SMONTHNAME1 + month);
    }
    // Windows counts days from Monday; the reader from Sunday.
    for (int day = 0; day < 7; ++day) {
        // Index 0 (Sunday) maps to Windows offset 6, and index 1 (Monday) maps to offset 0.
        const int windowsDay = (day + 6) % 7;
        info.ShortDayNames[day] = Info(locale, LOCALE_SABBREVDAYNAME1 + windowsDay);
        info.LongDayNames[day] = Info(locale, LOCALE_SDAYNAME1 + windowsDay);
    }
    return info;
}

}  // namespace webrill::platform
