#include "rules/filters.h"

#include <gtest/gtest.h>

#include "rules/rule_lists.h"
#include "support/rule_fixture.h"

namespace webrill::rules {
namespace {

const std::string kGet = "GET /a HTTP/1.1\r\nHost: h\r\n\r\n";
const std::string kPost = "POST /form HTTP/1.1\r\nContent-Length: 3\r\n\r\nx=1";

struct Evaluation : testing::RuleFixture {
    bool Ignored(const std::string& filterText, const std::string& request) {
        Config.Filters_Hint = filterText;
        return IsRequestIgnored(Context(), BuildFilterList(Config), request);
    }
};

TEST(FiltersTest, TheFirstRowThatFiresDecides) {
    const struct {
        const char* rows;
        const std::string& request;
        bool ignored;
    } cases[] = {
        {"", kGet, false},
        {"1||0||GET ||0", kGet, true},
        {"1||0||GET ||0", kPost, false},
        {"2||0||Host:||1", kGet, false},  // no row fires: parsed
        {"2||0||Host:||1", kPost, false},
        {"1||0||HTTP||1\r\n1||0||GET||0", kGet, false},
        {"1||0||get||0", kGet, false},  // text rows are case-sensitive
        {"1||1||get||0", kGet, true},
        {"1||1||^POST||0", kPost, true},
        {"1||1||^POST||0", kGet, false},
        {"1||1||^Host:||0", kGet, false},  // "^" is the start of the text, not of a line
        {"1||1||GET.*Host||0", kGet, true},
        {"1||1||1\\r\\nhost||0", kGet, true},
        {"1||1||\\d{9}||0", kGet, false},
        {"1||0||GET||2", kGet, true},   // action 2 is Ignore
        {"3||0||GET||0", kGet, false},  // situation 3 never fires
        {"2||2||GET||0", kGet, true},   // type 2 never matches, so Not contains fires
    };
    for (const auto& c : cases) {
        Evaluation evaluation;
        EXPECT_EQ(evaluation.Ignored(c.rows, c.request), c.ignored)
            << c.rows << " on " << c.request.substr(0, 4);
        EXPECT_TRUE(evaluation.Logged.empty()) << c.rows;
    }
}

TEST(FiltersTest, AnInvalidPatternIsLoggedAtEveryEvaluation) {
    Evaluation evaluation;
    EXPECT_FALSE(evaluation.Ignored("1||1||(||0", kGet));  // Contains never fires
    EXPECT_TRUE(evaluation.Ignored("2||1||(||0", kGet));   // Not contains always fires
    ASSERT_EQ(evaluation.Logged.size(), 2u);
    EXPECT_EQ(
        evaluation.Logged[0],
        "An invalid regular expression ( [missing closing parenthesis]. Please, use valid regexp syntax.");
    EXPECT_EQ(evaluation.Logged[1], evaluation.Logged[0]);
}

TEST(FiltersTest, RowsWithoutACompiledPatternAreCompiledForTheEvaluation) {
    testing::RuleFixture fixture;
    const std::vector<TFilterItem> filters = {*ParseFilterLine("1||1||^get||0"),
                                              *ParseFilterLine("1||1||[||1")};
    EXPECT_TRUE(IsRequestIgnored(fixture.Context(), filters, kGet));
    EXPECT_FALSE(IsRequestIgnored(fixture.Context(), filters, kPost));
    EXPECT_EQ(fixture.Logged.size(), 1u);  // the invalid row is reached only for the POST
}

TEST(FiltersTest, AMatchLimitCountsAsNoMatchWithoutAMessage) {
    Evaluation evaluation;
    const std::string request = "POST / HTTP/1.1\r\n\r\n" + std::string(40, 'a') + "b";
    // Nested quantifiers backtrack exponentially on a subject that almost matches.
    EXPECT_FALSE(evaluation.Ignored("1||1||(a+)+$||0", request));
    EXPECT_TRUE(evaluation.Ignored("2||1||(a+)+$||0", request));
    EXPECT_TRUE(evaluation.Logged.empty());
}

}  // namespace
}  // namespace webrill::rules
