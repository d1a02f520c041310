/*
 * Percent-decodes text by copying the runs between "%" and "+" in one piece and translating only
 * at those bytes, which FindEither finds one after another.
 */
#include "abi/percent_text.h"

#include "abi/integer_text.h"

namespace webrill::abi {

std::string PercentDecodeText(std::string_view text) {
    std::string decoded;
    AppendPercentDecoded(text, decoded);
    return decoded;
}

void AppendPercentDecoded(std::string_view text, std::string& out) {
    size_t plain = 0;  // the start of the run of bytes copied as they are
    for (size_t i = FindEither(text, 0, '%', '+'); i != std::string_view::npos;
         i = FindEither(text, plain, '%', '+')) {
        out.append(text.substr(plain, i - plain));
        // By default only the marker byte is consumed, and the branches below move plain past a
        // whole escape. Example: "a+b%41%%" gives "a bA%", while "%zz" and a "%4" at the end keep
        // their "%" and the rest is copied as written.
        plain = i + 1;
        if (text[i] == '+') {
            out += ' ';
        } else if (i + 1 < text.size() && text[i + 1] == '%') {
            out += '%';
            plain = i + 2;
        } else if (i + 2 < text.size() && HexDigitValue(text[i + 1]) >= 0 &&
                   HexDigitValue(text[i + 2]) >= 0) {
            out += static_cast<char>(HexDigitValue(text[i + 1]) * 16 + HexDigitValue(text[i + 2]));
            plain = i + 3;
        } else {
            out += '%';  // a malformed escape stays as written
        }
    }
    out.append(text.substr(plain));
}

}  // namespace webrill::abi
