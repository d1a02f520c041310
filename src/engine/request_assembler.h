#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/chunked_body.h"
#include "engine/http_request.h"

namespace webrill::engine {

// What the bytes of a request in progress amount to. Every verdict but NeedMore is final.
enum class Verdict : uint8_t { NeedMore, Complete, Rejected, TooLarge, TimedOut };
enum class RejectReason : uint8_t { None, InvalidMethod, BadChunk };

// With "Max request size" 0 (no limit) no request may still hold more than this.
inline constexpr uint32_t kUnlimitedRequestBytes = 16 * 1024 * 1024;

struct RequestLimits {
    uint32_t MaxRequestBytes = 65535;  // 0: kUnlimitedRequestBytes
    uint32_t RequestTimeoutMs = 300;
};

// Collects the blocks of one request and decides when it is complete: at its header end (an
// empty line after CR LF or a bare LF; empty lines before the request line are skipped) plus
// Content-Length bytes, or at the last chunk of a chunked body, which is de-chunked in place. It
// does no I/O and reads no clock: the time of each block comes with it.
//
// The size limit is tested before a block is added, so one block can carry the request past it:
// while the header is incomplete it counts every byte so far, after that the body bytes.
class RequestAssembler {
  public:
    // One block, arrived at nowMs. A first block that holds the whole request is read where it
    // lies: the request's views then point into block, which must outlive their use.
    Verdict Feed(std::string_view block, uint32_t nowMs, const RequestLimits& limits);
    // TimedOut when the request is incomplete and no block came for longer than its time-out.
    Verdict Expire(uint32_t nowMs, const RequestLimits& limits);
    // After a time-out: what arrived, read as far as it goes (all of it as the header block when
    // the header end never came).
    void ReadWhatArrived();

    Verdict State() const { return verdict_; }
    RejectReason Reason() const { return reason_; }
    // The request, after Complete or ReadWhatArrived; the request line's method once the header was
    // read (for the message of a rejected method).
    const ParsedRequest& Request() const { return request_; }
    // True once, when the client announced its body with "Expect: 100-continue", the method is
    // valid and the body has not arrived yet.
    bool TakeContinue();
    uint32_t LastActivityMs() const { return lastActivityMs_; }
    // Heap bytes this request holds.
    size_t HeldBytes() const { return buffer_.capacity(); }

    // Back to a fresh request; the storage stays for the next.
    void Reset();
    // Gives the storage back (a finished request keeps nothing).
    void ReleaseStorage();

  private:
    enum class Stage : uint8_t { Header, Body, Chunked, Done };

    std::string_view Data() const { return external_ ? externalBlock_ : std::string_view(buffer_); }
    void TakeOver();
    size_t CountedBytes() const;
    Verdict Advance();
    bool FindHeaderEnd();
    void ReadHeader();
    void ReadBody(std::string_view body);
    Verdict Finish(Verdict verdict);

    std::string buffer_;
    std::string_view externalBlock_;
    bool external_ = false;
    Stage stage_ = Stage::Header;
    Verdict verdict_ = Verdict::NeedMore;
    RejectReason reason_ = RejectReason::None;
    size_t headerStart_ = 0;  // after any empty lines before the request line
    size_t scanFrom_ = 0;     // where the search for the header end goes on
    size_t headerEnd_ = 0;    // end of the header block (its last line without its line end)
    size_t bodyStart_ = 0;
    int32_t contentLength_ = 0;
    const char* parsedFrom_ = nullptr;  // the bytes the request's views point into
    std::optional<ChunkedBody> chunked_;
    bool continueDue_ = false;
    uint32_t lastActivityMs_ = 0;
    ParsedRequest request_;
};

}  // namespace webrill::engine
