/*
 * Builds, for each locale identifier, the DateTimeLocale the date reader works with: pictures in
 * the reader's own letters, separators, designators and every accepted spelling of the month and
 * day names, all as single-byte text. BuildLocale reads the platform's LocaleInfo, turns its ICU
 * patterns into pictures with PictureWriter and expands names with Spellings. DateTimeLocaleFor
 * keeps the results in a per-thread cache. Names are kept both in the code page and in UTF-8 so
 * that a request in either encoding matches.
 */
#include "rules/date_time_locale.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>

#include "abi/cp1252.h"
#include "abi/utf8.h"
#include "platform/locale_info.h"

namespace webrill::rules {

namespace {

// Once this many locales are held, a thread's cache is emptied entirely rather than evicting a
// single entry.
constexpr size_t kCachedLocalesPerThread = 32;

// The text in the platform's code page; false when the code page cannot hold every character.
bool Cp1252(std::u16string_view text, std::string& out) {
    out.clear();
    for (char16_t c : text) {
        uint8_t byte = 0;
        // One unmappable character fails the whole text, and out may then hold a partial prefix.
        if (!abi::UnicodeToCp1252(c, byte)) return false;
        out += static_cast<char>(byte);
    }
    return true;
}

// Requests arrive in the platform's code page or in UTF-8: a name may be spelled either way.
std::vector<std::string> SingleByteForms(std::u16string_view text) {
    std::vector<std::string> forms;
    std::string codePage;
    if (Cp1252(text, codePage)) forms.push_back(codePage);
    std::string utf8 = abi::Utf8FromUtf16(text);
    // For pure ASCII the two forms are equal and only one is kept; "März" gives a one-byte ä form
    // and a two-byte UTF-8 form.
    if (forms.empty() || utf8 != forms.front()) forms.push_back(std::move(utf8));
    return forms;
}

std::string SingleByte(std::u16string_view text) {
    // The first form is the code-page one when it exists, otherwise UTF-8; the vector is never
    // empty because UTF-8 is pushed whenever no code-page form was added.
    return SingleByteForms(text).front();
}

// The spellings of one name: its format and stand-alone forms, each also without a final dot
// (ICU writes "Jan." where users write "Jan"), longest first so that a dot in the text is taken.
std::vector<std::string> Spellings(std::initializer_list<std::u16string_view> forms) {
    std::vector<std::string> spellings;
    auto add = [&](std::u16string_view form) {
        for (std::string& spelling : SingleByteForms(form)) {
            // Duplicates are dropped, so a format form and a stand-alone form spelled alike appear
            // only once.
            if (std::find(spellings.begin(), spellings.end(), spelling) == spellings.end())
                spellings.push_back(std::move(spelling));
        }
    };
    for (std::u16string_view form : forms) {
        if (form.empty()) continue;
        add(form);
        // A lone "." is not shortened to nothing.
        if (form.back() == u'.' && form.size() > 1) add(form.substr(0, form.size() - 1));
    }
    // Longer spellings come first, and stable_sort keeps insertion order among equal lengths; for
    // example, "Jan." comes before "Jan".
    std::stable_sort(spellings.begin(), spellings.end(),
                     [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    return spellings;
}

bool IsPatternLetter(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// Turns an ICU date pattern into a picture of the reader's letters.
class PictureWriter {
  public:
    std::string Write(std::u16string_view pattern) {
        for (size_t i = 0; i < pattern.size();) {
            const char16_t c = pattern[i];
            if (c == u'\'') {
                i = Quoted(pattern, i);
            } else if (IsPatternLetter(c)) {
                size_t run = 1;
                while (i + run < pattern.size() && pattern[i + run] == c)
                    ++run;
                // Each run of one letter is a single field; for example, "MMMM" is one field with
                // run 4.
                Field(c, run);
                i += run;
            } else {
                Character(c);
                ++i;
            }
        }
        return picture_;
    }

  private:
    // Quoted text of the pattern; "''" is a quote. Returns the position after it.
    size_t Quoted(std::u16string_view pattern, size_t open) {
        std::u16string text;
        size_t i = open + 1;
        // A quote directly after the opening quote is an escaped quote, not empty quoted text.
        if (i < pattern.size() && pattern[i] == u'\'') {
            Literal(u"'");
            return i + 1;
        }
        while (i < pattern.size()) {
            if (pattern[i] == u'\'') {
                // Inside quotes, a doubled quote is a literal quote and does not close the text.
                if (i + 1 < pattern.size() && pattern[i + 1] == u'\'') {
                    text += u'\'';
                    i += 2;
                    continue;
                }
                // Without a closing quote, the rest of the pattern becomes literal text.
                ++i;
                break;
            }
            text += pattern[i++];
        }
        Literal(text);
        return i;
    }

    void Field(char16_t letter, size_t run) {
        switch (letter) {
            case u'y':
            case u'Y':
            case u'u':
                picture_ += "yyyy";  // Windows users see four-digit years
                break;
            case u'M':
            case u'L':
                // Runs of one to four M copy through unchanged; a run of five or more becomes MMM.
                picture_ += run >= 5 ? "MMM" : std::string(run, 'M');
                break;
            case u'd':
                // Any run of two or more d becomes dd, so d fields never turn into a weekday here.
                picture_ += run == 1 ? "d" : "dd";
                break;
            case u'E':
            case u'c':
            case u'e':
                // ICU's weekday letters map to the reader's day names: a run of four or more gives
                // long names, a shorter run gives short names.
                picture_ += run >= 4 ? "dddd" : "ddd";
                break;
            default:
                break;  // eras and the like have no counterpart in the reader
        }
    }

    void Character(char16_t c) {
        if (c == u'\u00A0' || c == u'\u202F') c = u' ';  // users type plain blanks
        // Characters in the reader's separator list, plus '/' and ':', stay bare; everything else,
        // including letters and non-ASCII characters, is quoted as a literal.
        if (c < 0x80 && (c == u'/' || c == u':' || IsTemplateSeparator(static_cast<char>(c)))) {
            picture_ += static_cast<char>(c);
        } else {
            Literal(std::u16string_view(&c, 1));
        }
    }

    void Literal(std::u16string_view text) {
        if (text.empty()) return;
        const std::string bytes = SingleByte(text);
        // Text that contains a double quote is wrapped in single quotes instead.
        const char quote = bytes.find('"') == std::string::npos ? '"' : '\'';
        picture_ += quote + bytes + quote;
    }

    std::string picture_;
};

std::string TimeFormat(const platform::LocaleInfo& info, bool withSeconds) {
    // The time picture is built from flags rather than the Windows pattern; for example, a 12-hour
    // clock with a leading zero and the designator after the time gives "hh:nn:ss AMPM".
    std::string format = info.HourLeadingZero ? "hh" : "h";
    format += withSeconds ? ":nn:ss" : ":nn";
    if (!info.TwelveHourClock) return format;
    return info.DesignatorBeforeTime ? "AMPM " + format : format + " AMPM";
}

template <size_t N>
std::array<std::vector<std::string>, N> NameSpellings(const std::array<std::u16string, N>& format,
                                                      const std::array<std::u16string, N>& standAlone) {
    std::array<std::vector<std::string>, N> names;
    for (size_t i = 0; i < N; ++i)
        names[i] = Spellings({format[i], standAlone[i]});
    return names;
}

std::shared_ptr<const DateTimeLocale> BuildLocale(int32_t localeId) {
    const platform::LocaleInfo info =
        platform::ReadLocaleInfo(localeId > 0 ? static_cast<uint32_t>(localeId) : platform::kDefaultLocaleId);
    auto locale = std::make_shared<DateTimeLocale>();
    locale->ShortDateFormat = PictureWriter().Write(info.ShortDatePattern);
    locale->LongDateFormat = PictureWriter().Write(info.LongDatePattern);
    // Derived from the long date picture, so it must run after LongDateFormat is set.
    locale->LongDateFormatWithoutWeekday = WithoutWeekday(locale->LongDateFormat);
    locale->ShortTimeFormat = TimeFormat(info, false);
    locale->LongTimeFormat = TimeFormat(info, true);
    locale->DateSeparator = SingleByte(info.DateSeparator);
    locale->TimeSeparator = SingleByte(info.TimeSeparator);
    // A locale that writes times with dots also accepts colons.
    if (locale->TimeSeparator == ".") locale->OtherTimeSeparator = ":";
    locale->AmDesignator = SingleByte(info.AmDesignator);
    locale->PmDesignator = SingleByte(info.PmDesignator);
    locale->ShortMonthNames = NameSpellings(info.ShortMonthNames, info.StandAloneShortMonthNames);
    // Where September is "Sept" (British English and others), "Sep" is written as often.
    std::vector<std::string>& september = locale->ShortMonthNames[8];
    if (std::find(september.begin(), september.end(), "Sept") != september.end()) september.push_back("Sep");
    locale->LongMonthNames = NameSpellings(info.LongMonthNames, info.StandAloneLongMonthNames);
    // Windows gives day names only one form, so the same array serves as both forms.
    locale->ShortDayNames = NameSpellings(info.ShortDayNames, info.ShortDayNames);
    locale->LongDayNames = NameSpellings(info.LongDayNames, info.LongDayNames);
    return locale;
}

}  // namespace

std::string WithoutWeekday(std::string_view picture) {
    // The weekday is a run of three or four "d" outside quotes.
    size_t start = std::string_view::npos, end = 0;
    char quote = 0;
    for (size_t i = 0; i < picture.size(); ++i) {
        const char c = picture[i];
        if (quote != 0) {
            // Quoted text is skipped up to the matching quote character.
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == 'd') {
            size_t run = 1;
            while (i + run < picture.size() && picture[i + run] == 'd')
                ++run;
            // Only a run of exactly three or four d counts; "dd" and runs of five or more are
            // skipped whole.
            if (run == 3 || run == 4) {
                start = i;
                end = i + run;
                break;
            }
            i += run - 1;
        }
    }
    if (start == std::string_view::npos) return std::string(picture);
    // A leading weekday drops the separators after it, and any other weekday drops the separators
    // before it; for example, "dddd, d MMMM yyyy" becomes "d MMMM yyyy".
    if (start == 0) {
        while (end < picture.size() && IsTemplateSeparator(picture[end]))
            ++end;
    } else {
        while (start > 0 && IsTemplateSeparator(picture[start - 1]))
            --start;
    }
    return std::string(picture.substr(0, start)) + std::string(picture.substr(end));
}

bool IsTemplateSeparator(char c) {
    static constexpr std::string_view kSeparators = "\t\n\r .,`~!@#$%^&*()_-=+\\|][}{?;";
    return kSeparators.find(c) != std::string_view::npos;
}

std::shared_ptr<const DateTimeLocale> DateTimeLocaleFor(int32_t localeId) {
    // thread_local gives each thread its own cache, so no locking is needed. Because entries are
    // shared_ptr, clearing the cache does not invalidate locales already handed out.
    thread_local std::unordered_map<int32_t, std::shared_ptr<const DateTimeLocale>> cache;
    auto found = cache.find(localeId);
    if (found != cache.end()) return found->second;
    // Clearing happens before the insert, so the cache never grows past kCachedLocalesPerThread
    // entries.
    if (cache.size() >= kCachedLocalesPerThread) cache.clear();
    auto locale = BuildLocale(localeId);
    cache.emplace(localeId, locale);
    return locale;
}

}  // namespace webrill::rules
