#include "abi/percent_text.h"

#include "abi/integer_text.h"

namespace webrill::abi {

std::optional<std::string> PercentDecodeText(std::string_view text, bool strict) {
    if (text.find_first_of("%+") == std::string_view::npos) return std::string(text);  // nothing to decode
    std::string decoded;
    decoded.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            decoded += ' ';
        } else if (c != '%') {
            decoded += c;
        } else if (i + 1 < text.size() && text[i + 1] == '%') {
            decoded += '%';
            ++i;
        } else if (i + 2 < text.size() && HexDigitValue(text[i + 1]) >= 0 &&
                   HexDigitValue(text[i + 2]) >= 0) {
            decoded += static_cast<char>(HexDigitValue(text[i + 1]) * 16 + HexDigitValue(text[i + 2]));
            i += 2;
        } else if (strict) {
            return std::nullopt;
        } else {
            decoded += '%';
        }
    }
    return decoded;
}

}  // namespace webrill::abi
