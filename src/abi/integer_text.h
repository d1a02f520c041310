#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace webrill::abi {

// The platform's integer reading, kept in this one place: leading blanks, an optional sign, then
// decimal digits, or hexadecimal digits after "$", "0x" or "0X". Nothing may follow the digits, and
// the value must fit the signed range: "$FFFFFFFF" fails for 32 bits, it does not wrap to -1.
std::optional<int32_t> ReadPlatformInt32(std::string_view text);
// The same reading for 64 bits.
std::optional<int64_t> ReadPlatformInt64(std::string_view text);

// 0 to 15 for a hexadecimal digit of either case, -1 for anything else.
int HexDigitValue(char c);

}  // namespace webrill::abi
