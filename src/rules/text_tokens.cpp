/*
 * Text helpers the rule parsers build on: picking a token, replacing text, finding a name in a "|"
 * list and splitting lines. NthTokenView does the token work and NthToken only copies its result.
 */
#include "rules/text_tokens.h"

#include "abi/cp1252.h"
#include "abi/text_trim.h"
#include "module/thread_containers.h"

namespace webrill::rules {

std::string TrimControls(std::string_view text) {
    return std::string(abi::TrimControls(text));
}

std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to) {
    std::string result;
    size_t start = 0;
    for (;;) {
        // An empty from would match at every position, so it matches nowhere and the text comes
        // back unchanged. Replaced text is not rescanned: ReplaceAll("aaa", "aa", "a") gives "aa".
        const size_t found = from.empty() ? std::string_view::npos : text.find(from, start);
        if (found == std::string_view::npos) break;
        result.append(text.substr(start, found - start)).append(to);
        start = found + from.size();
    }
    return result.append(text.substr(start));
}

std::string NthToken(std::string_view text, std::string_view separator, int32_t n, bool trim,
                     TokenPlace* place) {
    return std::string(NthTokenView(text, separator, n, trim, place));
}

std::string_view NthTokenView(std::string_view text, std::string_view separator, int32_t n, bool trim,
                              TokenPlace* place) {
    TokenPlace found;
    std::string_view token;
    if (n >= 1) {
        size_t position = 0;
        for (int32_t i = 1; i <= n; ++i) {
            // An empty separator occurs nowhere: the first token is the whole text.
            const size_t next = separator.empty() ? std::string_view::npos : text.find(separator, position);
            if (i == n) {
                token = text.substr(
                    position, next == std::string_view::npos ? std::string_view::npos : next - position);
                // Start is set only when the n-th token exists; with fewer tokens the loop breaks
                // first and Start stays -1. Example: "a,,b" with ",", n 3 walks positions 0, 2, 3
                // and gives "b" with Start 4.
                found.Start = static_cast<int32_t>(position) + 1;
                break;
            }
            if (next == std::string_view::npos) break;
            position = next + separator.size();
        }
    }
    found.Length = static_cast<int32_t>(token.size());
    if (place != nullptr) *place = found;
    return trim ? abi::TrimControls(token) : token;
}

int32_t IndexInList(std::string_view listText, std::string_view name, bool foldCase) {
    // foldCase chooses code-page lower-casing over ASCII-only. The loop ends once start reaches
    // the end, so a final "|" adds no empty entry, while "a||b" has an empty entry at index 1.
    const std::string key = foldCase ? abi::AnsiLowerCase(name) : abi::AsciiLowerCase(name);
    int32_t index = 0;
    size_t start = 0;
    while (start < listText.size()) {
        size_t bar = listText.find('|', start);
        if (bar == std::string_view::npos) bar = listText.size();
        const std::string_view entry = listText.substr(start, bar - start);
        const std::string entryKey = foldCase ? abi::AnsiLowerCase(entry) : abi::AsciiLowerCase(entry);
        if (entryKey == key) return index;
        ++index;
        start = bar + 1;
    }
    return -1;
}

std::vector<std::string> SplitRuleLines(std::string_view text) {
    // Without a NUL, find gives npos and the whole text is split.
    return module::TThreadStringList::SplitLines(text.substr(0, text.find('\0')));
}

}  // namespace webrill::rules
