#pragma once

#include <string>
#include <string_view>

#include "engine/rule_set.h"

namespace webrill::engine {

// The files a response reads, behind an interface so that the builder does no I/O of its own.
class IResponseFiles {
  public:
    enum class Beneath { Read, NotFound, Refused };
    virtual ~IResponseFiles() = default;
    virtual bool FileExists(const std::string& path) = 0;
    virtual bool DirectoryExists(const std::string& path) = 0;
    // Reads what it can of the file into contents; false when it could not be read to its end.
    virtual bool ReadWholeFile(const std::string& path, std::string& contents) = 0;
    // A file below root by a "/"-separated relative path, never one outside the folder.
    virtual Beneath ReadFileBeneath(const std::string& root, std::string_view relativePath,
                                    std::string& contents) = 0;
};

// The answer to a request: the HTTP/1.1 message and whether the host is asked to close the
// connection after it. Nothing is sent, and no close asked for, with response type 0 (or a code
// beyond the list).
struct Response {
    bool Send = false;
    std::string Bytes;
    // Working storage, kept between responses.
    std::string Body;
    std::string Page;
};

// The configured response to a request for requestUri (the decoded target): a 403 or 404 page, the
// text, the file, or a file below the root folder; then "Connection: close".
void BuildResponse(std::string_view requestUri, const ResponseSettings& settings, IResponseFiles& files,
                   Response& response);

// The file names tried, in order, for a target that names a folder.
inline constexpr std::string_view kDefaultDocuments[] = {"index.htm", "index.html", "default.htm",
                                                         "default.html", "index.txt"};

std::string MimeTypeByExtension(std::string_view fileName);
std::string HtmlEscape(std::string_view text);
void AppendHtmlEscaped(std::string_view text, std::string& escaped);

// The file below the root folder that a request target names ("/" for the folder itself ends in
// "/"), or nothing when the target leaves the root or holds a NUL byte.
struct FolderTarget {
    bool Refused = false;
    std::string Path;  // relative to the root, "/"-separated; ends in "/" for a folder
};
FolderTarget FolderTargetOf(std::string_view requestUri);

}  // namespace webrill::engine
