// The cost of finding a header's end when a client sends it one byte at a time: each block is
// searched only from where the previous search stopped, so the cost per byte stays flat as the
// header grows (the complexity line reads O(N)).
#include <benchmark/benchmark.h>

#include "checked_reporter.h"
#include "engine/request_assembler.h"

namespace webrill::engine {
namespace {

void BM_HeaderByteByByte(benchmark::State& state) {
    const auto size = static_cast<size_t>(state.range(0));
    const std::string header = "GET / HTTP/1.1\r\nX: " + std::string(size - 24, 'v') + "\r\n\r\n";
    const RequestLimits limits{65535, 300};
    RequestAssembler assembler;
    // Complete only at the last byte, or the benchmark measures something else.
    auto feed = [&] {
        assembler.Reset();
        size_t completeAt = 0;
        for (size_t i = 0; i < header.size() && completeAt == 0; ++i) {
            if (assembler.Feed(std::string_view(&header[i], 1), 0, limits) == Verdict::Complete)
                completeAt = i + 1;
        }
        return completeAt;
    };
    if (feed() != header.size()) {
        state.SkipWithError("the header was not complete exactly at its last byte");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(feed());
    state.SetComplexityN(state.range(0));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * header.size()));
}
BENCHMARK(BM_HeaderByteByByte)->Arg(1024)->Arg(4096)->Arg(16000)->Complexity(benchmark::oN);

}  // namespace
}  // namespace webrill::engine

WEBRILL_CHECKED_BENCHMARK_MAIN()
