/*
 * Checks ConvertValue, which turns a parsed field's text into a typed value according to the
 * field's data type name, along with the helpers ReadCurrency and StripQuotes. On failure
 * ConvertValue returns false, leaves the value Null and logs one line naming the text and the kind
 * expected; the fixture collects those lines in Logged. Numbers take "," as a decimal point,
 * integers take "$" and "0x" prefixes, surrounding spaces are allowed and currency is read exactly
 * to four places. Date formats, trimming and locale come from the fixture's Config, and each
 * thread keeps its own locale.
 */
#include "rules/convert_value.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <thread>
#include <vector>

#include "support/rule_fixture.h"
#include "support/variant_text.h"

namespace webrill::rules {
namespace {

// Of builds a parser item for one conversion and describes the result as "Type:text", so each case
// becomes a single string comparison.
struct Conversion : testing::RuleFixture {
    // "Type:text" of the value, or "failed" when the conversion reports failure.
    std::string Of(const char* dataTypeName, std::string_view text) {
        TParserItem item;
        item.DataTypeName = dataTypeName;
        item.DataType = DataTypeIndex(dataTypeName);
        // A name missing from the type table gets index 0, which reads as String, as the "Text"
        // case shows.
        if (item.DataType == kUnknownDataType) item.DataType = 0;
        Value value;
        const bool converted = ConvertValue(Context(), item, text, value);
        if (!converted) {
            // A failed conversion must not leave a partial value behind.
            EXPECT_EQ(value.Type, Value::Kind::Null);
            return "failed";
        }
        return testing::Described(value);
    }
};

// The table pairs each input with its described value and its exact failure line; an empty logged
// text means nothing may be logged.
TEST(ConvertValueTest, EachDataTypeReadsItsText) {
    const struct {
        const char* dataType;
        const char* text;
        const char* value;
        const char* logged;  // the log line of a failure
    } cases[] = {
        {"String", "  a b  ", "String:  a b  ", ""},
        {"Text", "x", "String:x", ""},  // an unknown name is String
        {"Bytes", " x ", "String: x ", ""},
        {"Blob", "", "String:", ""},
        {"Boolean", "TRUE", "Bool:True", ""},
        {"Boolean", "false", "Bool:False", ""},
        {"Boolean", "1", "Bool:True", ""},
        {"Boolean", "-1", "Bool:True", ""},
        {"Boolean", "0", "Bool:False", ""},
        {"Boolean", "0.0", "Bool:False", ""},
        {"Boolean", " 2 ", "Bool:True", ""},
        {"Boolean", "yes", "failed",
         "Error occurred while parameter formatting ('yes' is not a valid boolean value)"},
        {"Boolean", " True", "failed",
         "Error occurred while parameter formatting (' True' is not a valid boolean value)"},
        {"Float", "3,5", "Real:3.5", ""},
        {"Float", "3.5", "Real:3.5", ""},
        {"Float", " -2.5E3 ", "Real:-2500", ""},
        {"Float", "+.5", "Real:0.5", ""},
        {"Float", "1,234.5", "failed",  // the message shows the text as read, "," made "."
         "Error occurred while parameter formatting ('1.234.5' is not a valid floating point value)"},
        {"Float", "1,5x", "failed",
         "Error occurred while parameter formatting ('1.5x' is not a valid floating point value)"},
        {"Float", "1e", "failed",
         "Error occurred while parameter formatting ('1e' is not a valid floating point value)"},
        {"Float", ".", "failed",
         "Error occurred while parameter formatting ('.' is not a valid floating point value)"},
        {"Float", "", "failed",
         "Error occurred while parameter formatting ('' is not a valid floating point value)"},
        {"Integer", "$1F", "Int32:31", ""},
        {"Integer", "0x10", "Int32:16", ""},
        {"Integer", " 42 ", "Int32:42", ""},
        {"Integer", "-2147483648", "Int32:-2147483648", ""},
        {"Integer", "4 2", "failed",
         "Error occurred while parameter formatting ('4 2' is not a valid integer value)"},
        {"Integer", "abc", "failed",
         "Error occurred while parameter formatting ('abc' is not a valid integer value)"},
        {"Integer", "$FFFFFFFF", "failed",  // hexadecimal values do not wrap
         "Error occurred while parameter formatting ('$FFFFFFFF' is not a valid integer value)"},
        {"Integer", "x1F", "failed",
         "Error occurred while parameter formatting ('x1F' is not a valid integer value)"},
        {"DWord", "0xFFFFFFFF", "failed",
         "Error occurred while parameter formatting ('0xFFFFFFFF' is not a valid integer value)"},
        {"Int64", "$FFFFFFFFFFFFFFFF", "failed",
         "Error occurred while parameter formatting ('$FFFFFFFFFFFFFFFF' is not a valid integer value)"},
        {"Int64", "$7FFFFFFFFFFFFFFF", "Int64:9223372036854775807", ""},
        {"Byte", "300", "Int32:300", ""},  // no range test below 32 bits
        {"Shortint", "-200", "Int32:-200", ""},
        {"Word", "70000", "Int32:70000", ""},
        {"DWord", "2147483647", "Int32:2147483647", ""},
        {"DWord", "2147483648", "failed",
         "Error occurred while parameter formatting ('2147483648' is not a valid integer value)"},
        {"Int64", "9223372036854775807", "Int64:9223372036854775807", ""},
        {"Int64", "2147483648", "Int64:2147483648", ""},
        {"Int64", "9223372036854775808", "failed",
         "Error occurred while parameter formatting ('9223372036854775808' is not a valid integer value)"},
        {"Currency", "1,23456", "Currency:1.2346", ""},
        {"Currency", "-12.5", "Currency:-12.5", ""},
        {"Currency", "1e20", "failed",
         "Error occurred while parameter formatting ('1e20' is not a valid floating point value)"},
        // Read exactly, rounded half away from zero to four places.
        {"Currency", "0.00015", "Currency:0.0002", ""},
        {"Currency", "-0,00015", "Currency:-0.0002", ""},
        {"Currency", "0.000149999", "Currency:0.0001", ""},
        {"Currency", "0.00004999", "Currency:0", ""},
        {"Currency", "1.5E3", "Currency:1500", ""},
        {"Currency", "12345e-8", "Currency:0.0001", ""},
        {"Currency", "1e-300", "Currency:0", ""},
        {"Currency", "922337203685477.5807", "Currency:922337203685477.5807", ""},
        {"Currency", "922337203685477.58074", "Currency:922337203685477.5807", ""},
        {"Currency", "-922337203685477.5808", "Currency:-922337203685477.5808", ""},
        {"Currency", "922337203685477.5808", "failed",
         "Error occurred while parameter formatting ('922337203685477.5808' is not a valid floating point "
         "value)"},
        {"Currency", "922337203685477.58075", "failed",
         "Error occurred while parameter formatting ('922337203685477.58075' is not a valid floating point "
         "value)"},
        {"Date", " 24.12.2023 ", "Date:2023-12-24", ""},
        {"Time", "14:05:09", "Date:1899-12-30 14:05:09", ""},
        {"DateTime", "24.12.2023 14:05:09", "Date:2023-12-24 14:05:09", ""},
        {"Date", "12-05-2020", "failed",
         "Error occurred while converting date/time string value '12-05-2020' with the template DD.MM.YYYY "
         "(On "
         "format: MM.YYYY string: -05-2020)"},
        {"Time", "", "failed",
         "Error occurred while converting date/time string value '' with the template HH\":\"NN\":\"SS ('' "
         "is not "
         "a valid integer value)"},
    };
    for (const auto& c : cases) {
        // Each case gets a fresh Conversion, so Logged holds only that case's line.
        Conversion conversion;
        EXPECT_EQ(conversion.Of(c.dataType, c.text), c.value) << c.dataType << " '" << c.text << "'";
        const std::vector<std::string> expected =
            *c.logged ? std::vector<std::string>{c.logged} : std::vector<std::string>{};
        // Logged must match exactly: no lines on success and exactly one line on failure.
        EXPECT_EQ(conversion.Logged, expected) << c.dataType << " '" << c.text << "'";
    }
}

// ReadCurrency returns ten-thousandths as an integer; for example, tenThousandths 1234 builds
// "0.12345", which must read as 1235, and "-0.12345" must read as -1235.
TEST(ConvertValueTest, CurrencyRoundsEveryHalfAwayFromZero) {
    // "N.dddd5" lies exactly half-way: it rounds up to N.dddd + 0.0001, whatever a double makes of it.
    for (int64_t tenThousandths = 0; tenThousandths < 5000; ++tenThousandths) {
        // The integer part is always 0, because the loop stops below 5000.
        char text[32];
        std::snprintf(text, sizeof text, "%lld.%04lld5", static_cast<long long>(tenThousandths / 10000),
                      static_cast<long long>(tenThousandths % 10000));
        ASSERT_EQ(ReadCurrency(text), tenThousandths + 1) << text;
        // The negative case shows that halves round away from zero, not upward.
        ASSERT_EQ(ReadCurrency(std::string("-") + text), -(tenThousandths + 1)) << text;
    }
}

TEST(ConvertValueTest, TrimmingOfTextsFollowsTheSettings) {
    Conversion conversion;
    conversion.Config.LeftTrim_Checked = true;
    // Left trimming removes the leading space and tab but keeps the trailing "\r\n".
    EXPECT_EQ(conversion.Of("String", " \t a b \r\n"), "String:a b \r\n");
    EXPECT_EQ(conversion.Of("Memo", " a "), "String:a ");
    conversion.Config.RightTrim_Checked = true;
    // With right trimming on as well, the trailing space and line break go too.
    EXPECT_EQ(conversion.Of("String", " \t a b \r\n"), "String:a b");
    EXPECT_EQ(conversion.Of("Bytes", " a "), "String: a ");  // Bytes and Blob stay as they are
}

// The Date, DateTime and Time formats and the locale for month names are read from Config at each
// conversion.
TEST(ConvertValueTest, DateSettingsComeFromTheConfiguration) {
    Conversion conversion;
    conversion.Config.FmtDate_Text = "DD MMMM YYYY";
    conversion.Config.spLocaleID_Value = 1031.9;  // the fraction is cut off
    // MMMM takes a full month name in the locale set above.
    EXPECT_EQ(conversion.Of("Date", "05 M\xE4rz 2021"), "Date:2021-03-05");
    conversion.Config.FmtDateTime_Text = "YYYY-MM-DD";
    conversion.Config.chkUseNowTime_Checked = true;
    const std::string withTime = conversion.Of("DateTime", "2021-03-05");
    // chkUseNowTime adds the current time, so only the 15 characters of "Date:2021-03-05" are
    // compared.
    EXPECT_EQ(withTime.substr(0, 15), "Date:2021-03-05");
    conversion.Config.FmtTime_Text = "HH";
    conversion.Config.chkUseNowTime_Checked = false;
    conversion.Config.chkUseNowDate_Checked = true;
    // With chkUseNowDate a time gets the current date instead of the 1899-12-30 base that a plain
    // time has.
    EXPECT_NE(conversion.Of("Time", "10").substr(0, 15), "Date:1899-12-30");
    EXPECT_TRUE(conversion.Logged.empty());
}

// Four threads convert at the same time, each with its own locale; each month name must be read in
// its own thread's locale, and "2,5" must give 2.5 in every thread.
TEST(ConvertValueTest, ConversionsOnSeveralThreadsKeepTheirOwnLocale) {
    const struct {
        double localeId;
        const char* text;
    } perThread[] = {
        {1033, "05 March 2021"}, {1031, "05 M\xE4rz 2021"}, {1036, "05 mars 2021"}, {1031, "05 Mai 2021"}};
    std::vector<std::thread> threads;
    std::vector<std::vector<std::string>> results(std::size(perThread));
    for (size_t t = 0; t < std::size(perThread); ++t) {
        // Each thread writes only to results[t], which was sized before the threads started, so
        // the threads share no vector that grows.
        threads.emplace_back([&, t] {
            Conversion conversion;
            conversion.Config.FmtDate_Text = "DD MMMM YYYY";
            conversion.Config.spLocaleID_Value = perThread[t].localeId;
            for (int i = 0; i < 100; ++i) {
                results[t].push_back(conversion.Of("Date", perThread[t].text));
                results[t].push_back(conversion.Of("Float", "2,5"));
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    // The last thread's text names a different month, so its date differs.
    const char* expectedDates[] = {"Date:2021-03-05", "Date:2021-03-05", "Date:2021-03-05",
                                   "Date:2021-05-05"};
    for (size_t t = 0; t < std::size(perThread); ++t) {
        // Results alternate date and float, in the order the loop pushed them.
        for (size_t i = 0; i < results[t].size(); i += 2) {
            ASSERT_EQ(results[t][i], expectedDates[t]) << perThread[t].localeId;
            ASSERT_EQ(results[t][i + 1], "Real:2.5");
        }
    }
}

// Only a pair of double quotes at both ends is removed, and inner quotes survive; a text of one
// double quote becomes empty, a quote at only one end stays, and single quotes are left alone.
TEST(StripQuotesTest, RemovesEnclosingDoubleQuotesOnly) {
    const struct {
        const char* text;
        const char* stripped;
    } cases[] = {
        {"\"abc\"", "abc"}, {"\"abc", "\"abc"}, {"abc\"", "abc\""}, {"\"", ""},
        {"\"\"", ""},       {"", ""},           {"'a'", "'a'"},     {"\"a\"b\"", "a\"b"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StripQuotes(c.text), c.stripped) << c.text;
}

}  // namespace
}  // namespace webrill::rules
