// A fixed number of the browser GET of the benchmarks, through ProcessData of the built plug-in
// (full) or through the
// parse-only parser (parse), for counting instructions under callgrind, which is repeatable where
// times are not: scripts/bench.sh runs it with --toggle-collect on ProcessData and on
// http_parser_execute and divides by the count. It also prints the heap blocks one request
// allocates (full only).
#include <http_parser.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "bench_host.h"
#include "bench_requests.h"

namespace {

std::atomic<bool> counting{false};
std::atomic<long> allocations{0};

int Ignore(http_parser*, const char*, size_t) {
    return 0;
}

}  // namespace

// Every heap block of the process goes through these while counting is on.
extern "C" void* __libc_malloc(size_t size);
extern "C" void* __libc_calloc(size_t count, size_t size);
extern "C" void* __libc_realloc(void* block, size_t size);
extern "C" void* malloc(size_t size) {
    if (counting.load(std::memory_order_relaxed)) ++allocations;
    return __libc_malloc(size);
}
extern "C" void* calloc(size_t count, size_t size) {
    if (counting.load(std::memory_order_relaxed)) ++allocations;
    return __libc_calloc(count, size);
}
extern "C" void* realloc(void* block, size_t size) {
    if (counting.load(std::memory_order_relaxed)) ++allocations;
    return __libc_realloc(block, size);
}

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s full|parse COUNT\n", argv[0]);
        return 2;
    }
    const std::string mode = argv[1];
    const long count = std::atol(argv[2]);
    const std::string& request = webrill::bench::Corpus()[0].second;
    if (mode == "parse") {
        http_parser_settings settings{};
        settings.on_header_field = Ignore;
        settings.on_header_value = Ignore;
        http_parser parser;
        for (long i = 0; i < count; ++i) {
            http_parser_init(&parser, HTTP_REQUEST);
            if (http_parser_execute(&parser, &settings, request.data(), request.size()) != request.size())
                return 1;
        }
        return 0;
    }
    // The plug-in as a host loads it, optimised as it is shipped.
    webrill::bench::BenchHost host(std::map<std::string, std::string>{},
                                   webrill::bench::BenchHost::Loaded(WEBRILL_PLUGIN_PATH));
    long heapBlocks = 0;
    for (long i = 0; i < count; ++i) {
        counting = true;
        const long before = allocations;
        const int32_t result = host.Feed(static_cast<uint32_t>(i + 1), request);
        heapBlocks = allocations - before;
        counting = false;
        if (result <= 0) {
            std::fprintf(stderr, "request %ld did not complete\n", i);
            return 1;
        }
    }
    std::printf("heap blocks per request (the rows list emptied as a host does): %ld\n", heapBlocks);
    return 0;
}
