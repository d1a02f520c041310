// The cost of finding a header's end when a client sends it one byte at a time: each block is
// searched only from where the previous search stopped, so the cost per byte stays flat as the
// header grows (the complexity line reads O(N)).
#include <benchmark/benchmark.h>

#include "engine/plugin_dm.h"
#include "engine/webrill_client.h"

namespace webrill::engine {
namespace {

void BM_HeaderByteByByte(benchmark::State& state) {
    TPluginCallRec rec{};
    rec.RecSize = sizeof rec;
    rec.ClientId = 1;
    TaPlugin plugin(rec);
    const auto size = static_cast<size_t>(state.range(0));
    const std::string header = "GET / HTTP/1.1\r\nX: " + std::string(size - 24, 'v') + "\r\n\r\n";
    for (auto _ : state) {
        TWebrillClient session(plugin, rec);
        bool complete = false;
        for (char c : header) {
            session.AddData(&c, 1);
            complete = session.IsHeaderComplete();
        }
        benchmark::DoNotOptimize(complete);
    }
    state.SetComplexityN(state.range(0));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * header.size()));
}
BENCHMARK(BM_HeaderByteByByte)->Arg(1024)->Arg(4096)->Arg(16000)->Complexity(benchmark::oN);

}  // namespace
}  // namespace webrill::engine

BENCHMARK_MAIN();
