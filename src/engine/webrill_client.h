#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "abi/params_list.h"
#include "engine/chunked_body.h"
#include "engine/custom_parser_client.h"

namespace webrill::engine {

class TaPlugin;
class TSerialPortDM;

// Name/value lines: the name is the text before the first separator (none: an empty name).
std::string_view LineName(std::string_view line, char separator);
std::string_view LineValue(std::string_view line, char separator);

// One HTTP request in progress from one client.
class TWebrillClient : public TCustomParserClient {
  public:
    TWebrillClient(TaPlugin& owner, const TPluginCallRec& rec);

    std::vector<std::string> HeaderLines;  // the request line first; separator ':'
    std::string Method;                    // upper-cased
    std::string RequestUri;                // percent-decoded
    std::string Protocol;
    bool HeaderComplete = false;
    bool HeaderParsed = false;
    bool MethodValid = false;
    int32_t ContentLength = 0;
    bool ContinueSent = false;  // "100 Continue" went out

    void AddData(const void* bytes, int32_t length) override;
    // Whether CR LF CR LF has arrived. Each call scans only what arrived since the last one.
    bool IsHeaderComplete();
    // Moves the header block into HeaderLines and reads the request line and Content-Length;
    // forced, it takes all bytes as the header when there is no header end. Raises EDecodeError
    // for a malformed escape in the request target.
    bool ParseHeader(bool force);
    // Whether the whole body has arrived: Content-Length bytes, or the last chunk of a chunked body.
    bool BodyComplete();
    // What the size limit counts: the bytes in the buffer and the body de-chunked from it.
    int32_t ReceivedBytes() const;
    // The body bytes received so far (de-chunked); the buffer is emptied.
    std::string TakeBody();
    // The first header line of that name (without regard to case), its value trimmed.
    std::optional<std::string> HeaderValue(std::string_view name) const;
    bool ExpectsContinue() const;
    // Gives back what only an open request needs: the buffer's storage and the header lines.
    void ReleaseWork();
    // Fills RequestText and the row; see the request engine's notes in the .cpp.
    void BuildRow(TSerialPortDM& component, abi::ParamsList row);

  private:
    std::string Peek(int32_t from, int32_t count);
    void AddFieldVariables(const std::vector<std::string>& lines, char separator, bool decode, size_t first,
                           abi::ParamsList row);

    TaPlugin& plugin_;
    int32_t scannedBytes_ = 0;  // unread bytes already searched for the header end
    int32_t addedBytes_ = 0;    // bytes added since that search
    std::optional<ChunkedBody> chunked_;
};

}  // namespace webrill::engine
