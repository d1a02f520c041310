/*
 * Checks BuildRow, which turns an assembled request into a row of named, typed variables under a
 * rule set built from stored configuration fields. Each case feeds a whole request to a
 * RequestAssembler, renders its text with AppendRequestText, and builds the row from a fixed
 * source unless one is given. Built flattens the row to "NAME=Type:text" strings and keeps any log
 * lines. The cases cover the shared request cases, the order of built-in variables, how items,
 * trims and filters change the row, and DecodedTarget's copy-free path.
 */
#include "engine/row_builder.h"

#include <gtest/gtest.h>

#include "engine/request_cases.h"
#include "support/variant_text.h"

namespace webrill::engine {
namespace {

const RequestLimits kLimits{65535, 300};

// A rule set from settings as they are stored (the configuration object's fields).
std::shared_ptr<const RuleSet> Rules(const std::function<void(rules::TProxyCodeObject&)>& set = {}) {
    // Fields that set leaves alone keep the configuration object's defaults, so Rules() is the
    // rule set of an untouched configuration.
    rules::TProxyCodeObject config;
    if (set) set(config);
    return BuildRuleSet(config, true);
}

// Parsed holds what BuildRow returns, false when a filter drops the request.
struct Built {
    bool Parsed = false;
    std::vector<std::string> Variables;  // "NAME=Type:text"; the time stamp without its value
    std::vector<std::string> Log;
};

// The row of a request that arrives whole, from client 7 of data source 1.
Built Build(const std::string& request, const RuleSet& rules, RowSource source = {}) {
    RequestAssembler assembler;
    // A case whose request is not complete in one feed fails here.
    EXPECT_EQ(assembler.Feed(request, 0, kLimits), Verdict::Complete) << request;
    std::string text;
    // AppendRequestText adds a line break after the request, so "GET / HTTP/1.1\r\n\r\n" becomes a
    // packet text ending in three line breaks.
    AppendRequestText(assembler.Request(), text);
    // A DataSourceId of 0 means no source was given, and client 7 of "Port 1" is used. A given
    // source is used as passed, with its unset fields empty.
    if (source.DataSourceId == 0) {
        source.DataSourceId = 1;
        source.DataSourceName = "Port 1";
        source.DataSourceFullName = "Port 1 full";
        source.ClientId = 7;
        source.ClientHost = "127.0.0.1";
        source.Stamp = 45000.25;
    }
    texts::TTextResources texts;
    Row row;
    Built built;
    built.Parsed = BuildRow(assembler.Request(), text, rules, texts, source, row, built.Log);
    for (const Row::Variable& variable : row.Variables())
        built.Variables.push_back(std::string(variable.Name) + "=" + testing::Described(variable.Value));
    return built;
}

std::vector<std::string> From(const std::vector<std::string>& variables, const std::string& first) {
    for (size_t i = 0; i < variables.size(); ++i) {
        // rfind at position 0 is a prefix test on "NAME=", so "Host" matches "Host=h" but not
        // "HostX=h". The result runs to the end, dropping what came before, and is empty when the
        // name is absent.
        if (variables[i].rfind(first + "=", 0) == 0)
            return {variables.begin() + static_cast<long>(i), variables.end()};
    }
    return {};
}

TEST(RowBuilderTest, EveryCompleteCaseGivesItsVariables) {
    const auto rules = Rules();
    for (const auto& c : testing::RequestCases()) {
        // Only requests the assembler accepts whole can be built into a row.
        if (c.Verdict != Verdict::Complete) continue;
        const Built built = Build(c.Request, *rules);
        EXPECT_TRUE(built.Parsed) << c.Name;
        // Starting at HTTP-METHOD skips the built-in variables, whose values depend on the source.
        EXPECT_EQ(From(built.Variables, "HTTP-METHOD"), c.Variables) << c.Name;
        EXPECT_TRUE(built.Log.empty()) << c.Name;
    }
}

TEST(RowBuilderTest, TheBuiltInVariablesComeFirst) {
    const auto rules = Rules();
    const std::string text = "GET / HTTP/1.1\r\n\r\n\r\n";
    // With a client id, DATA_SOURCE_NAME carries the client's host address rather than the
    // source's name.
    EXPECT_EQ(Build("GET / HTTP/1.1\r\n\r\n", *rules).Variables,
              (std::vector<std::string>{"FULL_DATA_PACKET=String:" + text, "DATA_PACKET=String:" + text,
                                        "DATE_TIME_STAMP=Date:2023-03-15 06:00:00", "DATA_SOURCE_ID=Int32:1",
                                        "DATA_SOURCE_FULL_NAME=String:Port 1 full", "CLIENTID=Int32:7",
                                        "DATA_SOURCE_NAME=String:127.0.0.1", "HTTP-METHOD=String:GET",
                                        "HTTP-REQ-URI=String:/", "HTTP-PROTOCOL=String:HTTP/1.1"}));
    // Without a client id, the data source's name takes the client's place.
    RowSource noClient;
    noClient.DataSourceId = 3;
    noClient.DataSourceName = "Port 3";
    const Built built = Build("GET / HTTP/1.1\r\n\r\n", *rules, noClient);
    // Without a client id no CLIENTID is added, so the later variables move up one:
    // DATA_SOURCE_NAME is at index 5 here, at 6 above.
    EXPECT_EQ(built.Variables[4], "DATA_SOURCE_FULL_NAME=String:");
    EXPECT_EQ(built.Variables[5], "DATA_SOURCE_NAME=String:Port 3");
    // A field of a built-in variable's name takes its value, in its place.
    EXPECT_EQ(Build("GET / HTTP/1.1\r\nDATA_SOURCE_NAME: mine\r\n\r\n", *rules).Variables[6],
              "DATA_SOURCE_NAME=String:mine");
}

TEST(RowBuilderTest, SettingsAndItemsShapeTheRow) {
    const struct {
        const char* name;
        std::function<void(rules::TProxyCodeObject&)> settings;
        std::string request;
        std::vector<std::string> variables;
        size_t logged;
    } cases[] = {
        {"export all off: only fields an item types",
         [](auto& c) {
             c.chkExportAll_Checked = false;
             // Item lines are pipe-separated with the name first. With export all off, only the
             // Host field this item types is kept.
             c.Param_Hint = "|host|1|String||||||||\r\n";
         },
         "GET /?a=1 HTTP/1.1\r\nHost: h\r\nX: y\r\n\r\n",
         {"HTTP-METHOD=String:GET", "HTTP-REQ-URI=String:/?a=1", "HTTP-PROTOCOL=String:HTTP/1.1",
          "Host=String:h"},
         0},
        {"items type fields of their name in any case; a failed conversion is Null",
         [](auto& c) { c.Param_Hint = "|content-length|1|Integer||||||||\r\n|HOST|2|Integer||||||||\r\n"; },
         "POST / HTTP/1.1\r\nHost: h\r\nContent-Length: 3\r\n\r\nx=1",
         {"HTTP-METHOD=String:POST", "HTTP-REQ-URI=String:/", "HTTP-PROTOCOL=String:HTTP/1.1",
          "Host=Null:", "Content-Length=Int32:3", "x=String:1"},
         1},
        {"parser items come last and replace fields of their name",
         [](auto& c) { c.Param_Hint = "|n|5|Integer|||||42|||\r\n|Host|3|String|1|3|||||\r\n"; },
         "GET / HTTP/1.1\r\nHost: h\r\n\r\n",
         {"HTTP-METHOD=String:GET", "HTTP-REQ-URI=String:/", "HTTP-PROTOCOL=String:HTTP/1.1",
          "Host=String:GET", "n=Int32:42"},
         0},
        {"trims apply to texts an item types",
         [](auto& c) {
             c.LeftTrim_Checked = c.RightTrim_Checked = true;
             // Only q has an item, so only its value is trimmed while r keeps its spaces. A "+" in
             // the query decodes to a space in both.
             c.Param_Hint = "|q|2|String||||||||\r\n";
         },
         "GET /?q=+a+&r=+b+ HTTP/1.1\r\n\r\n",
         {"HTTP-METHOD=String:GET", "HTTP-REQ-URI=String:/?q= a &r= b ", "HTTP-PROTOCOL=String:HTTP/1.1",
          "q=String:a", "r=String: b "},
         0},
    };
    for (const auto& c : cases) {
        const Built built = Build(c.request, *Rules(c.settings));
        EXPECT_EQ(From(built.Variables, "HTTP-METHOD"), c.variables) << c.name;
        // logged counts log lines: the Host field that fails to convert to Integer is logged once
        // and becomes Null.
        EXPECT_EQ(built.Log.size(), c.logged) << c.name;
    }
}

TEST(RowBuilderTest, FiltersDecideBeforeAnyVariable) {
    // This filter drops requests that match "GET ". The dropped request yields no variables at
    // all, so filtering happens before any is added.
    const auto rules = Rules([](auto& c) { c.Filters_Hint = "1||0||GET ||0\r\n"; });
    const Built ignored = Build("GET / HTTP/1.1\r\n\r\n", *rules);
    EXPECT_FALSE(ignored.Parsed);
    EXPECT_TRUE(ignored.Variables.empty());
    EXPECT_TRUE(Build("POST / HTTP/1.1\r\n\r\n", *rules).Parsed);
}

TEST(RowBuilderTest, TheDecodedTargetIsTheTargetItselfWhenNothingIsEncoded) {
    RequestAssembler assembler;
    std::string scratch;
    ASSERT_EQ(assembler.Feed("GET /plain HTTP/1.1\r\n\r\n", 0, kLimits), Verdict::Complete);
    const std::string_view plain = DecodedTarget(assembler.Request(), scratch);
    EXPECT_EQ(plain, "/plain");
    // The same data pointer shows the view points into the request's own target, with nothing
    // copied into scratch.
    EXPECT_EQ(plain.data(), assembler.Request().Target.data());
    RequestAssembler encoded;
    ASSERT_EQ(encoded.Feed("GET /a%20b+c%zz HTTP/1.1\r\n\r\n", 0, kLimits), Verdict::Complete);
    // With an escape present the result is decoded into scratch: %20 and + become spaces, while
    // the malformed %zz is kept as written.
    EXPECT_EQ(DecodedTarget(encoded.Request(), scratch), "/a b c%zz");
}

}  // namespace
}  // namespace webrill::engine
