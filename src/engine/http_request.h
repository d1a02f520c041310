#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace webrill::engine {

// A line of the header block, with what the row needs of it found while the line was read.
struct HeaderLine {
    std::string_view Text;
    size_t Colon = std::string_view::npos;  // the first ":", which ends the name
    bool Encoded = false;                   // holds a "%" or "+": its value needs decoding

    std::string_view Name() const {
        return Colon == std::string_view::npos ? std::string_view() : Text.substr(0, Colon);
    }
    std::string_view Value() const {
        return Colon == std::string_view::npos ? std::string_view() : Text.substr(Colon + 1);
    }
};

// A request as the assembler hands it over: views into the bytes it was read from, which must
// outlive the views.
struct ParsedRequest {
    // The lines of the header block, the request line first. Lines end at CR LF, a lone CR or a
    // lone LF; a NUL byte ends the block.
    std::vector<HeaderLine> Lines;
    // The header block as it arrived, when its lines are that block joined by CR LF (else empty):
    // the request text then copies it whole.
    std::string_view CrLfBlock;
    std::string Method;         // the request line's first token, upper-cased (A-Z only)
    std::string_view Target;    // its second token as it was sent
    std::string_view Protocol;  // its third token
    bool MethodValid = false;   // GET, POST or HEAD
    std::string_view Body;      // de-chunked when the body was chunked

    void Clear();
};

// Splits the header block into lines and reads the request line.
void ParseHeaderBlock(std::string_view block, ParsedRequest& request);

// The text filters, parser items and the packet variables see, and the host gets back: every
// header line followed by CR LF, then CR LF CR LF, then the body.
void AppendRequestText(const ParsedRequest& request, std::string& text);
size_t RequestTextSize(const ParsedRequest& request);

// Name/value lines: the name is the text before the first separator (none: an empty name); the
// value what follows it.
std::string_view LineName(std::string_view line, char separator);
std::string_view LineValue(std::string_view line, char separator);

// The header fields that frame a request: the value of the first line of each name (compared
// without regard to ASCII case), trimmed of characters up to 32; none where there is no such line.
struct FramingFields {
    std::optional<std::string_view> ContentLength;
    std::optional<std::string_view> TransferEncoding;
    std::optional<std::string_view> Expect;
};
FramingFields ReadFramingFields(const ParsedRequest& request);

}  // namespace webrill::engine
