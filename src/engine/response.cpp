/*
 * Sends the configured HTTP answer for one client session through the host's callbacks.
 * SendResponse picks the kind of answer by the configured response type: a 403 or 404 page, the
 * configured text lines, one configured file, or a file below a root folder. Each kind fills a
 * local Response record. The header is then built around it with Content-Length and "Connection:
 * close", sent through SendData, and followed by a "<<CLOSE>>" request through SendString.
 * FolderTargetOf keeps folder requests inside the root, MimeTypeByExtension names the content
 * type, and HtmlEscape puts the request target into the error pages.
 */
#include "engine/response.h"

#include <array>

#include "abi/cp1252.h"
#include "engine/plugin_dm.h"
#include "engine/webrill_client.h"
#include "platform/files.h"
#include "rules/convert_value.h"

namespace webrill::engine {

namespace {

// The values match the configured response-type index that SendResponse switches on; any other
// index is treated like rtDisabled.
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

// Body holds file or text content and PageText holds a generated error page; SendResponse appends
// PageText after Body. An empty Status later becomes "200 OK", and only Page sets ContentType,
// which then outranks every other content-type choice.
struct Response {
    std::string Body;
    std::string Status;
    std::string ContentType;
    std::string FileName;
    std::string PageText;
};

// The target is passed through HtmlEscape, so its markup characters reach the page as entities.
// For example, "<x>" appears as "&lt;x&gt;".
void Page(Response& response, const std::string& target, bool forbidden) {
    const char* title = forbidden ? "403 Forbidden" : "404 Not Found";
    response.Status = title;
    response.ContentType = "text/html";
    response.PageText = std::string("<HTML><HEAD><TITLE>") + title + "</TITLE></HEAD><BODY><H1>" + title +
                        "</H1>The requested URL " + HtmlEscape(target) +
                        (forbidden ? " is Forbidden on this server.<P></BODY></HTML>\r\n"
                                   : " was not found on this server.<P></BODY></HTML>\r\n");
}

void FileResponse(Response& response, const std::string& fileName, const std::string& target) {
    response.FileName = fileName;
    // A missing file gives a 404 page. FileName stays set, but Page's "text/html" still wins in
    // ContentTypeOf.
    if (!platform::FileExists(fileName)) return Page(response, target, false);
    // The read's result is ignored, so a partly read file is sent with the length of what was
    // read.
    platform::ReadWholeFile(fileName, response.Body);  // what could be read goes out
}

void FolderResponse(Response& response, const TDataSourceCfg& config, const std::string& target) {
    const std::string folder = rules::StripQuotes(config.edtHTMLFolder_Text);
    // An empty folder setting or a folder that does not exist gives 403, not 404.
    if (config.edtHTMLFolder_Text.empty() || !platform::DirectoryExists(folder))
        return Page(response, target, true);
    const FolderTarget file = FolderTargetOf(target);
    if (file.Refused) return Page(response, target, true);
    std::vector<std::string> candidates;
    // An empty path or one ending in "/" names a folder, so each default document is tried below
    // it. For example, "docs/" gives "docs/index.htm", then "docs/index.html", and so on.
    if (file.Path.empty() || file.Path.back() == '/') {
        for (std::string_view name : kDefaultDocuments)
            candidates.push_back(file.Path + std::string(name));
    } else {
        candidates.push_back(file.Path);
    }
    for (const std::string& candidate : candidates) {
        // The first candidate that is read wins. A refusal ends the search with 403, and not-found
        // moves on to the next candidate; only when all are not found does the loop fall through
        // to the 404 page.
        switch (platform::ReadFileBeneath(folder, candidate, response.Body)) {
            case platform::BeneathResult::Read:
                response.FileName = candidate;
                return;
            case platform::BeneathResult::Refused:
                return Page(response, target, true);
            case platform::BeneathResult::NotFound:
                break;
        }
    }
    Page(response, target, false);
}

// An example of the fallback: the text response sets FileName to "dummy.txt". With content-type
// index 0, that gives "text/plain" by extension.
std::string ContentTypeOf(const Response& response, int32_t contentType) {
    if (!response.ContentType.empty()) return response.ContentType;
    switch (contentType) {
        case 1:
            return "text/plain";
        case 2:
            return "text/html";
        case 3:
            return "application/binary";
        default:
            return MimeTypeByExtension(response.FileName);
    }
}

// Nothing is sent when the host gave no SendData callback. The byte count is narrowed to int32_t
// for the callback.
void Send(TaPlugin& plugin, const TWebrillClient& session, uint32_t dataSourceId, std::string_view bytes) {
    if (TfSendData send = plugin.SendData)
        send(plugin.HostContext, dataSourceId, session.ClientId, bytes.data(),
             static_cast<int32_t>(bytes.size()));
}

}  // namespace

// An example trace: "..\a\..\b" loses its leading dots to "\a\..\b". The backslashes become
// "/a/../b", and the leading "/" is dropped to give "a/../b". The padded form "/a/../b/" holds
// "/../", so the target is refused.
FolderTarget FolderTargetOf(std::string_view requestUri) {
    while (!requestUri.empty() && requestUri.front() == '.')
        requestUri.remove_prefix(1);
    FolderTarget target;
    // Copying stops at the first byte in the listed ranges, and the rest is dropped rather than
    // refused. For example, "?" falls in 0x3A–0x40, so a query string never reaches the path.
    for (char c : requestUri) {
        const auto code = static_cast<unsigned char>(c);
        if ((code >= 0x21 && code <= 0x27) || code == 0x2A || code == 0x2B ||
            (code >= 0x3A && code <= 0x40) || code == 0x7C)
            break;
        target.Path += (c == '\\') ? '/' : c;  // both separate folders in a target
    }
    // Only one leading "/" is removed. "//etc" leaves "/etc", which the absolute-path check below
    // then refuses.
    if (!target.Path.empty() && target.Path.front() == '/') target.Path.erase(0, 1);
    // Nothing outside the root is ever served: no "..", no absolute path, no NUL byte.
    const std::string padded = "/" + target.Path + "/";
    // A NUL byte is not in the stop ranges, so it is copied into the path and caught here. Padding
    // both ends lets "/../" also match ".." at the very start or end, as in "a/..".
    target.Refused = target.Path.find('\0') != std::string::npos ||
                     (!target.Path.empty() && target.Path[0] == '/') ||
                     padded.find("/../") != std::string::npos;
    return target;
}

// Every branch except the default fills the response, and only those branches send anything and
// ask for the close.
void SendResponse(TaPlugin& plugin, const TWebrillClient& session, uint32_t dataSourceId) {
    const TDataSourceCfg& config = *plugin.Config;
    Response response;
    switch (config.comboRespType_ItemIndex) {
        case rt403:
            Page(response, session.RequestUri, true);
            break;
        case rt404:
            Page(response, session.RequestUri, false);
            break;
        case rtText:
            response.FileName = "dummy.txt";
            for (const std::string& line : config.edtHTMLResp_Lines)
                response.Body += line + "\r\n";
            break;
        case rtFile:
            FileResponse(response, config.edtHTMLFile_Text, session.RequestUri);
            break;
        case rtFolder:
            FolderResponse(response, config, session.RequestUri);
            break;
        default:
            return;  // disabled: the host keeps the connection
    }
    // Only Page sets a status, so file, folder and text answers go out as "200 OK".
    if (response.Status.empty()) response.Status = "200 OK";
    const std::string contentType = ContentTypeOf(response, config.comboContType_ItemIndex);
    // The page text goes after any body, and Content-Length counts both.
    response.Body += response.PageText;
    std::string block =
        "HTTP/1.1 " + response.Status +
        "\r\nServer: Webrill for Quorels\r\nContent-Length: " + std::to_string(response.Body.size()) +
        "\r\nAccept-Ranges: none\r\nCache-Control: no-cache\r\nConnection: close\r\nContent-Type: " +
        contentType + "\r\n\r\n";
    block += response.Body;
    Send(plugin, session, dataSourceId, block);
    // The close request is made only when the host gave a SendString callback, and it is made
    // after the whole block has been sent.
    if (TfSendString send = plugin.SendString)
        send(plugin.HostContext, dataSourceId, session.ClientId, "<<CLOSE>>");
}

void SendInterim(TaPlugin& plugin, const TWebrillClient& session, uint32_t dataSourceId,
                 std::string_view bytes) {
    Send(plugin, session, dataSourceId, bytes);
}

// A dot only counts when no "\", ":" or "/" follows it. For example, "v1.2/file" has no extension
// and gives "application/binary". Matching is case-insensitive because ext is lower-cased.
std::string MimeTypeByExtension(std::string_view fileName) {
    const size_t dot = fileName.rfind('.');
    std::string ext;
    if (dot != std::string_view::npos && fileName.find_first_of("\\:/", dot) == std::string_view::npos)
        ext = abi::AsciiLowerCase(fileName.substr(dot));
    // A name ending in "." leaves ext as "." alone, which matches no entry.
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

// A tab becomes "&nbsp;", and a line break keeps "\n" and adds "<BR>". Only the second and later
// spaces of a run become "&nbsp;", so "a   b" gives "a &nbsp;&nbsp;b". Bytes 128 to 159 are copied
// unchanged.
std::string HtmlEscape(std::string_view text) {
    std::string escaped;
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        switch (c) {
            case '\t':
                escaped += "&nbsp;";
                break;
            case '\n':
                escaped += "\n<BR>";
                break;
            case ' ':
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
                if (c >= 160) {
                    // Bytes 160 to 255 index the entity table from 0, so the byte 160 takes its
                    // first entry.
                    escaped += std::string("&") + kLatin1Entities[c - 160] + ";";
                } else {
                    escaped += static_cast<char>(c);
                }
        }
    }
    return escaped;
}

}  // namespace webrill::engine
