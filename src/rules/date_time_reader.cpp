/*
 * Reads a date/time text by a template in three steps. First the template is upper-cased and its
 * locale-format tokens (C, DDDDD, DDDDDD, T, TT) are replaced by the locale's pictures.
 * TemplateMatcher then walks the expanded template token by token against the upper-cased text,
 * writing what it reads into a TSystemTime that ParseDateTime seeded. EncodeDateTime checks those
 * fields and turns them into an OLE day number. NextToken serves both the expansion and the
 * matching, so both read a template the same way. When the long date with its weekday fails,
 * ParseDateTime matches once more against the weekday-free long date.
 */
#include "rules/date_time_reader.h"

#include <optional>

#include "abi/cp1252.h"
#include "rules/date_time_locale.h"

namespace webrill::rules {

namespace {

// NextToken returns Unknown at the template's end and for a character no token reads. It ends
// expansion and fails a match.
enum class TokenKind {
    Unknown,
    Literal,
    DateSeparator,
    TimeSeparator,
    C,
    D,
    DD,
    DDD,
    DDDD,
    DDDDD,
    DDDDDD,
    M,
    MM,
    MMM,
    MMMM,
    YY,
    YYYY,
    H,
    N,
    S,
    SSS,
    Z,
    T,
    TT,
    AmPm,
    AP,
    LocaleAmPm,
};

struct Token {
    TokenKind Kind = TokenKind::Unknown;
    std::string Text;      // a literal's text
    // This views the string passed to NextToken, so it is valid only while that string lives.
    std::string_view Raw;  // the template text the token was read from
};

std::string UpperCase(std::string_view text) {
    // Only ASCII a to z are folded. Bytes above 127 are left as they are, so accented letters keep
    // their case.
    std::string upper(text);
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    }
    return upper;
}

size_t RunLength(std::string_view text, size_t position) {
    // The result is at least 1, the character itself; position must lie inside text.
    size_t run = 1;
    while (position + run < text.size() && text[position + run] == text[position])
        ++run;
    return run;
}

// A quoted literal: it ends at the next quote of its kind, unless another quote of that kind follows
// before the next letter or digit, which takes the first one into the text; or at the template's end.
size_t ReadQuoted(std::string_view text, size_t open, std::string& literal) {
    const char quote = text[open];
    size_t i = open + 1;
    while (i < text.size()) {
        if (text[i] == quote) {
            size_t next = i + 1;
            while (next < text.size() && text[next] != quote &&
                   !abi::IsAnsiLetterOrDigit(static_cast<uint8_t>(text[next])))
                ++next;
            // Example: in "'A''B'" the quote at index 2 is followed at once by another, so it
            // joins the text; the one at index 3 is followed by B, so it closes. The literal is
            // "A'" and reading resumes at B. An unclosed quote takes the rest of the template.
            if (next == text.size() || text[next] != quote) return i + 1;
        }
        literal += text[i++];
    }
    return i;
}

// The letter tokens: the kind and how many characters it takes; Unknown for none.
std::pair<TokenKind, size_t> LetterToken(std::string_view text, size_t position) {
    // The run decides how a long run splits. Eight Ds read as DDDDDD then DD; "HHH" reads as H
    // taking two, then H taking one; "YYYYY" reads as YYYY and then a lone Y that is Unknown.
    const size_t run = RunLength(text, position);
    switch (text[position]) {
        case 'C':
            return {TokenKind::C, 1};
        case 'D': {
            static constexpr TokenKind kDays[] = {TokenKind::D,    TokenKind::DD,    TokenKind::DDD,
                                                  TokenKind::DDDD, TokenKind::DDDDD, TokenKind::DDDDDD};
            const size_t taken = run < 6 ? run : 6;
            return {kDays[taken - 1], taken};
        }
        case 'M': {
            static constexpr TokenKind kMonths[] = {TokenKind::M, TokenKind::MM, TokenKind::MMM,
                                                    TokenKind::MMMM};
            // More than four Ms, a run of one or three Ys, or "ZZ" is Unknown, which stops the
            // template there.
            if (run > 4) return {TokenKind::Unknown, 0};
            return {kMonths[run - 1], run};
        }
        case 'Y':
            if (run == 2) return {TokenKind::YY, 2};
            if (run >= 4) return {TokenKind::YYYY, 4};
            return {TokenKind::Unknown, 0};
        case 'H':
            // H and N take one or two letters but give a single kind; the matcher reads up to two
            // digits for either.
            return {TokenKind::H, run == 1 ? 1 : 2};
        case 'N':
            return {TokenKind::N, run == 1 ? 1 : 2};
        case 'S':
            if (run >= 3) return {TokenKind::SSS, 3};
            return {TokenKind::S, run};
        case 'Z':
            if (run >= 3) return {TokenKind::Z, 3};
            if (run == 1) return {TokenKind::Z, 1};
            return {TokenKind::Unknown, 0};
        case 'T':
            return run == 1 ? std::pair{TokenKind::T, size_t{1}} : std::pair{TokenKind::TT, size_t{2}};
        case 'A': {
            const std::string_view rest = text.substr(position);
            // "AM/PM" and "A/P" are read here as letters, so their slash never becomes a date
            // separator. "AMPM" stands for the locale's designators.
            if (rest.starts_with("AM/PM")) return {TokenKind::AmPm, 5};
            if (rest.starts_with("A/P")) return {TokenKind::AP, 3};
            if (rest.starts_with("AMPM")) return {TokenKind::LocaleAmPm, 4};
            return {TokenKind::Unknown, 0};
        }
        default:
            return {TokenKind::Unknown, 0};
    }
}

// The token at position of an upper-cased template; position moves past it. Unknown takes nothing.
Token NextToken(std::string_view text, size_t& position) {
    Token token;
    if (position >= text.size()) return token;
    const size_t start = position;
    const char c = text[position];
    // Separator characters are tested first, then quotes, then the two locale separators, and
    // letters last.
    if (IsTemplateSeparator(c)) {
        token.Kind = TokenKind::Literal;
        token.Text = std::string(1, c);
        ++position;
    } else if (c == '\'' || c == '"') {
        token.Kind = TokenKind::Literal;
        position = ReadQuoted(text, position, token.Text);
    } else if (c == '/' || c == ':') {
        token.Kind = c == '/' ? TokenKind::DateSeparator : TokenKind::TimeSeparator;
        ++position;
    } else {
        const auto [kind, length] = LetterToken(text, position);
        token.Kind = kind;
        position += length;
    }
    // For a quoted literal Raw includes the quotes. ExpandTemplate copies it whole, and the
    // matcher reads the quotes again.
    token.Raw = text.substr(start, position - start);
    return token;
}

// Replaces the tokens that stand for the locale's formats by those formats; the first character no
// token reads ends the template.
std::string ExpandTemplate(std::string_view upperTemplate, const DateTimeLocale& locale, bool withWeekday) {
    // Locale pictures are inserted as they are, in their lowercase letters, and are not expanded
    // again; ParseDateTime upper-cases the result. Example: "DDDDD HH:NN" with a short date format
    // "M/d/yyyy" becomes "M/d/yyyy HH:NN".
    std::string expanded;
    size_t position = 0;
    for (;;) {
        const Token token = NextToken(upperTemplate, position);
        switch (token.Kind) {
            case TokenKind::Unknown:
                return expanded;
            case TokenKind::C:
                // C is the short date and the long time joined by one blank.
                expanded += locale.ShortDateFormat + " " + locale.LongTimeFormat;
                break;
            case TokenKind::DDDDD:
                expanded += locale.ShortDateFormat;
                break;
            case TokenKind::DDDDDD:
                expanded += withWeekday ? locale.LongDateFormat : locale.LongDateFormatWithoutWeekday;
                break;
            case TokenKind::T:
                expanded += locale.ShortTimeFormat;
                break;
            case TokenKind::TT:
                expanded += locale.LongTimeFormat;
                break;
            default:
                expanded += token.Raw;
                break;
        }
    }
}

bool IsLeapYear(int year) {
    // 1900 is not a leap year (divisible by 100), but 2000 is (divisible by 400).
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // month must be 1 to 12, since it indexes kDays; EncodeDateTime checks it before calling.
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// Applies the tokens of an expanded template to a text, field by field.
class TemplateMatcher {
  public:
    // The matcher keeps views of the template and the text and writes fields in place; all three
    // must outlive it.
    TemplateMatcher(std::string_view expanded, std::string_view text, const DateTimeLocale& locale,
                    platform::TSystemTime& fields)
        : template_(expanded), text_(text), locale_(locale), fields_(fields) {}

    // False, with the reason in Error(), when the text does not follow the template. A designator
    // applies to the hour once the whole text is read, wherever it stands.
    bool Run() {
        // At least one token is applied, so an empty template fails. The loop stops once either
        // the template or the text is used up. A text that ends early leaves the remaining fields
        // as seeded, and text past the template's end is not read.
        do {
            if (!Apply(NextToken(template_, templatePosition_))) return false;
        } while (templatePosition_ < template_.size() && textPosition_ < text_.size());
        // Example: "3 PM" gives hour 15, "12 PM" stays 12, and "12 AM" gives 0. Doing this after
        // the loop lets the designator stand before the hour.
        if (designator_ == Designator::Pm && fields_.Hour != 12)
            fields_.Hour = static_cast<uint16_t>(fields_.Hour + 12);
        if (designator_ == Designator::Am && fields_.Hour == 12) fields_.Hour = 0;
        return true;
    }
    const std::string& Error() const { return error_; }

  private:
    bool Apply(const Token& token) {
        // Scratch value for the fields that need converting after they are read.
        uint16_t number = 0;
        switch (token.Kind) {
            case TokenKind::Unknown:
                return FormatError();
            case TokenKind::Literal:
                return Expect(token.Text);
            case TokenKind::DateSeparator:
                return Expect(locale_.DateSeparator);
            case TokenKind::TimeSeparator:
                // The other separator is tried first. With "." as the separator and ":" as the
                // other, a ':' in the template reads both "14:30" and "14.30".
                if (!locale_.OtherTimeSeparator.empty() && ContinuesWith(locale_.OtherTimeSeparator))
                    return Expect(locale_.OtherTimeSeparator);
                return Expect(locale_.TimeSeparator);
            case TokenKind::D:
            case TokenKind::DD:
                return ReadNumber(2, fields_.Day);
            case TokenKind::DDD:
                // DayOfWeek is filled from the name, but EncodeDateTime does not read it.
                return ReadName(locale_.ShortDayNames, fields_.DayOfWeek);
            case TokenKind::DDDD:
                return ReadName(locale_.LongDayNames, fields_.DayOfWeek);
            case TokenKind::M:
            case TokenKind::MM:
                return ReadNumber(2, fields_.Month);
            case TokenKind::MMM:
                return ReadName(locale_.ShortMonthNames, fields_.Month);
            case TokenKind::MMMM:
                return ReadName(locale_.LongMonthNames, fields_.Month);
            case TokenKind::YY:
                if (!ReadNumber(2, number)) return false;
                // Two-digit years pivot at 50: "49" gives 2049 and "50" gives 1950.
                fields_.Year = static_cast<uint16_t>(number < 50 ? 2000 + number : 1900 + number);
                return true;
            case TokenKind::YYYY:
                return ReadNumber(4, fields_.Year);
            case TokenKind::H:
                return ReadNumber(2, fields_.Hour);
            case TokenKind::N:
                return ReadNumber(2, fields_.Minute);
            case TokenKind::S:
                return ReadNumber(2, fields_.Second);
            case TokenKind::SSS:
                if (!ReadNumber(3, number)) return false;
                fields_.Second = SecondsOfFraction(number);
                return true;
            case TokenKind::Z:
                return ReadNumber(3, fields_.Milliseconds);
            case TokenKind::AmPm:
                return ReadDesignator("AM", "PM");
            case TokenKind::AP:
                return ReadDesignator("A", "P");
            case TokenKind::LocaleAmPm:
                return ReadDesignator(locale_.AmDesignator, locale_.PmDesignator);
            default:
                return true;  // the format tokens were expanded before
        }
    }

    // "SSS" is a decimal fraction of a minute: 5, 50 and 500 are each half a minute.
    static uint16_t SecondsOfFraction(uint16_t value) {
        // Example: 25 has a scale of 100, so 25 * 60 / 100 gives 15 seconds. 999 gives 59, because
        // the division truncates.
        const int scale = value >= 100 ? 1000 : value >= 10 ? 100 : 10;
        return static_cast<uint16_t>(value * 60 / scale);
    }

    bool FormatError() {
        // The message shows the rest of both strings from where matching stopped, in upper case
        // since both were folded.
        error_ = "On format: " + std::string(template_.substr(templatePosition_)) +
                 " string: " + std::string(text_.substr(textPosition_));
        return false;
    }

    bool ContinuesWith(std::string_view expected) const {
        // textPosition_ never passes the text's end, so this subtraction does not wrap. An empty
        // expected text always matches, so an empty separator consumes nothing.
        if (text_.size() - textPosition_ < expected.size()) return false;
        for (size_t i = 0; i < expected.size(); ++i) {
            char a = text_[textPosition_ + i], b = expected[i];
            // The text is already upper-cased, but the locale's names, separators and designators
            // are not, so both sides are folded.
            if (a >= 'a' && a <= 'z') a = static_cast<char>(a - 32);
            if (b >= 'a' && b <= 'z') b = static_cast<char>(b - 32);
            if (a != b) return false;
        }
        return true;
    }

    bool Expect(std::string_view expected) {
        if (!ContinuesWith(expected)) return FormatError();
        textPosition_ += expected.size();
        return true;
    }

    // At most maxChars characters: blanks, then digits.
    bool ReadNumber(size_t maxChars, uint16_t& number) {
        const size_t start = textPosition_;
        size_t count = 0;
        // Leading blanks count against maxChars: " 5" fits in two characters, but "  5" spends
        // both on blanks and fails. Digits past maxChars are left for the next token, so "123"
        // read as two characters gives 12.
        while (count < maxChars && textPosition_ < text_.size() && text_[textPosition_] == ' ') {
            ++textPosition_;
            ++count;
        }
        unsigned value = 0;
        bool digits = false;
        while (count < maxChars && textPosition_ < text_.size() && text_[textPosition_] >= '0' &&
               text_[textPosition_] <= '9') {
            value = value * 10 + static_cast<unsigned>(text_[textPosition_++] - '0');
            digits = true;
            ++count;
        }
        if (!digits) {
            // The error quotes only the blanks that were read, not FormatError's message.
            error_ = "'" + std::string(text_.substr(start, textPosition_ - start)) +
                     "' is not a valid integer value";
            return false;
        }
        // Four digits, at most 9999, fit the field. Ranges are checked later by EncodeDateTime.
        number = static_cast<uint16_t>(value);
        return true;
    }

    // The position (from 1) of the first name, in calendar order, that the text continues with.
    template <size_t N>
    bool ReadName(const std::array<std::vector<std::string>, N>& names, uint16_t& position) {
        // Names are tried in calendar order, so a spelling of an earlier name that the text starts
        // with wins over any later name.
        for (size_t i = 0; i < N; ++i) {
            for (const std::string& spelling : names[i]) {
                if (ContinuesWith(spelling)) {
                    textPosition_ += spelling.size();
                    position = static_cast<uint16_t>(i + 1);
                    return true;
                }
            }
        }
        return FormatError();
    }

    bool ReadDesignator(std::string_view am, std::string_view pm) {
        // PM is tried before AM. A later designator in the template overwrites an earlier one.
        if (ContinuesWith(pm)) {
            textPosition_ += pm.size();
            designator_ = Designator::Pm;
        } else if (ContinuesWith(am)) {
            textPosition_ += am.size();
            designator_ = Designator::Am;
        } else {
            return FormatError();
        }
        return true;
    }

    enum class Designator : uint8_t { None, Am, Pm };

    std::string_view template_;
    std::string_view text_;
    Designator designator_ = Designator::None;
    const DateTimeLocale& locale_;
    platform::TSystemTime& fields_;
    size_t templatePosition_ = 0;
    size_t textPosition_ = 0;
    std::string error_;
};

std::optional<double> EncodeDateTime(const platform::TSystemTime& fields, std::string& error) {
    const int year = fields.Year, month = fields.Month, day = fields.Day;
    // The date is checked before the time, and the month before the day, so DaysInMonth only sees
    // months 1 to 12. 29 February 1900 fails.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month)) {
        error = "Invalid argument to date encode";
        return std::nullopt;
    }
    if (fields.Hour >= 24 || fields.Minute >= 60 || fields.Second >= 60 || fields.Milliseconds >= 1000) {
        error = "Invalid argument to time encode";
        return std::nullopt;
    }
    const double date = OleDayNumber(year, month, day);
    // Example: 18:00:00.000 gives 64800000 / 86400000 = 0.75. Likewise 1899-12-29 06:00 encodes as
    // -1 - 0.25 = -1.25.
    const double time =
        (((fields.Hour * 60.0 + fields.Minute) * 60.0 + fields.Second) * 1000.0 + fields.Milliseconds) /
        86400000.0;
    // Before the epoch the whole part counts back while the fraction still counts the time of day.
    return date < 0 ? date - time : date + time;
}

}  // namespace

