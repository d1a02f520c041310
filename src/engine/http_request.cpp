/*
 * Parses an HTTP request head. ParseHeaderBlock cuts the block at its first NUL and splits it into
 * lines by scanning 64 bytes at a time with bit masks, using SSE2 where it is available. It notes
 * whether every break was CR LF, so the block can be copied back unchanged, and reads the method,
 * target and protocol from the first line. AppendRequestText rebuilds the text from the block or
 * the lines, plus the body. ReadFramingFields keeps the first value of each framing field. All
 * views point into the caller's block, which must outlive the ParsedRequest.
 */
#include "engine/http_request.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "abi/text_trim.h"

namespace webrill::engine {

namespace {

// Compared after upper-casing, so "get" passes as well; any other method leaves MethodValid false.
bool IsValidMethod(std::string_view method) {
    return method == "GET" || method == "POST" || method == "HEAD";
}

// The second argument must already be lowercase; only ASCII letters of text are folded.
bool EqualsIgnoringAsciiCase(std::string_view text, std::string_view lower) {
    if (text.size() != lower.size()) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
        if (c != lower[i]) return false;
    }
    return true;
}

}  // namespace

void ParsedRequest::Clear() {
    Lines.clear();
    CrLfBlock = {};
    Method.clear();
    Target = {};
    Protocol = {};
    MethodValid = false;
    Body = {};
}

namespace {

// Which of 64 bytes are line ends (CR, LF), ":" and escapes ("%", "+"), one bit each.
struct WindowMasks {
    uint64_t Ends = 0, Colons = 0, Escapes = 0;
};

WindowMasks MasksOf(const char* window) {
    WindowMasks masks;
#if defined(__SSE2__)
    for (int part = 0; part < 4; ++part) {
        // An unaligned load is fine because the window always has 64 readable bytes, the tail
        // being padded.
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(window + 16 * part));
        const auto is = [&](char c) { return _mm_cmpeq_epi8(bytes, _mm_set1_epi8(c)); };
        const auto bits = [&](__m128i hits) {
            // movemask gives one bit per byte in its low 16 bits, shifted here into this part's
            // quarter of the mask.
            return static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(hits))) << (16 * part);
        };
        masks.Ends |= bits(_mm_or_si128(is('\r'), is('\n')));
        masks.Colons |= bits(is(':'));
        masks.Escapes |= bits(_mm_or_si128(is('%'), is('+')));
    }
#else
    for (int i = 0; i < 64; ++i) {
        const uint64_t bit = uint64_t{1} << i;
        masks.Ends |= (window[i] == '\r' || window[i] == '\n') ? bit : 0;
        masks.Colons |= window[i] == ':' ? bit : 0;
        masks.Escapes |= (window[i] == '%' || window[i] == '+') ? bit : 0;
    }
#endif
    return masks;
}

// The bits from bit `from` up to, not with, bit `to`. `from` may lie before the window (all bits
// below `to`) or past its end, when a CR LF spans two windows (none).
uint64_t Between(int64_t from, int to) {
    if (from >= to) return 0;
    // From 3 to 7: below is 0x7F, the bits under 3 are cleared, and the result is 0x78.
    const uint64_t below = to >= 64 ? ~uint64_t{0} : (uint64_t{1} << to) - 1;
    return from <= 0 ? below : below & ~((uint64_t{1} << from) - 1);
}

// Splits the block into lines in one pass, 64 bytes at a time: each line's end, its first ":"
// and whether it holds "%" or "+" come from the same bit masks.
void SplitLines(std::string_view block, std::vector<HeaderLine>& lines) {
    size_t lineStart = 0;
    size_t colon = std::string_view::npos;
    bool encoded = false;
    // Adds the bits of part to the open line: the first colon, as an absolute offset, and whether
    // any escape byte appeared.
    const auto take = [&](const WindowMasks& masks, size_t base, uint64_t part) {
        if (colon == std::string_view::npos && (masks.Colons & part) != 0)
            colon = base + static_cast<size_t>(__builtin_ctzll(masks.Colons & part));
        encoded = encoded || (masks.Escapes & part) != 0;
    };
    for (size_t base = 0; base < block.size(); base += 64) {
        char padded[64];
        const char* window = block.data() + base;
        // Zero padding matches none of CR, LF, ":", "%" or "+", so it adds no line ends.
        if (block.size() - base < 64) {  // the last bytes, padded with zeros, which match nothing
            std::memset(padded, 0, sizeof padded);
            std::memcpy(padded, window, block.size() - base);
            window = padded;
        }
        const WindowMasks masks = MasksOf(window);
        for (uint64_t ends = masks.Ends; ends != 0; ends &= ends - 1) {
            const int bit = __builtin_ctzll(ends);
            const size_t at = base + static_cast<size_t>(bit);
            // Also skips an LF at the start of a window when its CR ended the previous window,
            // since lineStart already lies past it.
            if (at < lineStart) continue;  // the LF of a CR LF
            // The bits from the line's start up to its end byte; from is negative when the line
            // began in an earlier window.
            take(masks, base, Between(static_cast<int64_t>(lineStart) - static_cast<int64_t>(base), bit));
            lines.push_back({block.substr(lineStart, at - lineStart),
                             colon == std::string_view::npos ? colon : colon - lineStart, encoded});
            // A CR LF counts as one break, and a lone CR or LF as one too: "A\r\nB" gives "A" and
            // moves lineStart to 3.
            lineStart = at + ((block[at] == '\r' && at + 1 < block.size() && block[at + 1] == '\n') ? 2 : 1);
            colon = std::string_view::npos;
            encoded = false;
        }
        // The rest of the window belongs to the open line; when lineStart is already past this
        // window, Between gives no bits.
        take(masks, base, Between(static_cast<int64_t>(lineStart) - static_cast<int64_t>(base), 64));
    }
    // Text with no break after it becomes the last line; a block that ends in a break adds no
    // empty line.
    if (lineStart < block.size())
        lines.push_back(
            {block.substr(lineStart), colon == std::string_view::npos ? colon : colon - lineStart, encoded});
}

}  // namespace

