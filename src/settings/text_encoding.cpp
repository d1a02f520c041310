/*
 * Turns setting text into a form that survives storage as one trimmed line, and back. Encoding
 * escapes '%', '+', bytes below 32 and the spaces a trim would lose; decoding is left to
 * PercentDecodeText.
 */
#include "settings/text_encoding.h"

#include <cstdio>

#include "abi/integer_text.h"
#include "abi/percent_text.h"

namespace webrill::settings {

using abi::HexDigitValue;

// "  a b " has first non-space 2 and last 4, so the spaces at 0, 1 and 5 become '+' and the one at
// 3 stays: "++a b+". '%' doubles to "%%"; '+' and bytes below 32 become %XX, e.g. "\r\n" gives
// "%0D%0A". In all-space text every space becomes '+'. Bytes of 128 and up pass unchanged.
std::string EncodeSettingText(std::string_view text) {
    const size_t firstNonSpace = text.find_first_not_of(' ');
    const size_t lastNonSpace = text.find_last_not_of(' ');
    std::string encoded;
    encoded.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte == '%') {
            encoded += "%%";
        } else if (byte == ' ') {
            // Inner spaces stay; those that a trim would lose become "+".
            const bool inner =
                firstNonSpace != std::string_view::npos && i > firstNonSpace && i < lastNonSpace;
            encoded += inner ? ' ' : '+';
        } else if (byte >= 32 && byte != '+') {
            encoded += static_cast<char>(byte);
        } else {
            char escape[4];
            // Four bytes hold "%XX" and its terminator.
            std::snprintf(escape, sizeof escape, "%%%02X", byte);
            encoded += escape;
        }
    }
    return encoded;
}

std::string DecodeSettingText(std::string_view text) {
    return abi::PercentDecodeText(text);
}

}  // namespace webrill::settings
