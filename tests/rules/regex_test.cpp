/*
 * Checks CompiledPattern in five ways. It covers the matching settings that rules rely on
 * (case-insensitive, "." crossing line breaks, anchors only at the ends of the text), the compile
 * errors and how Search reports them, counting successive matches with NthMatch, finding matches
 * in subjects of up to 1 MiB, and a backtracking limit that reads as no match. Every search uses a
 * fresh Match and an error string.
 */
#include "rules/regex.h"

#include <gtest/gtest.h>

namespace webrill::rules {
namespace {

const std::string kRequest = "GET /a?x=1 HTTP/1.1\r\nHost: example.org\r\nX-Id: 7\r\n\r\n";

// "^" matches only at offset 0 and "$" only at the very end. For that reason "^Host:" and "X-Id:
// 7$" fail even though each pattern sits at a line start or line end.
TEST(RegexTest, EngineSettingsOfTheRules) {
    const struct {
        const char* pattern;
        bool found;
    } cases[] = {
        {"get", true},                               // A-Z without regard to case
        {"^GET", true},          {"^Host:", false},  // "^" is the start of the text only
        {"GET.*example", true},                      // "." crosses line breaks
        {"\\r\\n\\r\\n$", true},                     // "$" at the very end
        {"X-Id: 7$", false},                         // no multi-line mode
        {"HOST: EXAMPLE", true},
    };
    for (const auto& c : cases) {
        CompiledPattern pattern(c.pattern);
        ASSERT_TRUE(pattern.Valid()) << c.pattern;
        CompiledPattern::Match match;
        std::string error;
        EXPECT_EQ(pattern.Search(kRequest, 0, match, error) == CompiledPattern::Outcome::Found, c.found)
            << c.pattern;
    }
}

// The offset in the error prefix is 3, the length of "a(b", where the closing parenthesis is
// missing. RegexErrorDescription returns an empty string for a text without that prefix.
TEST(RegexTest, InvalidPatternsCarryAnErrorWithADescription) {
    CompiledPattern pattern("a(b");
    EXPECT_FALSE(pattern.Valid());
    EXPECT_EQ(pattern.Error().rfind("Compile error (offset 3): ", 0), 0u) << pattern.Error();
    EXPECT_FALSE(RegexErrorDescription(pattern.Error()).empty());
    EXPECT_EQ(RegexErrorDescription("no prefix here"), "");
    CompiledPattern::Match match;
    std::string error;
    // Searching with a pattern that did not compile returns Failed and copies the compile error
    // into error.
    EXPECT_EQ(pattern.Search(kRequest, 0, match, error), CompiledPattern::Outcome::Failed);
    EXPECT_EQ(error, pattern.Error());
}

// Over "a=1;b=2" the matches are "a=1", then ";" through the third alternative, then "b=2". Match
// 4 does not exist, and numbering starts at 1, so 0 also gives NotFound.
TEST(RegexTest, SuccessiveMatchesAndTheFirstGroup) {
    CompiledPattern pattern("([a-z])=(\\d)|(;)");
    CompiledPattern::Match match;
    std::string error;
    ASSERT_EQ(pattern.NthMatch("a=1;b=2", 1, match, error), CompiledPattern::Outcome::Found);
    EXPECT_EQ(*match.Group1, "a");
    ASSERT_EQ(pattern.NthMatch("a=1;b=2", 2, match, error), CompiledPattern::Outcome::Found);
    ASSERT_TRUE(match.Group1);
    EXPECT_EQ(*match.Group1, "");  // only a later group took part
    ASSERT_EQ(pattern.NthMatch("a=1;b=2", 3, match, error), CompiledPattern::Outcome::Found);
    EXPECT_EQ(*match.Group1, "b");
    EXPECT_EQ(pattern.NthMatch("a=1;b=2", 4, match, error), CompiledPattern::Outcome::NotFound);
    EXPECT_EQ(pattern.NthMatch("a=1;b=2", 0, match, error), CompiledPattern::Outcome::NotFound);

    // "x*" matches empty at offsets 0, 1 and 2 of "ab", so the third match starts at 2.
    CompiledPattern empty("x*");  // empty matches move one character on
    ASSERT_EQ(empty.NthMatch("ab", 3, match, error), CompiledPattern::Outcome::Found);
    EXPECT_EQ(match.Start, 2u);
    // Without a capturing group, Group1 stays empty instead of holding an empty string.
    CompiledPattern noGroup("Host: \\S+");
    ASSERT_EQ(noGroup.NthMatch(kRequest, 1, match, error), CompiledPattern::Outcome::Found);
    EXPECT_FALSE(match.Group1);
}

// The lines body repeats the four bytes "ab\r\n" up to exactly 1 MiB. The lazy case starts
// matching at offset 0, so its group also includes "<v>". A repeated group keeps only its last
// pass, so the nested case expects the final byte.
TEST(RegexTest, PatternsThatBacktrackOverEveryByteFindTheirMatchInLargeSubjects) {
    std::string lines;
    while (lines.size() < (1u << 20))
        lines += "ab\r\n";
    const std::string words(1u << 20, 'w');
    const struct {
        const char* pattern;
        const std::string& body;
        bool tagged;                                 // the subject is "<v>" body "</v>"
        std::string (*group)(const std::string& b);  // the first group expected
        size_t largest;                              // largest body tried
    } cases[] = {
        {"<v>((.|\\n)*)</v>", lines, true, [](const std::string& b) { return b; }, 1u << 20},
        {"((?:.|\\n)*?)</v>", lines, true, [](const std::string& b) { return "<v>" + b; }, 1u << 20},
        {"((\\w)*)", words, false, [](const std::string& b) { return b; }, 1u << 20},
        // Nested groups need more JIT stack than a subject-sized stack holds: the interpreter
        // takes over (slowly, hence the smaller bodies).
        {"<v>((((((((.|\\n))))))))*</v>", lines, true,
         [](const std::string& b) { return b.substr(b.size() - 1); }, 65535},
    };
    for (const auto& c : cases) {
        // Sizes above a case's largest are skipped.
        for (size_t bytes : {size_t{2000}, size_t{4096}, size_t{65535}, size_t{1} << 20}) {
            if (bytes > c.largest) continue;
            const std::string body = c.body.substr(0, bytes);
            const std::string subject = c.tagged ? "<v>" + body + "</v>" : body;
            CompiledPattern pattern(c.pattern);
            CompiledPattern::Match match;
            std::string error;
            ASSERT_EQ(pattern.Search(subject, 0, match, error), CompiledPattern::Outcome::Found)
                << c.pattern << " over " << bytes << " bytes: " << error;
            ASSERT_TRUE(match.Group1) << c.pattern;
            EXPECT_EQ(*match.Group1, c.group(body)) << c.pattern << " over " << bytes << " bytes";
        }
    }
}

// Nested quantifiers over 40 "a" and a final "b" backtrack until a limit is reached. Search
// reports that as NotFound, not Failed.
TEST(RegexTest, ALimitReachedCountsAsNoMatch) {
    CompiledPattern pattern("(a+)+$");
    CompiledPattern::Match match;
    std::string error;
    EXPECT_EQ(pattern.Search(std::string(40, 'a') + "b", 0, match, error),
              CompiledPattern::Outcome::NotFound);
}

}  // namespace
}  // namespace webrill::rules
