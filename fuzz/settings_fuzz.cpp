// The settings file as the plug-in meets it: read at LOAD (the INI reader, the setting text decoder,
// the item and filter lists and their patterns), used for one request, and written back.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "bench_host.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using webrill::bench::BenchHost;
    BenchHost host(BenchHost::IniText{std::string_view(reinterpret_cast<const char*>(data), size)});
    host.Feed(
        1,
        "POST /sensor?id=7&t=21.5 HTTP/1.1\r\nHost: a\r\nContent-Type: application/x-www-form-urlencoded\r\n"
        "Content-Length: 9\r\n\r\nflag=true");
    host.Command("SAVE-SETTINGS-NOW");
    return 0;
}
