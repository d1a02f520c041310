/*
 * Builds the same configured HTTP answers as a complete message in a Response, doing no I/O of its
 * own. Files are reached through IResponseFiles, and the caller sends Response.Bytes only when
 * Response.Send is true. Within one call, a Parts record gathers the status, content type and file
 * name, while the body and any error page are written into the Response's own Body and Page
 * strings. HTML escaping finds the next character to rewrite 16 bytes at a time with SSE2 when it
 * is available, and otherwise through a 256-entry table.
 */
#include "engine/response_builder.h"

#include <array>
#include <charconv>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "abi/cp1252.h"
#include "rules/convert_value.h"

namespace webrill::engine {

namespace {

enum TResponseType : int32_t { rtDisabled = 0, rt403 = 1, rt404 = 2, rtText = 3, rtFile = 4, rtFolder = 5 };

// The HTML 4.01 entity names of the ISO 8859-1 codes 160 to 255.
constexpr std::array<const char*, 96> kLatin1Entities = {
    "nbsp",   "iexcl",  "cent",   "pound",  "curren", "yen",    "brvbar", "sect",   "uml",    "copy",
    "ordf",   "laquo",  "not",    "shy",    "reg",    "macr",   "deg",    "plusmn", "sup2",   "sup3",
    "acute",  "micro",  "para",   "middot", "cedil",  "sup1",   "ordm",   "raquo",  "frac14", "frac12",
    "frac34", "iquest", "Agrave", "Aacute", "Acirc",  "Atilde", "Auml",   "Aring",  "AElig",  "Ccedil",
    "Egrave", "Eacute", "Ecirc",  "Euml",   "Igrave", "Iacute", "Icirc",  "Iuml",   "ETH",    "Ntilde",
    "Ograve", "Oacute", "Ocirc",  "Otilde", "Ouml",   "times",  "Oslash", "Ugrave", "Uacute", "Ucirc",
    "Uuml",   "Yacute", "THORN",  "szlig",  "agrave", "aacute", "acirc",  "atilde", "auml",   "aring",
    "aelig",  "ccedil", "egrave", "eacute", "ecirc",  "euml",   "igrave", "iacute", "icirc",  "iuml",
    "eth",    "ntilde", "ograve", "oacute", "ocirc",  "otilde", "ouml",   "divide", "oslash", "ugrave",
    "uacute", "ucirc",  "uuml",   "yacute", "thorn",  "yuml",
};

// What a response is made of before its header is written.
struct Parts {
    // The views point only at string literals, so they outlive the Parts record.
    std::string_view Status = "200 OK";
    std::string_view ContentType;  // set by the pages only
    std::string FileName;          // names the content type otherwise
    bool HasPage = false;
};

// The page is written straight into response.Page, and assign replaces any page left from an
// earlier response. The escaped target is appended in place, with no temporary string.
void Page(Parts& parts, Response& response, std::string_view target, bool forbidden) {
    const std::string_view title = forbidden ? "403 Forbidden" : "404 Not Found";
    parts.Status = title;
    parts.ContentType = "text/html";
    parts.HasPage = true;
    std::string& page = response.Page;
    page.assign("<HTML><HEAD><TITLE>").append(title).append("</TITLE></HEAD><BODY><H1>").append(title);
    page.append("</H1>The requested URL ");
    AppendHtmlEscaped(target, page);
    page.append(forbidden ? " is Forbidden on this server.<P></BODY></HTML>\r\n"
                          : " was not found on this server.<P></BODY></HTML>\r\n");
}

void FileResponse(Parts& parts, Response& response, IResponseFiles& files, const std::string& fileName,
                  std::string_view target) {
    parts.FileName = fileName;
    // A missing file gives 404 while FileName stays set; the page's content type wins in
    // ContentTypeOf.
    if (!files.FileExists(fileName)) return Page(parts, response, target, false);
    files.ReadWholeFile(fileName, response.Body);  // what could be read goes out
}

void FolderResponse(Parts& parts, Response& response, IResponseFiles& files, const ResponseSettings& settings,
                    std::string_view target) {
    const std::string folder = rules::StripQuotes(settings.Folder);
    // An empty folder setting or a folder that does not exist gives 403.
    if (settings.Folder.empty() || !files.DirectoryExists(folder)) return Page(parts, response, target, true);
    const FolderTarget file = FolderTargetOf(target);
    if (file.Refused) return Page(parts, response, target, true);
    std::vector<std::string> candidates;
    // For an empty path or a path ending in "/", each default document is tried in the order of
    // kDefaultDocuments.
    if (file.Path.empty() || file.Path.back() == '/') {
        for (std::string_view name : kDefaultDocuments)
            candidates.push_back(file.Path + std::string(name));
    } else {
        candidates.push_back(file.Path);
    }
    for (const std::string& candidate : candidates) {
        // The first Read wins, Refused ends with 403, and NotFound tries the next candidate. If
        // every candidate is not found, the loop falls through to the 404 below.
        switch (files.ReadFileBeneath(folder, candidate, response.Body)) {
            case IResponseFiles::Beneath::Read:
                parts.FileName = candidate;
                return;
            case IResponseFiles::Beneath::Refused:
                return Page(parts, response, target, true);
            case IResponseFiles::Beneath::NotFound:
                break;
        }
    }
    Page(parts, response, target, false);
}

std::string ContentTypeOf(const Parts& parts, int32_t contentType) {
    if (!parts.ContentType.empty()) return std::string(parts.ContentType);
    switch (contentType) {
        case 1:
            return "text/plain";
        case 2:
            return "text/html";
        case 3:
            return "application/binary";
        default:
            return MimeTypeByExtension(parts.FileName);
    }
}

}  // namespace

// Send is cleared first, so a disabled or unknown response type returns with Send false and empty
// Bytes. Body and Page are cleared too, because both end up in the message.
void BuildResponse(std::string_view requestUri, const ResponseSettings& settings, IResponseFiles& files,
                   Response& response) {
    response.Send = false;
    response.Bytes.clear();
    response.Body.clear();
    response.Page.clear();
    Parts parts;
    switch (settings.ResponseType) {
        case rt403:
            Page(parts, response, requestUri, true);
            break;
        case rt404:
            Page(parts, response, requestUri, false);
            break;
        case rtText:
            parts.FileName = "dummy.txt";
            response.Body = settings.Text;
            break;
        case rtFile:
            FileResponse(parts, response, files, settings.File, requestUri);
            break;
        case rtFolder:
            FolderResponse(parts, response, files, settings, requestUri);
            break;
        default:
            return;  // disabled: the host keeps the connection
    }
    const std::string contentType = ContentTypeOf(parts, settings.ContentType);
    // Body and Page both go out after the header, so Content-Length counts the sum.
    const size_t bodySize = response.Body.size() + response.Page.size();
    char length[24];
    // Twenty-four characters hold any size_t value in decimal, so the conversion has room, and
    // written.ptr marks the end of the digits.
    const auto written = std::to_chars(length, length + sizeof length, bodySize);
    std::string& bytes = response.Bytes;
    // One reserve covers the header text and the body, so the appends that follow need no regrowth
    // for the body.
    bytes.reserve(200 + contentType.size() + bodySize);
    bytes.append("HTTP/1.1 ").append(parts.Status);
    bytes.append("\r\nServer: Webrill for Quorels\r\nContent-Length: ").append(length, written.ptr);
    bytes.append("\r\nAccept-Ranges: none\r\nCache-Control: no-cache\r\nConnection: close\r\nContent-Type: ");
    bytes.append(contentType).append("\r\n\r\n");
    // The page goes after the body, which matches bodySize.
    bytes.append(response.Body).append(response.Page);
    response.Send = true;
}

// Leading dots are stripped and "\" becomes "/". Only one leading "/" is dropped, so "//x" stays
// absolute and is refused. A NUL byte is copied into the path, then refused, and "/../" is looked
// for in the path padded with "/" at both ends, so ".." at either end also counts.
FolderTarget FolderTargetOf(std::string_view requestUri) {
    while (!requestUri.empty() && requestUri.front() == '.')
        requestUri.remove_prefix(1);
    FolderTarget target;
    for (char c : requestUri) {
        const auto code = static_cast<unsigned char>(c);
        // Copying stops at the first byte in these ranges and drops the rest; for example, a "?"
        // ends the path before the query.
        if ((code >= 0x21 && code <= 0x27) || code == 0x2A || code == 0x2B ||
            (code >= 0x3A && code <= 0x40) || code == 0x7C)
            break;
        target.Path += (c == '\\') ? '/' : c;  // both separate folders in a target
    }
    if (!target.Path.empty() && target.Path.front() == '/') target.Path.erase(0, 1);
    // Nothing outside the root is ever served: no "..", no absolute path, no NUL byte.
    const std::string padded = "/" + target.Path + "/";
    target.Refused = target.Path.find('\0') != std::string::npos ||
                     (!target.Path.empty() && target.Path[0] == '/') ||
                     padded.find("/../") != std::string::npos;
    return target;
}

// The extension counts only when no "\", ":" or "/" follows the last dot. It is lower-cased and
// looked up in the list, and anything unknown gives "application/binary".
std::string MimeTypeByExtension(std::string_view fileName) {
    const size_t dot = fileName.rfind('.');
    std::string ext;
    if (dot != std::string_view::npos && fileName.find_first_of("\\:/", dot) == std::string_view::npos)
        ext = abi::AsciiLowerCase(fileName.substr(dot));
    if (ext.size() > 1) ext.erase(0, 1);
    static constexpr std::pair<std::string_view, std::string_view> kTypes[] = {
        {"htm", "text/html"},
        {"html", "text/html"},
        {"gif", "image/gif"},
        {"bmp", "image/bmp"},
        {"jpg", "image/jpeg"},
        {"jpeg", "image/jpeg"},
        {"tif", "image/tiff"},
        {"tiff", "image/tiff"},
        {"txt", "text/plain"},
        {"css", "text/css"},
        {"wav", "audio/x-wav"},
        {"ico", "image/x-icon"},
        {"wml", "text/vnd.wap.wml"},
        {"wbmp", "image/vnd.wap.wbmp"},
        {"wmlc", "application/vnd.wap.wmlc"},
        {"wmlscript", "text/vnd.wap.wmlscript"},
        {"wmlscriptc", "application/vnd.wap.wmlscriptc"},
        {"pdf", "application/pdf"},
    };
    for (const auto& [extension, type] : kTypes) {
        if (ext == extension) return std::string(type);
    }
    return "application/binary";
}

namespace {

// The characters the page writes otherwise than as they are.
constexpr std::array<bool, 256> kEscaped = [] {
    std::array<bool, 256> table{};
    for (unsigned char c : {'\t', '\n', ' ', '"', '&', '\'', '<', '>'})
        table[c] = true;
    for (int c = 160; c < 256; ++c)
        table[static_cast<size_t>(c)] = true;
    return table;
}();

// The next character at or after from that the page writes otherwise than as it is.
size_t NextEscaped(std::string_view text, size_t from) {
    size_t i = from;
#if defined(__SSE2__)
    // Only whole 16-byte blocks are compared in SSE2 registers, and the tail loop below finishes
    // the rest.
    for (; i + 16 <= text.size(); i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
        const auto is = [&](char c) { return _mm_cmpeq_epi8(bytes, _mm_set1_epi8(c)); };
        // The unsigned maximum of a byte and 160 equals the byte only when the byte is 160 or
        // more. This sets the lanes that the table marks from 160 to 255.
        const __m128i high =
            _mm_cmpeq_epi8(_mm_max_epu8(bytes, _mm_set1_epi8(static_cast<char>(160))), bytes);
        const __m128i hits =
            _mm_or_si128(_mm_or_si128(_mm_or_si128(is('\t'), is('\n')), _mm_or_si128(is(' '), is('"'))),
                         _mm_or_si128(_mm_or_si128(is('&'), is('\'')),
                                      _mm_or_si128(_mm_or_si128(is('<'), is('>')), high)));
        // The mask has one bit per lane, and the lowest set bit is the earliest marked byte in the
        // block.
        if (const int mask = _mm_movemask_epi8(hits); mask != 0)
            return i + static_cast<size_t>(__builtin_ctz(mask));
    }
#endif
    for (; i < text.size(); ++i) {
        if (kEscaped[static_cast<unsigned char>(text[i])]) return i;
    }
    // npos tells AppendHtmlEscaped that no more characters need rewriting.
    return std::string_view::npos;
}

}  // namespace

// The loop copies each run of unchanged characters with one append, then writes the rewritten
// character. plain moves past it, and the search resumes there.
void AppendHtmlEscaped(std::string_view text, std::string& escaped) {
    size_t plain = 0;  // the start of the run of characters written as they are
    for (size_t i = NextEscaped(text, 0); i != std::string_view::npos; i = NextEscaped(text, plain)) {
        escaped.append(text.substr(plain, i - plain));
        plain = i + 1;
        const auto c = static_cast<unsigned char>(text[i]);
        switch (c) {
            case '\t':
                escaped += "&nbsp;";
                break;
            case '\n':
                escaped += "\n<BR>";
                break;
            case ' ':
                // The test reads the input, not the output. In a run of spaces, the first stays "
                // " and each later one becomes "&nbsp;".
                escaped += (i > 0 && text[i - 1] == ' ') ? "&nbsp;" : " ";
                break;
            case '"':
                escaped += "&#34;";
                break;
            case '&':
                escaped += "&amp;";
                break;
            case '\'':
                escaped += "&#39;";
                break;
            case '<':
                escaped += "&lt;";
                break;
            case '>':
                escaped += "&gt;";
                break;
            default:
                // Only bytes of 160 or more reach this branch, because the table marks no other
                // byte without a case. This keeps the index within 0 to 95.
                escaped.append("&").append(kLatin1Entities[c - 160]).append(";");
        }
    }
    escaped.append(text.substr(plain));
}

std::string HtmlEscape(std::string_view text) {
    std::string escaped;
    AppendHtmlEscaped(text, escaped);
    return escaped;
}

}  // namespace webrill::engine
