// The whole request path through ProcessData, beside a parse-only HTTP parser (http-parser, Debian's
// libhttp-parser-dev) and a memcpy of the same bytes; then how the cost scales with open sessions,
// header trickling, parser items and request size, and the memory an open session takes. The ratios
// at the end are the figures we steer by.
#include <benchmark/benchmark.h>
#include <http_parser.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench_host.h"
#include "bench_requests.h"
#include "checked_reporter.h"

namespace webrill::bench {
namespace {

std::vector<std::string> Blocks(const std::string& request, size_t blockBytes) {
    // A blockBytes of 0 keeps the request whole; otherwise pieces are blockBytes long with a
    // shorter last one, so a 1021-byte request in 64-byte blocks gives 16 blocks.
    if (blockBytes == 0) return {request};
    std::vector<std::string> blocks;
    for (size_t at = 0; at < request.size(); at += blockBytes)
        blocks.push_back(request.substr(at, blockBytes));
    return blocks;
}

// Full path: args request index, block bytes (0: one block), rules (0 default, 1 realistic).
void BM_ProcessData(benchmark::State& state) {
    // range(0) picks the corpus entry, range(1) the block size and range(2) the rule set.
    const auto& [name, request] = Corpus()[static_cast<size_t>(state.range(0))];
    BenchHost host(state.range(2) == 1 ? RealisticRules() : std::map<std::string, std::string>{});
    const std::vector<std::string> blocks = Blocks(request, static_cast<size_t>(state.range(1)));
    uint32_t client = 1;
    int32_t completed = 0;
    // A warm-up request on client 1; only the last block's result is kept, and a positive one is
    // read as a completed request.
    for (const std::string& block : blocks)
        completed = host.Feed(client, block);
    if (completed <= 0) return state.SkipWithError("the request did not complete");
    for (auto _ : state) {
        // A fresh client id for every iteration, so each one sends a whole new request from its
        // first block.
        ++client;
        for (const std::string& block : blocks)
            benchmark::DoNotOptimize(host.Feed(client, block));
    }
    state.SetLabel(name + (state.range(1) ? " 64-byte blocks" : " one block") +
                   (state.range(2) ? " realistic rules" : " default"));
    // kIsRate divides the iteration count by the elapsed time, giving requests per second;
    // RatioReporter reads this counter by name.
    state.counters["requests"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * request.size()));
}
// Five requests by two block sizes by two rule sets makes 20 runs, named like
// BM_ProcessData/0/0/0/min_time:0.300, the form RatioReporter looks up.
BENCHMARK(BM_ProcessData)->ArgsProduct({{0, 1, 2, 3, 4}, {0, 64}, {0, 1}})->MinTime(0.3);

// Returning 0 lets the parser go on; the same callback serves header names and values.
int OnHeaderField(http_parser*, const char*, size_t) {
    return 0;
}

void BM_ParseOnly(benchmark::State& state) {
    const auto& [name, request] = Corpus()[static_cast<size_t>(state.range(0))];
    http_parser_settings settings{};
    settings.on_header_field = OnHeaderField;
    settings.on_header_value = OnHeaderField;
    http_parser parser;
    for (auto _ : state) {
        // Re-initialised each iteration so every pass parses from the request's start; the byte
        // count returned is not checked here.
        http_parser_init(&parser, HTTP_REQUEST);
        benchmark::DoNotOptimize(http_parser_execute(&parser, &settings, request.data(), request.size()));
    }
    state.SetLabel(name);
    state.counters["requests"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * request.size()));
}
BENCHMARK(BM_ParseOnly)->DenseRange(0, 4)->MinTime(0.3);

void BM_Memcpy(benchmark::State& state) {
    const std::string& request = Corpus()[static_cast<size_t>(state.range(0))].second;
    std::vector<char> target(request.size());
    for (auto _ : state) {
        std::memcpy(target.data(), request.data(), request.size());
        // ClobberMemory makes the copied bytes count as used, so the copy cannot be dropped.
        benchmark::ClobberMemory();
    }
    state.counters["requests"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * request.size()));
}
BENCHMARK(BM_Memcpy)->Arg(0)->MinTime(0.3);

