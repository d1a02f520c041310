#pragma once

#include <string>
#include <string_view>

#include "abi/text_scan.h"

namespace webrill::abi {

// Percent-decoding as request targets, field values and stored settings use it: "+" becomes a
// space, "%%" a "%", "%" and two hexadecimal digits the byte they spell. Any other "%" is kept as
// it is written, as URL parsers keep a malformed escape.
std::string PercentDecodeText(std::string_view text);
// The same appended to out. The decoded text is never longer than text.
void AppendPercentDecoded(std::string_view text, std::string& out);
// Whether text holds anything to decode.
inline bool NeedsPercentDecoding(std::string_view text) {
    return FindEither(text, 0, '%', '+') != std::string_view::npos;
}

}  // namespace webrill::abi
