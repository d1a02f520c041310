// The rules' cost per request: filters with three regular-expression rows and five parser items
// (two regular expressions) over a 400-byte request, with the patterns compiled once when the lists
// are built against compiled anew for every request; and one search that ends at the match limit.
#include <benchmark/benchmark.h>

#include "checked_reporter.h"
#include "rules/filters.h"
#include "rules/parser_items.h"
#include "rules/regex.h"
#include "rules/rule_lists.h"

namespace webrill::rules {
namespace {

const std::string kBody = "temp=21.5&hum=40&site=north&device=sensor-0042&ts=24.12.2023+18%3A00%3A01&batt=87";

const std::string kRequest =
    "POST /api/v1/readings?device=42&site=north HTTP/1.1\r\n"
    "Host: ingest.example.org:8080\r\n"
    "User-Agent: sensor-firmware/2.4.1 (esp32)\r\n"
    "Accept: */*\r\n"
    "Connection: close\r\n"
    "X-Request-Id: 7f1c2a9e-3b4d-4e5f-8a6b-0c1d2e3f4a5b\r\n"
    "Content-Type: application/x-www-form-urlencoded\r\n"
    "Content-Length: " +
    std::to_string(kBody.size()) + "\r\n\r\n" + kBody;

// None of the rows fires, so every request walks all three.
const char* kFilterLines[] = {
    "1||1||^DELETE ||0",
    "1||1||User-Agent: [^\\r\\n]*bot||0",
    "2||1||^\\w+ /api/||0",
};

const char* kItemLines[] = {
    "Temperature|temp|6|Float|||||NULL|temp=([\\d.]+)|1|",
    "Host|host|6|String|||||none|Host: ([^:\\r\\n]+)|1|",
    "Method|method|3|String|1|4|||||",
    "Humidity|hum|4|String|||&|2||||",
    "Version|version|5|Integer|||||42|||",
};

// The rule lists of one benchmark run: compiled once (Arg 1) or compiled per request (Arg 0).
struct RuleLists {
    explicit RuleLists(benchmark::State& state) {
        const bool compiled = state.range(0) == 1;
        for (const char* line : kFilterLines) {
            config.Filters_Hint += std::string(line) + "\r\n";
            if (!compiled) filters.push_back(*ParseFilterLine(line));
        }
        for (const char* line : kItemLines) {
            config.Param_Hint += std::string(line) + "\r\n";
            if (!compiled) items.push_back(*ParseItemLine(line));
        }
        if (compiled) {
            filters = BuildFilterList(config);
            items = BuildParserItemList(config, true);
        }
        settings = ConversionSettingsOf(config);
        state.SetLabel(compiled ? "compiled once" : "compiled per request");
    }
    // Every message the rules log: a pattern that does not compile or a value that does not convert
    // would otherwise be measured without a word.
    TRuleContext Context() {
        return {settings, texts, [this](const std::string& message) { logged.push_back(message); }};
    }
    // True when the rules ran as intended once: no filter row fires, every item gives its value.
    bool Check(benchmark::State& state, const TRuleContext& context) {
        const bool ignored = IsRequestIgnored(context, filters, kRequest);
        std::vector<NamedValue> values;
        ExtractParserItems(context, items, kRequest, values);
        std::string problem;
        if (ignored) problem = "a filter row fired";
        if (values.size() != std::size(kItemLines))
            problem = "the items gave " + std::to_string(values.size()) + " values";
        if (!logged.empty()) problem = "the rules logged: " + logged.front();
        if (!problem.empty()) state.SkipWithError(problem.c_str());
        return problem.empty();
    }

    TProxyCodeObject config;
    ConversionSettings settings;
    texts::TTextResources texts;
    std::vector<TFilterItem> filters;
    std::vector<TParserItem> items;
    std::vector<std::string> logged;
};

void BM_IsRequestIgnored(benchmark::State& state) {
    RuleLists lists(state);
    const TRuleContext context = lists.Context();
    if (!lists.Check(state, context)) return;
    for (auto _ : state)
        benchmark::DoNotOptimize(IsRequestIgnored(context, lists.filters, kRequest));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kRequest.size()));
}
BENCHMARK(BM_IsRequestIgnored)->Arg(1)->Arg(0);

void BM_ExtractParserItems(benchmark::State& state) {
    RuleLists lists(state);
    const TRuleContext context = lists.Context();
    if (!lists.Check(state, context)) return;
    std::vector<NamedValue> values;
    for (auto _ : state) {
        values.clear();
        ExtractParserItems(context, lists.items, kRequest, values);
        benchmark::DoNotOptimize(values.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kRequest.size()));
}
BENCHMARK(BM_ExtractParserItems)->Arg(1)->Arg(0);

// What one search costs when it ends at the match limit (10,000,000 steps): the worst a pattern
// can do to one request. "(a+)+$" over 40 "a" and a "b" backtracks until the limit stops it.
void BM_SearchEndedByTheMatchLimit(benchmark::State& state) {
    const CompiledPattern pattern("(a+)+$");
    const std::string subject = std::string(40, 'a') + "b";
    CompiledPattern::Match match;
    std::string error;
    if (pattern.Search(subject, 0, match, error) != CompiledPattern::Outcome::NotFound) {
        state.SkipWithError("the search did not end without a match");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(pattern.Search(subject, 0, match, error));
}
BENCHMARK(BM_SearchEndedByTheMatchLimit)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace webrill::rules

WEBRILL_CHECKED_BENCHMARK_MAIN()
