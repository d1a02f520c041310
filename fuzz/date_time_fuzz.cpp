// The date/time template reader: template and text both fuzzed (split at the first NUL byte), with
// a locale picked by the first byte.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "rules/date_time_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    static constexpr int32_t kLocales[] = {1033, 1031, 1036, 1049, 1041, 3082, 0, 99999};
    const int32_t locale = kLocales[data[0] % 8];
    const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
    const size_t split = input.find('\0');
    const std::string_view dateTemplate = input.substr(0, split);
    const std::string_view text =
        split == std::string_view::npos ? std::string_view() : input.substr(split + 1);
    const webrill::platform::TSystemTime now = {2026, 12, 6, 12, 10, 20, 30, 400};
    std::string error;
    webrill::rules::ParseDateTime(dateTemplate, locale, text, (data[0] & 8) != 0, (data[0] & 16) != 0, now,
                                  error);
    return 0;
}
