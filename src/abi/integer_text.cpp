/*
 * Parses integer text for 32- and 64-bit results. One reader checks the sign, base and range on an
 * unsigned 64-bit magnitude, and the wrappers take its two's-complement bits as a signed value.
 */
#include "abi/integer_text.h"

namespace webrill::abi {

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

namespace {

// The platform reading for a signed integer of the given width; decimal and hexadecimal values
// alike must fit its range (a hexadecimal "$FFFFFFFF" is 4294967295, too large for 32 bits).
std::optional<uint64_t> ReadPlatformInteger(std::string_view text, unsigned bits) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    // A single sign may come before any prefix, so "-$1F" reads -31.
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    bool hex = false;
    if (i < text.size() && text[i] == '$') {
        hex = true;
        ++i;
    } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }
    if (i == text.size()) return std::nullopt;
    // A negative value may reach the sign bit itself: for 32 bits the limit is 2147483648 when
    // negative and 2147483647 otherwise.
    const uint64_t signBit = uint64_t{1} << (bits - 1);
    const uint64_t limit = negative ? signBit : signBit - 1;
    const uint64_t base = hex ? 16 : 10;
    uint64_t value = 0;
    for (; i < text.size(); ++i) {
        const int digit =
            hex ? HexDigitValue(text[i]) : (text[i] >= '0' && text[i] <= '9' ? text[i] - '0' : -1);
        if (digit < 0) return std::nullopt;
        // The overflow is checked before multiplying. For 32-bit decimal, value 214748364 with
        // digit 8 passes only when negative, since (2147483648-8)/10 = 214748364.
        if (value > (limit - static_cast<uint64_t>(digit)) / base) return std::nullopt;
        value = value * base + static_cast<uint64_t>(digit);
    }
    // Negating in unsigned arithmetic yields two's-complement bits, so 2147483648 becomes
    // 0xFFFFFFFF80000000, and its low 32 bits give -2147483648.
    return negative ? 0 - value : value;
}

}  // namespace

std::optional<int32_t> ReadPlatformInt32(std::string_view text) {
    const auto bits = ReadPlatformInteger(text, 32);
    if (!bits) return std::nullopt;
    return static_cast<int32_t>(static_cast<uint32_t>(*bits));
}

std::optional<int64_t> ReadPlatformInt64(std::string_view text) {
    const auto bits = ReadPlatformInteger(text, 64);
    if (!bits) return std::nullopt;
    return static_cast<int64_t>(*bits);
}

}  // namespace webrill::abi
