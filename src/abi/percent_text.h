#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace webrill::abi {

// Percent-decoding as request targets, field values and stored settings use it: "+" becomes a
// space, "%%" a "%", "%" and two hexadecimal digits the byte they spell. Any other "%" is kept as it
// is, or, when strict, makes the reading fail (none).
std::optional<std::string> PercentDecodeText(std::string_view text, bool strict);

}  // namespace webrill::abi
