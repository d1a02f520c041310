/*
 * Decodes escaped text with the shared decoder and throws EDecodeError, quoting the input, when
 * decoding fails.
 */
#include "engine/percent_decode.h"

#include "abi/percent_text.h"

namespace webrill::engine {

std::string PercentDecode(std::string_view text) {
    auto decoded = abi::PercentDecodeText(text, true);
    if (!decoded) throw EDecodeError("Invalid URL encoding in \"" + std::string(text) + "\"");
    return std::move(*decoded);
}

}  // namespace webrill::engine