void ParseHeaderBlock(std::string_view block, ParsedRequest& request) {
    request.Lines.clear();
    if (const void* nul = std::memchr(block.data(), '\0', block.size()))
        block = block.substr(0, static_cast<size_t>(static_cast<const char*>(nul) - block.data()));
    SplitLines(block, request.Lines);
    // With no break after the last line, n lines take n - 1 breaks of one or two bytes: exactly two
    // bytes more per break than the lines hold means every break is a CR LF.
    size_t joined = 0;
    for (const HeaderLine& line : request.Lines)
        joined += line.Text.size() + 2;
    const bool breakAtTheEnd = !block.empty() && (block.back() == '\r' || block.back() == '\n');
    // For "GET / HTTP/1.1\r\nHost: a" (23 bytes), the lines give 14 + 2 + 7 + 2 = 25 = 23 + 2, so
    // the block is kept; with a bare LF it would be 22 + 2, not 25.
    request.CrLfBlock = !breakAtTheEnd && joined == block.size() + 2 ? block : std::string_view();
    request.Method.clear();
    request.Target = {};
    request.Protocol = {};
    request.MethodValid = false;
    if (request.Lines.empty()) return;
    // Tokens of the request line are separated by single spaces, the last running to its end.
    const std::string_view line = request.Lines.front().Text;
    const size_t first = line.find(' ');
    const size_t second = first == std::string_view::npos ? first : line.find(' ', first + 1);
    for (char c : abi::TrimControls(line.substr(0, first)))
        request.Method += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
    // With an unknown method, Target and Protocol stay empty.
    if (!IsValidMethod(request.Method)) return;
    if (first != std::string_view::npos) {
        request.Target = abi::TrimControls(
            line.substr(first + 1, second == std::string_view::npos ? second : second - first - 1));
    }
    if (second != std::string_view::npos) {
        const size_t third = line.find(' ', second + 1);
        // The protocol ends at a third space, and anything after it is ignored.
        request.Protocol = abi::TrimControls(
            line.substr(second + 1, third == std::string_view::npos ? third : third - second - 1));
    }
    request.MethodValid = true;
}

size_t RequestTextSize(const ParsedRequest& request) {
    // Each line gets two bytes for its break, and the 4 covers the "\r\n\r\n" before the body;
    // both paths of AppendRequestText produce exactly this size.
    size_t size = 4 + request.Body.size();
    for (const HeaderLine& line : request.Lines)
        size += line.Text.size() + 2;
    return size;
}

void AppendRequestText(const ParsedRequest& request, std::string& text) {
    text.reserve(text.size() + RequestTextSize(request));
    if (!request.CrLfBlock.empty()) {
        // The six bytes are the last line's break plus the "\r\n\r\n" the per-line path appends,
        // so both paths give the same text.
        text.append(request.CrLfBlock).append("\r\n\r\n\r\n").append(request.Body);
        return;
    }
    for (const HeaderLine& line : request.Lines)
        text.append(line.Text).append("\r\n");
    text.append("\r\n\r\n").append(request.Body);
}

std::string_view LineName(std::string_view line, char separator) {
    const size_t at = line.find(separator);
    // No separator gives an empty name; otherwise the name runs to the separator's first
    // occurrence.
    return at == std::string_view::npos ? std::string_view() : line.substr(0, at);
}

std::string_view LineValue(std::string_view line, char separator) {
    const size_t at = line.find(separator);
    return at == std::string_view::npos ? std::string_view() : line.substr(at + 1);
}

FramingFields ReadFramingFields(const ParsedRequest& request) {
    FramingFields fields;
    // Starts at 1 to skip the request line.
    for (size_t i = 1; i < request.Lines.size(); ++i) {
        const HeaderLine& line = request.Lines[i];
        if (line.Colon == std::string_view::npos) continue;
        const std::string_view name = line.Name();
        std::optional<std::string_view>* field = nullptr;
        if (EqualsIgnoringAsciiCase(name, "content-length")) {
            field = &fields.ContentLength;
        } else if (EqualsIgnoringAsciiCase(name, "transfer-encoding")) {
            field = &fields.TransferEncoding;
        } else if (EqualsIgnoringAsciiCase(name, "expect")) {
            field = &fields.Expect;
        }
        // The first occurrence of a field wins and later duplicates are ignored; its value is
        // trimmed of controls.
        if (field != nullptr && !*field) *field = abi::TrimControls(line.Value());
    }
    return fields;
}

}  // namespace webrill::engine
