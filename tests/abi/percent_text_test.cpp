/*
 * Checks that PercentDecodeText turns "+" into a space, "%" with two hex digits into that byte,
 * and "%%" into one "%", and keeps any other "%" as written; "%%41" therefore gives "%41". For
 * each case it also checks that NeedsPercentDecoding is true exactly when "%" or "+" occurs, and
 * that AppendPercentDecoded adds the same result after existing content.
 */
#include "abi/percent_text.h"

#include <gtest/gtest.h>

namespace webrill::abi {
namespace {

TEST(PercentTextTest, DecodesEscapesAndPlusAndKeepsMalformedEscapesAsWritten) {
    const struct {
        std::string text;
        std::string decoded;
    } cases[] = {
        {"a+b", "a b"},
        {"%41%62", "Ab"},
        {"%e9", "\xE9"},
        {"100%%", "100%"},
        {"%2B", "+"},
        {"", ""},
        {"%00", std::string(1, '\0')},
        {"%", "%"},
        {"%4", "%4"},
        {"%G1", "%G1"},
        {"a%zz", "a%zz"},
        {"%%%", "%%"},
        {"50%", "50%"},
        {"%%41", "%41"},
        {"x%2", "x%2"},
        {"%%2", "%2"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PercentDecodeText(c.text), c.decoded) << c.text;
        EXPECT_EQ(NeedsPercentDecoding(c.text), c.text.find_first_of("%+") != std::string::npos) << c.text;
        std::string appended = "before:";
        AppendPercentDecoded(c.text, appended);
        EXPECT_EQ(appended, "before:" + c.decoded) << c.text;
    }
}

}  // namespace
}  // namespace webrill::abi