// A complete request while range(0) other sessions wait with half a header.
void BM_WithOpenSessions(benchmark::State& state) {
    BenchHost host(std::map<std::string, std::string>{{"Request timeout", "65535"}});
    const auto open = static_cast<uint32_t>(state.range(0));
    for (uint32_t client = 1; client <= open; ++client)
        host.Feed(client, "GET /waiting HTTP/1.1\r\nHost: x\r\n");
    const std::string& request = Corpus()[1].second;
    // Measured clients start above 1,000,000, so they never reuse a waiting session's id.
    uint32_t client = 1000000;
    if (host.Feed(++client, request) <= 0) return state.SkipWithError("the request did not complete");
    for (auto _ : state)
        benchmark::DoNotOptimize(host.Feed(++client, request));
    state.counters["requests"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WithOpenSessions)->Arg(10)->Arg(1000)->Arg(10000)->MinTime(0.3);

// A header sent one byte per block; linear when the cost per byte stays flat.
void BM_HeaderOneBytePerBlock(benchmark::State& state) {
    BenchHost host;
    const auto size = static_cast<size_t>(state.range(0));
    // Padded to size - 4 and then followed by the four-byte blank line, so the header is exactly
    // size bytes, 1024 in the first run.
    const std::string header = Padded("GET / HTTP/1.1\r\nX-Pad: ", size - 4, 'p') + "\r\n\r\n";
    uint32_t client = 0;
    // The request completes with its last byte, not before.
    int32_t completed = 0;
    // Stops at the first byte whose Feed answers positive and records its 1-based position, which
    // must be the last byte.
    for (size_t i = 0; i < header.size() && completed == 0; ++i)
        completed = host.Feed(client, std::string_view(&header[i], 1)) > 0 ? static_cast<int32_t>(i + 1) : 0;
    if (completed != static_cast<int32_t>(header.size()))
        return state.SkipWithError("the header did not complete exactly at its last byte");
    for (auto _ : state) {
        ++client;
        for (char c : header)
            benchmark::DoNotOptimize(host.Feed(client, std::string_view(&c, 1)));
    }
    state.SetComplexityN(state.range(0));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * header.size()));
}
// These runs have no MinTime, so their names lack the min_time suffix that the other lookups in
// RatioReporter carry.
BENCHMARK(BM_HeaderOneBytePerBlock)->Arg(1024)->Arg(8192)->Complexity(benchmark::oN);

// Rows cycle through three kinds by i % 3; 10 items give four of the first kind and three of each
// other kind, and 0 gives an empty list.
std::string Items(int count) {
    std::string lines;
    for (int i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        switch (i % 3) {
            case 0:
                lines += "F" + n + "|f" + n + "|3|String|1|4|||||\r\n";
                break;
            case 1:
                lines += "D" + n + "|d" + n + "|4|String|||&|2||||\r\n";
                break;
            default:
                lines += "V" + n + "|v" + n + "|5|Integer|||||42|||\r\n";
        }
    }
    return lines;
}

void BM_ParserItems(benchmark::State& state) {
    BenchHost host(
        std::map<std::string, std::string>{{"Parser config", Items(static_cast<int>(state.range(0)))}});
    const std::string& request = Corpus()[2].second;
    uint32_t client = 0;
    if (host.Feed(++client, request) <= 0) return state.SkipWithError("the request did not complete");
    for (auto _ : state)
        benchmark::DoNotOptimize(host.Feed(++client, request));
    state.counters["requests"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ParserItems)->Arg(0)->Arg(10)->Arg(50)->MinTime(0.3);

void BM_RequestSize(benchmark::State& state) {
    BenchHost host;
    const auto size = static_cast<size_t>(state.range(0));
    // Up to 100 bytes, a bare GET: "GET /" padded to size - 15 plus the 13-byte version line and
    // blank line, so 100 gives 98 bytes; larger sizes go through Post.
    const std::string request =
        size <= 100 ? Padded("GET /", size - 15, 'a') + " HTTP/1.1\r\n\r\n" : Post("/sized", size);
    uint32_t client = 0;
    if (host.Feed(++client, request) <= 0) return state.SkipWithError("the request did not complete");
    for (auto _ : state)
        benchmark::DoNotOptimize(host.Feed(++client, request));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * request.size()));
    state.counters["requests"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RequestSize)->Arg(100)->Arg(1024)->Arg(4096)->Arg(16000)->MinTime(0.3);

size_t HeapInUse() {
    // glibc's uordblks counts bytes in allocated heap blocks; blocks glibc serves by mmap are
    // counted in hblkhd instead and are left out here.
    return mallinfo2().uordblks;
}

