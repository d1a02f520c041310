#include "engine/percent_decode.h"

#include "abi/integer_text.h"

namespace webrill::engine {

std::string PercentDecode(std::string_view text) {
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
        } else {
            const int high = i + 2 < text.size() ? abi::HexDigitValue(text[i + 1]) : -1;
            const int low = high >= 0 ? abi::HexDigitValue(text[i + 2]) : -1;
            if (low < 0) throw EDecodeError("Invalid URL encoding at offset " + std::to_string(i));
            decoded += static_cast<char>(high * 16 + low);
            i += 2;
        }
    }
    return decoded;
}

}  // namespace webrill::engine
