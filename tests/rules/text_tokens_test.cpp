/*
 * Tests three text helpers from the rules code: picking the nth separated token with its place,
 * finding an entry in a "|" list regardless of case, and splitting rule text into lines. Each test
 * pins its edge cases with small fixed examples.
 */
#include "rules/text_tokens.h"

#include <gtest/gtest.h>

namespace webrill::rules {
namespace {

TEST(NthTokenTest, CountsFromOneAndKeepsEmptyTokens) {
    const struct {
        const char* text;
        int32_t n;
        const char* token;
        int32_t start;
    } cases[] = {
        {"a;;b", 1, "a", 1}, {"a;;b", 2, "", 3},   {"a;;b", 3, "b", 4},      {"a;;b", 4, "", -1},
        {"a;;b", 0, "", -1}, {"a;;b", -1, "", -1}, {"whole", 1, "whole", 1}, {"", 1, "", 1},
    };
    for (const auto& c : cases) {
        TokenPlace place;
        EXPECT_EQ(NthToken(c.text, ";", c.n, false, &place), c.token) << c.text << " #" << c.n;
        EXPECT_EQ(place.Start, c.start) << c.text << " #" << c.n;
    }
    TokenPlace place;
    EXPECT_EQ(NthToken("x; b \t;y", ";", 2, true, &place), "b");
    // The place covers the untrimmed token " b \t", so its length is 4 although the trimmed result
    // is "b".
    EXPECT_EQ(place.Length, 4);
    EXPECT_EQ(NthToken("a||b||c", "||", 3, false), "c");
    // An empty separator occurs nowhere.
    EXPECT_EQ(NthToken(" ab ", "", 1, true), "ab");
    EXPECT_EQ(NthToken(" ab ", "", 2, true), "");
}

TEST(IndexInListTest, FindsEntriesWithoutRegardToCase) {
    // The trailing "|" does not add an empty last entry, so "" is found only between two
    // separators, as in "A||B".
    EXPECT_EQ(IndexInList("String|Memo|Integer|", "integer", false), 2);
    EXPECT_EQ(IndexInList("String|Memo|Integer|", "", false), -1);
    EXPECT_EQ(IndexInList("A||B", "", false), 1);
    // With the last argument true, the case-blind comparison also covers bytes above 0x7F.
    EXPECT_EQ(IndexInList("\xC4pfel|x", "\xE4PFEL", true), 0);
    EXPECT_EQ(IndexInList("x|y", "z", true), -1);
}

TEST(SplitRuleLinesTest, BreaksAtEveryLineEndAndStopsAtNul) {
    EXPECT_EQ(SplitRuleLines("a\r\nb\nc\rd"), (std::vector<std::string>{"a", "b", "c", "d"}));
    // A lone "\r" ends a line of its own, so "\r\r\n" gives "a" and then an empty line. A final
    // line end adds no empty line.
    EXPECT_EQ(SplitRuleLines("a\r\r\nb\r\n"), (std::vector<std::string>{"a", "", "b"}));
    // The length 7 keeps the embedded NUL in the string, and everything after it is dropped, so
    // "c" and "d" never appear.
    EXPECT_EQ(SplitRuleLines(std::string("a\nb\0c\nd", 7)), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(SplitRuleLines("").empty());
}

}  // namespace
}  // namespace webrill::rules
