/*
 * Checks the date-time reader: the day counts of OleDayNumber, ParseDateTime over many templates
 * and locales, the error texts it reports, WithoutWeekday, and reads made from several threads at
 * once. Expected values come from Ole, which adds the time of day as a fraction to the day number,
 * so each case can state its date and time as plain fields. Read and ErrorOf both call
 * ParseDateTime with the fixed clock kNow. Read turns a failure into NaN and ErrorOf turns a
 * success into a marker, and each table loop prints the reader's error beside any wrong value.
 */
#include "rules/date_time_reader.h"

#include "rules/date_time_locale.h"

#include <gtest/gtest.h>

#include <limits>

#include <thread>
#include <vector>

namespace webrill::rules {
namespace {

// Builds the expected day value with the whole day from OleDayNumber and the time as the fraction
// of a 86,400,000 ms day. For example, 18:00:01 is 64,801,000 / 86,400,000, about 0.750012.
double Ole(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int ms = 0) {
    const double time = (((hour * 60.0 + minute) * 60.0 + second) * 1000.0 + ms) / 86400000.0;
    const double date = OleDayNumber(year, month, day);
    // Before the epoch the fraction moves away from zero, so day -1 at 06:00 gives -1.25 rather
    // than -0.75. The "29.12.1899 06" case expects exactly this.
    return date < 0 ? date - time : date + time;
}

// The tests take year 2026, month 12 and day 12 from this clock, and the time 10:20:30.400. The
// third field appears in no expected value.
const platform::TSystemTime kNow = {2026, 12, 6, 12, 10, 20, 30, 400};

// The date read; NaN (which equals nothing) when the text cannot be read.
double Read(const char* dateTemplate, const char* text, int32_t localeId = 1033, bool useNowDate = false,
            bool useNowTime = false) {
    // The error text is dropped here; ErrorOf is the helper that reports it.
    std::string error;
    return ParseDateTime(dateTemplate, localeId, text, useNowDate, useNowTime, kNow, error)
        .value_or(std::numeric_limits<double>::quiet_NaN());
}

std::string ErrorOf(const char* dateTemplate, const char* text, int32_t localeId = 1033) {
    std::string error;
    // A successful read yields "(read)", which no error text equals, so an unexpected success
    // fails the comparison visibly.
    if (ParseDateTime(dateTemplate, localeId, text, false, false, kNow, error)) return "(read)";
    return error;
}

// Day 0 is 30 December 1899, so 1 January 1900 is day 2. Days before the epoch are negative, down
// to -693593 for year 1.
TEST(DateTimeReaderTest, DayNumbersCountFromTheOleEpoch) {
    EXPECT_EQ(OleDayNumber(1899, 12, 30), 0);
    EXPECT_EQ(OleDayNumber(2023, 12, 24), 45284);
    EXPECT_EQ(OleDayNumber(1900, 1, 1), 2);
    EXPECT_EQ(OleDayNumber(1, 1, 1), -693593);
    EXPECT_EQ(OleDayNumber(9999, 12, 31), 2958465);
}

// With only a date, the value is a whole day number; useNowTime adds the clock's time. With only a
// time, the day stays 0, so the value is below 1, unless useNowDate supplies the clock's date.
TEST(DateTimeReaderTest, TheDefaultTemplatesAndTheCurrentTime) {
    EXPECT_DOUBLE_EQ(Read("DD.MM.YYYY", "24.12.2023"), 45284.0);
    EXPECT_DOUBLE_EQ(Read("DD.MM.YYYY", "24.12.2023", 1033, false, true), Ole(2023, 12, 24, 10, 20, 30, 400));
    EXPECT_DOUBLE_EQ(Read("HH\":\"NN\":\"SS", "14:05:09"), Ole(1899, 12, 30, 14, 5, 9));
    EXPECT_LT(Read("HH\":\"NN\":\"SS", "14:05:09"), 1.0);
    EXPECT_DOUBLE_EQ(Read("HH\":\"NN\":\"SS", "14:05:09", 1033, true, false), Ole(2026, 12, 12, 14, 5, 9));
    EXPECT_DOUBLE_EQ(Read("DD.MM.YYYY HH\":\"NN\":\"SS", "24.12.2023 18:00:01"), Ole(2023, 12, 24, 18, 0, 1));
}

// Fields the template never reads keep the epoch's values 1899, 12 and 30, which is why "YY" alone
// gives 30 December. The "49" and "50" cases place two-digit years below 50 in the 2000s and those
// from 50 on in the 1900s.
TEST(DateTimeReaderTest, TemplatesRead) {
    const struct {
        const char* dateTemplate;
        const char* text;
        double value;
    } cases[] = {
        {"DD.MM.YYYY", "24.12.2023 18:00", Ole(2023, 12, 24)},  // the rest of the text is ignored
        {"DD.MM.YYYY HH", "24.12.2023", Ole(2023, 12, 24)},     // the text ended first
        {"dd.mm.yyyy", "24.12.2023", Ole(2023, 12, 24)},
        {"D.M.YYYY", "5.3.2021", Ole(2021, 3, 5)},
        {"DD.MM.YYYY", " 5. 3.2021", Ole(2021, 3, 5)},   // blanks count toward the digits
        {"DD.MM.YYY", "24.12.2023", Ole(1899, 12, 24)},  // an unknown token ends the template
        {"YY", "49", Ole(2049, 12, 30)},
        {"YY", "50", Ole(1950, 12, 30)},
        {"DD.MM.YY", "01.02.03", Ole(2003, 2, 1)},
        {"HH:NN AM/PM", "12:30 am", Ole(1899, 12, 30, 0, 30)},
        {"HH:NN AM/PM", "12:30 PM", Ole(1899, 12, 30, 12, 30)},
        {"HH:NN AM/PM", "01:30 pm", Ole(1899, 12, 30, 13, 30)},
        {"H A/P", "3 p", Ole(1899, 12, 30, 15)},
        {"AM/PM HH", "PM 03", Ole(1899, 12, 30, 15)},  // a designator before the hour counts too
        {"AM/PM HH:NN", "am 12:30", Ole(1899, 12, 30, 0, 30)},
        {"A/P H\":\"NN", "P 12:05", Ole(1899, 12, 30, 12, 5)},
        {"H AMPM", "3 PM", Ole(1899, 12, 30, 15)},
        {"SSS", "5", Ole(1899, 12, 30, 0, 0, 30)},
        {"SSS", "50", Ole(1899, 12, 30, 0, 0, 30)},
        {"SSS", "500", Ole(1899, 12, 30, 0, 0, 30)},
        {"SSS", "050", Ole(1899, 12, 30, 0, 0, 30)},
        {"SSS", "999", Ole(1899, 12, 30, 0, 0, 59)},
        {"HH:NN:SS.ZZZ", "10:11:12.345", Ole(1899, 12, 30, 10, 11, 12, 345)},
        {"HH:NN:SS.Z", "10:11:12.7", Ole(1899, 12, 30, 10, 11, 12, 7)},
        {"DD MMM YYYY", "05 Mar 2021", Ole(2021, 3, 5)},
        {"DD MMMM YYYY", "05 march 2021", Ole(2021, 3, 5)},
        {"DDDD, DD.MM.YYYY", "Sunday, 24.12.2023", Ole(2023, 12, 24)},
        {"DDD DD.MM.YYYY", "Mon 24.12.2023", Ole(2023, 12, 24)},  // the day name has no effect
        {"DD\" of \"MMMM YYYY", "05 of March 2021", Ole(2021, 3, 5)},
        {"HH'h'NN", "10h30", Ole(1899, 12, 30, 10, 30)},
        {"HH'-'' 'NN", "10-'' 30", Ole(1899, 12, 30, 10, 30)},  // a quote before another stays in
        {"YYYY-MM-DD\"T\"HH:NN:SS", "2023-12-24T18:30:05", Ole(2023, 12, 24, 18, 30, 5)},
        {"DD.MM.YYYY HH", "29.12.1899 06", -1.25},  // before the epoch the fraction counts back
        {"DDDDD", "12/24/2023", Ole(2023, 12, 24)},
        {"DDDDDD", "Sunday, December 24, 2023", Ole(2023, 12, 24)},
        {"T", "3:04 PM", Ole(1899, 12, 30, 15, 4)},
        {"TT", "3:04:05 am", Ole(1899, 12, 30, 3, 4, 5)},
        {"C", "12/24/2023 3:04:05 PM", Ole(2023, 12, 24, 15, 4, 5)},
    };
    // ErrorOf re-reads the case so that a mismatch also shows why the reader stopped.
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(Read(c.dateTemplate, c.text), c.value)
            << c.dateTemplate << " over " << c.text << ": " << ErrorOf(c.dateTemplate, c.text);
    }
}

// A mismatch reports the template after the failing element and the text from the failing
// character, in upper case. For example, "DD MMM YYYY" over "05 March 2021" reads "MAR", then the
// blank fails on "CH", which leaves "YYYY" and "CH 2021".
TEST(DateTimeReaderTest, FailuresCarryTheirTexts) {
    const struct {
        const char* dateTemplate;
        const char* text;
        const char* error;
    } cases[] = {
        {"DD.MM.YYYY", "12-05-2020", "On format: MM.YYYY string: -05-2020"},
        {"DD MMM YYYY", "05 March 2021", "On format: YYYY string: CH 2021"},
        {"HH:NN AM/PM", "01:30 xm", "On format:  string: XM"},
        {"1DD.MM.YYYY", "24.12.2023", "On format:  string: 24.12.2023"},  // expands to nothing
        {"", "24.12.2023", "On format:  string: 24.12.2023"},
        {"DD MMM", "05 Xyz", "On format:  string: XYZ"},
        {"DD.MM.YYYY", "ab.12.2023", "'' is not a valid integer value"},
        {"DD.MM.YYYY", "  .12.2023", "'  ' is not a valid integer value"},
        {"DD.MM.YYYY", "31.02.2023", "Invalid argument to date encode"},
        {"DD.MM.YYYY", "29.02.2023", "Invalid argument to date encode"},
        {"YYYY", "0", "Invalid argument to date encode"},
        {"HH:NN", "24:00", "Invalid argument to time encode"},
        {"HH:NN:SS", "10:60:00", "Invalid argument to time encode"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ErrorOf(c.dateTemplate, c.text), c.error) << c.dateTemplate << " over " << c.text;
    // The same day passes in 2024, a leap year, and fails in 2023, which pins the leap-year rule.
    EXPECT_DOUBLE_EQ(Read("DD.MM.YYYY", "29.02.2024"), Ole(2024, 2, 29));
}

// Each locale supplies its own month and day names and its own short and long formats. The same
// name may arrive in Windows-1252 or in UTF-8, and locale ids 99999 and 0 both fall back to
// English (United States).
TEST(DateTimeReaderTest, MonthNamesOfOtherLocales) {
    const struct {
        int32_t localeId;
        const char* dateTemplate;
        const char* text;
        double value;
    } cases[] = {
        {1031, "DD. MMMM YYYY", "5. M\xE4rz 2021", Ole(2021, 3, 5)},      // Windows-1252
        {1031, "DD. MMMM YYYY", "5. M\xC3\xA4rz 2021", Ole(2021, 3, 5)},  // UTF-8
        {1031, "DD MMM YYYY", "05 Jan. 2021", Ole(2021, 1, 5)},
        {1031, "DD MMM YYYY", "05 Jan 2021", Ole(2021, 1, 5)},  // without ICU's dot
        {1031, "DD MMM YYYY", "05 Dez 2021", Ole(2021, 12, 5)},
        {1031, "DDDD, DD.MM.YYYY", "Sonntag, 24.12.2023", Ole(2023, 12, 24)},
        {1031, "DDDDD", "24.12.2023", Ole(2023, 12, 24)},
        {1031, "TT", "18:30:05", Ole(1899, 12, 30, 18, 30, 5)},
        {1036, "DD MMMM YYYY", "05 f\xE9vrier 2021", Ole(2021, 2, 5)},
        {1036, "DD MMM YYYY", "05 janv. 2021", Ole(2021, 1, 5)},
        {1036, "DD MMM YYYY", "05 juil 2021", Ole(2021, 7, 5)},
        {1036, "DDDDD", "24/12/2023", Ole(2023, 12, 24)},
        // Korean and Chinese (Taiwan) time formats put the designator first.
        {1042, "T", "\xEC\x98\xA4\xED\x9B\x84 2:05", Ole(1899, 12, 30, 14, 5)},          // "오후 2:05"
        {1042, "T", "\xEC\x98\xA4\xEC\xA0\x84 12:05", Ole(1899, 12, 30, 0, 5)},          // "오전 12:05"
        {1028, "TT", "\xE4\xB8\x8B\xE5\x8D\x88 02:05:09", Ole(1899, 12, 30, 14, 5, 9)},  // "下午 02:05:09"
        // Forms users write beside ICU's: "Sep" where September is "Sept", the long date without
        // its weekday, ":" where the time is separated with ".".
        {2057, "DD MMM YYYY", "05 Sept 2021", Ole(2021, 9, 5)},
        {2057, "DD MMM YYYY", "05 Sep 2021", Ole(2021, 9, 5)},
        {1033, "DDDDDD", "December 24, 2023", Ole(2023, 12, 24)},
        {1031, "DDDDDD", "Sonntag, 24. Dezember 2023", Ole(2023, 12, 24)},
        {1031, "DDDDDD", "24. Dezember 2023", Ole(2023, 12, 24)},
        {1036, "DDDDDD",
         "dimanche 24 d\xE9"
         "cembre 2023",
         Ole(2023, 12, 24)},
        {1036, "DDDDDD",
         "24 d\xE9"
         "cembre 2023",
         Ole(2023, 12, 24)},
        {1035, "TT", "14.05.09", Ole(1899, 12, 30, 14, 5, 9)},
        {1035, "TT", "14:05:09", Ole(1899, 12, 30, 14, 5, 9)},
        {1030, "T", "14.05", Ole(1899, 12, 30, 14, 5)},
        {1030, "T", "14:05", Ole(1899, 12, 30, 14, 5)},
        {99999, "DD MMMM YYYY", "05 March 2021", Ole(2021, 3, 5)},  // unknown: English (United States)
        {0, "DD MMMM YYYY", "05 March 2021", Ole(2021, 3, 5)},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(Read(c.dateTemplate, c.text, c.localeId), c.value)
            << c.localeId << ": " << c.dateTemplate << " over " << c.text << ": "
            << ErrorOf(c.dateTemplate, c.text, c.localeId);
    }
    // German month names do not accept the English "March".
    EXPECT_EQ(ErrorOf("DD MMMM YYYY", "05 March 2021", 1031), "On format:  YYYY string: MARCH 2021");
    // Only those forms: no "." where the locale separates the time with ":", and a weekday is read
    // with the separators that follow it or not at all.
    EXPECT_EQ(ErrorOf("TT", "14.05.09", 1033), "On format: NN:SS AMPM string: .05.09");
    EXPECT_EQ(ErrorOf("DDDDDD", "Sunday December 24, 2023"),
              "On format:  MMMM D, YYYY string:  DECEMBER 24, 2023");  // the error of the full form
}

// Removes a weekday field together with the separators that follow it, or, at the end of a
// picture, together with the blank before it. Pictures without an unquoted weekday come back
// unchanged.
TEST(DateTimeReaderTest, TheLongDateFormatWithoutItsWeekday) {
    const struct {
        const char* picture;
        const char* without;
    } cases[] = {
        {"dddd, MMMM d, yyyy", "MMMM d, yyyy"},
        {"ddd d MMM yyyy", "d MMM yyyy"},
        {"yyyy\"\xEB\x85\x84\" MMMM d\"\xEC\x9D\xBC\" dddd", "yyyy\"\xEB\x85\x84\" MMMM d\"\xEC\x9D\xBC\""},
        {"d. MMMM yyyy", "d. MMMM yyyy"},
        {"dd.MM.yyyy", "dd.MM.yyyy"},
        {"\"dddd\" d MMMM", "\"dddd\" d MMMM"},  // quoted: no field
    };
    for (const auto& c : cases)
        EXPECT_EQ(WithoutWeekday(c.picture), c.without) << c.picture;
}

// Each thread reads its own locale 200 times. A failure would show that one thread's locale
// affected another thread's read.
TEST(DateTimeReaderTest, ThreadsReadWithTheirOwnLocales) {
    const struct {
        int32_t localeId;
        const char* text;
    } perThread[] = {
        {1033, "05 March 2021"},
        {1031, "05 M\xE4rz 2021"},
        {1036, "05 mars 2021"},
        {1033, "05 March 2021"},
    };
    std::vector<std::thread> threads;
    // There is one counter per thread, so no two threads write the same element. The joins at the
    // end come before any counter is read.
    std::vector<int> wrong(std::size(perThread), 0);
    for (size_t t = 0; t < std::size(perThread); ++t) {
        // The lambda captures t by value because the loop variable changes while the threads are
        // still running.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                const double value = Read("DD MMMM YYYY", perThread[t].text, perThread[t].localeId);
                if (value != Ole(2021, 3, 5)) ++wrong[t];
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    for (size_t t = 0; t < std::size(perThread); ++t)
        EXPECT_EQ(wrong[t], 0) << perThread[t].localeId;
}

}  // namespace
}  // namespace webrill::rules
