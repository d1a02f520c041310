/*
 * Fills a LocaleInfo from ICU for a Windows locale identifier. The identifier is mapped to an ICU
 * locale name, falling back to the default identifier's name. ICU date formatters for that locale
 * then give the short date, full date and short time patterns, from which the separators and clock
 * flags are derived. The short date formatter also supplies the am/pm designators and the month
 * and weekday names. Each formatter is closed by its unique_ptr when it goes out of scope.
 */
#include "platform/locale_info.h"

#include "platform/locale_patterns.h"

#include <unicode/udat.h>
#include <unicode/uloc.h>

#include <memory>
#include <stdexcept>

namespace webrill::platform {

namespace {

struct DateFormatCloser {
    void operator()(UDateFormat* format) const { udat_close(format); }
};
using DateFormat = std::unique_ptr<UDateFormat, DateFormatCloser>;

DateFormat OpenFormat(const char* locale, UDateFormatStyle time, UDateFormatStyle date) {
    UErrorCode status = U_ZERO_ERROR;
    DateFormat format(udat_open(time, date, locale, nullptr, 0, nullptr, 0, &status));
    // Only errors throw, so a caller either gets a usable formatter or an exception; ICU warnings,
    // such as falling back to a parent locale, pass.
    if (U_FAILURE(status)) throw std::runtime_error(std::string("locale data: ") + u_errorName(status));
    return format;
}

std::u16string Pattern(const UDateFormat* format) {
    UChar buffer[256];
    UErrorCode status = U_ZERO_ERROR;
    // With false the pattern keeps ICU's standard letters, which FirstSeparator and ReadTimeFlags
    // test for; a pattern longer than 256 units fails with an overflow and yields an empty
    // pattern.
    const int32_t length = udat_toPattern(format, false, buffer, 256, &status);
    if (U_FAILURE(status)) return {};
    return std::u16string(reinterpret_cast<const char16_t*>(buffer), static_cast<size_t>(length));
}

std::u16string Symbol(const UDateFormat* format, UDateFormatSymbolType type, int32_t index) {
    UChar buffer[128];
    UErrorCode status = U_ZERO_ERROR;
    // Names longer than 128 units fail the same way and leave that entry empty.
    const int32_t length = udat_getSymbols(format, type, index, buffer, 128, &status);
    if (U_FAILURE(status)) return {};
    return std::u16string(reinterpret_cast<const char16_t*>(buffer), static_cast<size_t>(length));
}

template <size_t N>
void ReadSymbols(const UDateFormat* format, UDateFormatSymbolType type, int32_t first,
                 std::array<std::u16string, N>& names) {
    for (size_t i = 0; i < N; ++i)
        names[i] = Symbol(format, type, first + static_cast<int32_t>(i));
}

std::string IcuLocaleName(uint32_t localeId) {
    char name[ULOC_FULLNAME_CAPACITY];
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = uloc_getLocaleForLCID(localeId, name, sizeof name, &status);
    // Any error, an empty name or a name that filled the buffer without its terminator counts as
    // unknown, so ReadLocaleInfo falls back to kDefaultLocaleId.
    if (U_FAILURE(status) || length <= 0 || status == U_STRING_NOT_TERMINATED_WARNING) return {};
    return std::string(name, static_cast<size_t>(length));
}

}  // namespace

LocaleInfo ReadLocaleInfo(uint32_t localeId) {
    LocaleInfo info;
    info.Name = IcuLocaleName(localeId);
    if (info.Name.empty()) info.Name = IcuLocaleName(kDefaultLocaleId);
    const char* locale = info.Name.c_str();

    const DateFormat shortDate = OpenFormat(locale, UDAT_NONE, UDAT_SHORT);
    info.ShortDatePattern = Pattern(shortDate.get());
    // These temporary formatters are closed at the end of their statements; only the short date
    // formatter is kept for the symbols below.
    info.LongDatePattern = Pattern(OpenFormat(locale, UDAT_NONE, UDAT_FULL).get());
    info.ShortTimePattern = Pattern(OpenFormat(locale, UDAT_SHORT, UDAT_NONE).get());
    info.DateSeparator = FirstSeparator(info.ShortDatePattern, u"/");
    info.TimeSeparator = FirstSeparator(info.ShortTimePattern, u":");
    ReadTimeFlags(info.ShortTimePattern, info);

    const UDateFormat* symbols = shortDate.get();
    info.AmDesignator = Symbol(symbols, UDAT_AM_PMS, 0);
    info.PmDesignator = Symbol(symbols, UDAT_AM_PMS, 1);
    if (info.AmDesignator.empty()) info.AmDesignator = u"am";
    if (info.PmDesignator.empty()) info.PmDesignator = u"pm";
    // Month symbols start at index 0 for January, so each array takes the twelve months in order.
    ReadSymbols(symbols, UDAT_SHORT_MONTHS, 0, info.ShortMonthNames);
    ReadSymbols(symbols, UDAT_MONTHS, 0, info.LongMonthNames);
    ReadSymbols(symbols, UDAT_STANDALONE_SHORT_MONTHS, 0, info.StandAloneShortMonthNames);
    ReadSymbols(symbols, UDAT_STANDALONE_MONTHS, 0, info.StandAloneLongMonthNames);
    // ICU counts weekdays from 1 (Sunday).
    ReadSymbols(symbols, UDAT_SHORT_WEEKDAYS, 1, info.ShortDayNames);
    ReadSymbols(symbols, UDAT_WEEKDAYS, 1, info.LongDayNames);
    return info;
}

}  // namespace webrill::platform
