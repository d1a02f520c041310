#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

namespace webrill::bench {

// The console table, remembering whether any benchmark reported an error (SkipWithError): a
// benchmark that could not measure what it names fails the run instead of printing a figure.
class CheckedReporter : public benchmark::ConsoleReporter {
  public:
    CheckedReporter() : ConsoleReporter(OO_Tabular) {}  // plain text: the output is read as a log
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred) errors_.push_back(run.benchmark_name() + ": " + run.error_message);
        }
    }
    const std::vector<std::string>& Errors() const { return errors_; }

  private:
    std::vector<std::string> errors_;
};

// Runs the benchmarks the command line selects; non-zero when one reported an error or none ran.
inline int RunCheckedBenchmarks(int argc, char** argv, CheckedReporter& reporter) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    const size_t ran = benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    for (const std::string& error : reporter.Errors())
        std::fprintf(stderr, "benchmark failed: %s\n", error.c_str());
    if (ran == 0) std::fprintf(stderr, "no benchmark matched\n");
    return reporter.Errors().empty() && ran > 0 ? 0 : 1;
}

}  // namespace webrill::bench

// main() for a benchmark program without a reporter of its own.
#define WEBRILL_CHECKED_BENCHMARK_MAIN()                                   \
    int main(int argc, char** argv) {                                      \
        webrill::bench::CheckedReporter reporter;                          \
        return webrill::bench::RunCheckedBenchmarks(argc, argv, reporter); \
    }