int32_t OleDayNumber(int year, int month, int day) {
    // Days from civil (proleptic Gregorian), shifted to the OLE epoch.
    const int y = month <= 2 ? year - 1 : year;
    // Division by 400 floors for negative years too; each era is 146097 days.
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = y - era * 400;
    // Months are counted from March: March is 0 and February is 11.
    const int mp = month > 2 ? month - 3 : month + 9;
    // Example: for mp 9 (December) and day 30, (1377 + 2) / 5 + 29 gives 304.
    const int doy = (153 * mp + 2) / 5 + day - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // Traced for 1899-12-30: era 4, yoe 299, doe 109511 and unixDays -25569, so the result is 0.
    const int unixDays = era * 146097 + doe - 719468;
    return unixDays + 25569;  // 1970-01-01 is OLE day 25569
}

std::optional<double> ParseDateTime(std::string_view dateTemplate, int32_t localeId, std::string_view text,
                                    bool useNowDate, bool useNowTime, const platform::TSystemTime& now,
                                    std::string& error) {
    const std::shared_ptr<const DateTimeLocale> locale = DateTimeLocaleFor(localeId);
    platform::TSystemTime start;
    // 1899-12-30 is day 0, so a text that sets no date part yields the time fraction alone.
    start.Year = useNowDate ? now.Year : 1899;
    start.Month = useNowDate ? now.Month : 12;
    start.Day = useNowDate ? now.Day : 30;
    if (useNowTime) {
        start.Hour = now.Hour;
        start.Minute = now.Minute;
        start.Second = now.Second;
        start.Milliseconds = now.Milliseconds;
    }
    const std::string upperText = UpperCase(text);
    const std::string upperTemplate = UpperCase(dateTemplate);
    // The result is upper-cased again because the locale's pictures use lowercase letters such as
    // d and yyyy.
    const std::string expanded = UpperCase(ExpandTemplate(upperTemplate, *locale, true));
    platform::TSystemTime fields = start;
    TemplateMatcher matcher(expanded, upperText, *locale, fields);
    if (matcher.Run()) return EncodeDateTime(fields, error);
    // The first error is kept so that a failed retry reports the reason for the full form.
    error = matcher.Error();
    // The long date format is read without its weekday name too; a failure reports the full form.
    const std::string withoutWeekday = UpperCase(ExpandTemplate(upperTemplate, *locale, false));
    // There is no weekday to drop, so the first error stands.
    if (withoutWeekday == expanded) return std::nullopt;
    // The first run may have written some fields, so the retry starts again from the seed.
    fields = start;
    TemplateMatcher second(withoutWeekday, upperText, *locale, fields);
    if (!second.Run()) return std::nullopt;
    // EncodeDateTime writes error only when it fails, so a success leaves error empty.
    error.clear();
    return EncodeDateTime(fields, error);
}

}  // namespace webrill::rules
