// Arbitrary blocks for several clients, with a rule set that uses every parser item type and both
// filter types. The first byte of each chunk picks the client.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "bench_host.h"

namespace {

std::map<std::string, std::string> EveryRule() {
    return {
        {"Filter", "1||0||DELETE||0\r\n2||1||^(GET|POST|HEAD) ||0\r\n1||1||(a+)+$||1\r\n"},
        {"Parser config",
         "H|host|1|String||||||||\r\nQ|id|2|Integer||||||||\r\nF|f|3|String|1|4|||||\r\n"
         "D|d|4|Float|||&|2|0|||\r\nV|v|5|DateTime|||||24.12.2023 10:00:00|||\r\n"
         "R|r|6|Date|||||NULL|ts=([\\d.]+)|1|\r\nB|b|6|Boolean|||||false|flag=(\\w+)|2|\r\n"},
        // Longer than any input runs: a time-out here would depend on the machine's speed, so that a
        // finding might not reproduce from its input.
        {"Request timeout", "60000"},
        {"Parse invalid requests", "True"},
        {"Max request size", "4096"},
        {"Response type", "3"},
    };
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A fresh instance for every input: no session or timer of an earlier input shapes this one.
    static const std::map<std::string, std::string> rules = EveryRule();
    webrill::bench::BenchHost host(rules);
    std::string_view input(reinterpret_cast<const char*>(data), size);
    // Chunks are separated by the byte 0xFE; each chunk's first byte chooses the client.
    while (!input.empty()) {
        const size_t end = input.find('\xFE');
        const std::string_view chunk = input.substr(0, end);
        if (!chunk.empty()) host.Feed(1 + static_cast<uint8_t>(chunk[0]) % 4, chunk.substr(1));
        if (end == std::string_view::npos) break;
        input.remove_prefix(end + 1);
    }
    return 0;
}
