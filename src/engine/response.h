#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace webrill::engine {

class TaPlugin;
class TWebrillClient;

// The file names tried, in order, for a target that names a folder.
inline constexpr std::string_view kDefaultDocuments[] = {"index.htm", "index.html", "default.htm",
                                                         "default.html", "index.txt"};

// Answers the session's request as configured (a 403 or 404 page, a text, a file, a file from the
// root folder, or nothing) through the host's fSendData, then asks the host to close the
// connection with "<<CLOSE>>" through fSendString.
void SendResponse(TaPlugin& plugin, const TWebrillClient& session, uint32_t dataSourceId);
// Sends bytes that are not the response (an interim "100 Continue") through fSendData.
void SendInterim(TaPlugin& plugin, const TWebrillClient& session, uint32_t dataSourceId,
                 std::string_view bytes);

std::string MimeTypeByExtension(std::string_view fileName);
std::string HtmlEscape(std::string_view text);

// The file below the root folder that a request target names ("/" for the folder itself ends in
// "/"), or nothing when the target leaves the root or holds a NUL byte.
struct FolderTarget {
    bool Refused = false;
    std::string Path;  // relative to the root, "/"-separated; ends in "/" for a folder
};
FolderTarget FolderTargetOf(std::string_view requestUri);

}  // namespace webrill::engine