// Heap memory per open session: 10,000 sessions holding half a header each (every byte the
// sessions allocate counts, touched or not).
void BM_MemoryPerOpenSession(benchmark::State& state) {
    // Runs once; building the host stays outside the timing, and before is taken after it, so only
    // the sessions' allocations count.
    for (auto _ : state) {
        state.PauseTiming();
        auto host =
            std::make_unique<BenchHost>(std::map<std::string, std::string>{{"Request timeout", "65535"}});
        const size_t before = HeapInUse();
        state.ResumeTiming();
        int32_t completed = 0;
        for (uint32_t client = 1; client <= 10000; ++client)
            completed += host->Feed(
                client, "GET /waiting HTTP/1.1\r\nHost: sensors.example.org\r\nUser-Agent: device/1.0\r\n");
        state.PauseTiming();
        // completed sums the Feed results; any positive one means a half header finished a
        // request.
        if (completed != 0) return state.SkipWithError("a half header completed a request");
        // Heap growth over the 10,000 sessions, converted to KiB and divided by the session count.
        state.counters["KiB per session"] = static_cast<double>(HeapInUse() - before) / 1024.0 / 10000.0;
        // The host is destroyed with timing paused, so its teardown is not timed.
        host.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_MemoryPerOpenSession)->Iterations(1);

// Keeps each run's rate so that the ratios can be printed after the table.
class RatioReporter : public CheckedReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        CheckedReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // The requests counter as reported, already a per-second rate; runs without it store
            // no rate.
            const auto requests = run.counters.find("requests");
            if (requests != run.counters.end()) rates_[run.benchmark_name()] = requests->second.value;
            const auto memory = run.counters.find("KiB per session");
            if (memory != run.counters.end()) memoryKiB_ = memory->second.value;
            // Every run's real time per iteration, in its time unit, is kept for the Time lines.
            nanoseconds_[run.benchmark_name()] = run.GetAdjustedRealTime();
        }
    }
    void Finalize() override {
        // Finalize comes after every run has been reported, so all figures are in the maps; a line
        // whose runs were filtered out is skipped.
        CheckedReporter::Finalize();
        std::printf("\nRatios (same run):\n");
        // Ratio divides a's rate by b's; 0.25 asks the full path for at least a quarter of the
        // parse-only rate, and a target of 0 prints the ratio without a verdict.
        Ratio("full path / parse-only, browser GET, default, one block",
              "BM_ProcessData/0/0/0/min_time:0.300", "BM_ParseOnly/0/min_time:0.300", 0.25);
        Ratio("full path / memcpy, browser GET", "BM_ProcessData/0/0/0/min_time:0.300",
              "BM_Memcpy/0/min_time:0.300", 0);
        Ratio("realistic rules / default, browser GET", "BM_ProcessData/0/0/1/min_time:0.300",
              "BM_ProcessData/0/0/0/min_time:0.300", 0.5);
        // Time divides per-iteration times, so a figure above 1 means the first run is slower.
        Time("cost per request with 10,000 open sessions / with 10 (target at most 1.5)",
             "BM_WithOpenSessions/10000/min_time:0.300", "BM_WithOpenSessions/10/min_time:0.300");
        Time("header one byte per block, 8 KiB / 1 KiB (linear: about 8)", "BM_HeaderOneBytePerBlock/8192",
             "BM_HeaderOneBytePerBlock/1024");
        // Printed only when the memory benchmark ran.
        if (memoryKiB_) std::printf("  memory per open session: %.1f KiB (target at most 20)\n", *memoryKiB_);
    }

  private:
    void Ratio(const char* what, const std::string& a, const std::string& b, double target) const {
        const auto x = rates_.find(a), y = rates_.find(b);
        if (x == rates_.end() || y == rates_.end() || y->second == 0) return;
        const double ratio = x->second / y->second;
        std::printf("  %s: %.4g", what, ratio);
        if (target > 0)
            std::printf(" (target at least %.2f: %s)", target, ratio >= target ? "met" : "not met");
        std::printf("\n");
    }
    void Time(const char* what, const std::string& a, const std::string& b) const {
        const auto x = nanoseconds_.find(a), y = nanoseconds_.find(b);
        if (x == nanoseconds_.end() || y == nanoseconds_.end() || y->second == 0) return;
        std::printf("  %s: %.2f\n", what, x->second / y->second);
    }

    std::map<std::string, double> rates_;
    std::map<std::string, double> nanoseconds_;
    std::optional<double> memoryKiB_;
};

}  // namespace
}  // namespace webrill::bench

int main(int argc, char** argv) {
    // Its own main in place of WEBRILL_CHECKED_BENCHMARK_MAIN, to pass the reporter that prints
    // the ratios.
    webrill::bench::RatioReporter reporter;
    return webrill::bench::RunCheckedBenchmarks(argc, argv, reporter);
}
