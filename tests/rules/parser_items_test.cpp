#include "rules/parser_items.h"

#include <gtest/gtest.h>

#include "engine/row.h"
#include "rules/rule_lists.h"
#include "support/rule_fixture.h"
#include "support/variant_text.h"

namespace webrill::rules {
namespace {

const std::string kRequest = "GET /a HTTP/1.1\r\nHost: example.org\r\n\r\n";

struct Extraction : testing::RuleFixture {
    engine::Row row;
    std::string request;

    Extraction() { row.Reset(0); }
    // Runs the items over the request and sets their variables in the row by name, as a row is
    // built. The row's names are views into the items, which the fixture keeps.
    void Extract(std::vector<TParserItem> itemsToRun, const std::string& text = kRequest) {
        items = std::move(itemsToRun);
        request = text;
        std::vector<NamedValue> values;
        ExtractParserItems(Context(), items, request, values);
        for (const NamedValue& value : values)
            row.Set(value.Name, value.Value);
    }
    // The same with the items of an item list text.
    void Run(const std::string& itemLines, const std::string& text = kRequest) {
        Config.Param_Hint = itemLines;
        Extract(BuildParserItemList(Config, true), text);
    }
    std::string Value(std::string_view name) const {
        for (const auto& variable : row.Variables()) {
            if (variable.Name == name) return testing::Described(variable.Value);
        }
        return "(none)";
    }
    std::vector<TParserItem> items;
};

// caption|name|type|datatype|fixpos|fixlen|enumsep|enumpos|default|regexp|regexpcnt|
TEST(ParserItemsTest, EachItemTypeExtractsItsText) {
    const struct {
        const char* line;
        const char* value;
        size_t logged;
    } cases[] = {
        {"|x|3|String|1|3|||||", "String:GET", 0},
        {"|x|3|String|0|3|||||", "String:GET", 0},
        {"|x|3|String|1|0|||||", "String:", 0},
        {"|x|3|String|999|3|||||", "String:", 0},
        {"|x|3|String|32|100|||||", "String:org\r\n\r\n", 0},
        {"|x|4|String||| |2|||", "String:/a", 0},
        {"|x|4|Integer||| |0|7||", "Int32:7", 1},  // an empty text fails, the default stands in
        {"|x|4|String|||;|1|||", "String:GET /a HTTP/1.1\r\nHost: example.org", 0},  // trimmed
        {"|x|4|String||||1|||", "String:GET /a HTTP/1.1\r\nHost: example.org", 0},   // no delimiter
        {"|x|4|String||||2|d||", "String:", 0},
        {"|x|6|String|||||none|Host: (\\S+)|1|", "String:example.org", 0},
        {"|x|6|String|||||none|Host: (\\S+)|2|", "String:none", 0},
        {"|x|6|String|||||none|host: (\\S+)||", "String:none", 0},  // entrance 0 finds nothing
        {"|x|6|String|||||none|(x)?(GET)|1|", "String:", 0},        // only a later group took part
        {"|x|6|Integer|||||5|(HTTP)/(\\d)|1|", "Int32:5", 1},       // "HTTP" is not an integer
        {"|x|6|String|||||none|(?<=\\.)(\\w+)|2|", "String:org", 0},
        {"|x|5|Integer|||||42|||", "Int32:42", 0},
        {"|x|5|Integer|||||NULL|||", "Null:", 0},
        {"|x|5|String|||||null|||", "String:null", 0},
        {"|x|5|Integer||||||||", "Null:", 1},
        {"|x|3|Integer|1|3|||0|||", "Int32:0", 1},
        {"|x|3|Integer|1|3|||||", "Null:", 2},
        {"|x|3|Boolean|1|3|||NULL|||", "Null:", 1},
        {"|x|1|Integer|||||5|||", "(none)", 0},  // header and query items only declare types
        {"|x|2|Integer|||||5|||", "(none)", 0},
    };
    for (const auto& c : cases) {
        Extraction extraction;
        extraction.Run(std::string(c.line) + "\r\n");
        EXPECT_EQ(extraction.Value("x"), c.value) << c.line;
        EXPECT_EQ(extraction.Logged.size(), c.logged) << c.line;
    }
}

TEST(ParserItemsTest, PatternsThatGiveNoSubMatchAreLoggedEveryTime) {
    const struct {
        const char* pattern;
        const char* message;
    } cases[] = {
        {"Host", "An invalid regular expression Host []. Please, use valid regexp syntax."},
        {"(x)?GET", "An invalid regular expression (x)?GET []. Please, use valid regexp syntax."},
        {"(",
         "An invalid regular expression ( [missing closing parenthesis]. Please, use valid regexp syntax."},
    };
    for (const auto& c : cases) {
        Extraction extraction;
        extraction.Config.Param_Hint = std::string("|x|6|String|||||dflt|") + c.pattern + "|1|\r\n";
        const std::vector<TParserItem> items = BuildParserItemList(extraction.Config, true);
        for (int request = 0; request < 2; ++request) {
            extraction.row.Reset(0);  // each request has a row of its own
            extraction.Extract(items);
        }
        EXPECT_EQ(extraction.Value("x"), "String:dflt") << c.pattern;
        EXPECT_EQ(extraction.Logged, std::vector<std::string>(2, c.message)) << c.pattern;
    }
}

TEST(ParserItemsTest, ItemsSetTheirVariablesByName) {
    Extraction extraction;
    extraction.row.Set("HOST", Value::OfText("from the header"));
    extraction.Run(
        "|host|6|String|||||none|Host: (\\S+)|1|\r\n"
        "|n|5|Integer|||||1|||\r\n"
        "|n|5|Integer|||||2|||\r\n"
        "| |5|Integer|||||3|||\r\n"
        "||5|Integer|||||4|||\r\n");
    ASSERT_EQ(extraction.row.Variables().size(), 2u);           // blank names add nothing
    EXPECT_EQ(extraction.Value("HOST"), "String:example.org");  // in the place of the header's
    EXPECT_EQ(extraction.Value("n"), "Int32:2");                // the later item's value stays
}

TEST(ParserItemsTest, ItemsWithoutACompiledPatternAreCompiledForTheWalk) {
    Extraction extraction;
    extraction.Extract({*ParseItemLine("|h|6|String|||||none|host: (\\S+)|1|")});
    EXPECT_EQ(extraction.Value("h"), "String:example.org");
}

}  // namespace
}  // namespace webrill::rules
