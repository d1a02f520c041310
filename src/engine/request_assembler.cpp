/*
 * Gathers one HTTP request from successive blocks and decides when it is complete. Feed adds a
 * block and calls Advance, which moves through the stages Header, then Body or Chunked, then Done:
 * FindHeaderEnd locates the empty line, ReadHeader parses the block and its framing fields, and
 * the body is either everything from bodyStart_ once Content-Length bytes are there, or the
 * de-chunked bytes. A first block is read where it lies and copied into buffer_ only when more is
 * needed, so parsedFrom_ records which bytes the views were parsed from and ReadBody parses again
 * when they moved. Finish fixes the verdict; Feed afterwards only returns it.
 */
#include "engine/request_assembler.h"

#include <cstring>

#include "abi/cp1252.h"
#include "abi/integer_text.h"

namespace webrill::engine {

namespace {

// The coding that frames the body is the last one listed.
bool IsChunked(std::string_view codings) {
    // "gzip, chunked" leaves "chunked" after trimming and is chunked; "chunked, gzip" leaves
    // "gzip" and is not; a value without a comma is tested whole.
    const size_t comma = codings.rfind(',');
    std::string_view last = comma == std::string_view::npos ? codings : codings.substr(comma + 1);
    while (!last.empty() && static_cast<unsigned char>(last.front()) <= 32)
        last.remove_prefix(1);
    while (!last.empty() && static_cast<unsigned char>(last.back()) <= 32)
        last.remove_suffix(1);
    return abi::AsciiLowerCase(last) == "chunked";
}

}  // namespace

// clear keeps buffer_'s capacity, which HeldBytes still reports.
void RequestAssembler::Reset() {
    buffer_.clear();
    externalBlock_ = {};
    external_ = false;
    stage_ = Stage::Header;
    verdict_ = Verdict::NeedMore;
    reason_ = RejectReason::None;
    headerStart_ = scanFrom_ = headerEnd_ = bodyStart_ = 0;
    contentLength_ = 0;
    parsedFrom_ = nullptr;
    chunked_.reset();
    continueDue_ = false;
    lastActivityMs_ = 0;
    request_.Clear();
}

void RequestAssembler::ReleaseStorage() {
    // Swapping with an empty string frees the capacity that clear would keep; request_ is replaced
    // so its storage goes too.
    std::string().swap(buffer_);
    externalBlock_ = {};
    external_ = false;
    request_ = ParsedRequest();
    parsedFrom_ = nullptr;
}

// The bytes read in place so far become the assembler's own: more is to come.
void RequestAssembler::TakeOver() {
    // Offsets stay valid after the copy, since they count from the start of the data either way;
    // views into the old block then no longer match parsedFrom_.
    if (!external_) return;
    buffer_.assign(externalBlock_);
    external_ = false;
    externalBlock_ = {};
}

// 500 header bytes held and no header end count 500; after the header, with bodyStart_ 300 and 800
// bytes held, 500 count.
size_t RequestAssembler::CountedBytes() const {
    const size_t size = Data().size();
    return stage_ == Stage::Header ? size : size - bodyStart_;
}

Verdict RequestAssembler::Feed(std::string_view block, uint32_t nowMs, const RequestLimits& limits) {
    // Once final, later blocks are ignored and the same verdict returned.
    if (verdict_ != Verdict::NeedMore) return verdict_;
    lastActivityMs_ = nowMs;
    const uint32_t limit = limits.MaxRequestBytes == 0 ? kUnlimitedRequestBytes : limits.MaxRequestBytes;
    // Only the bytes held before this block are tested: with a limit of 100 and 90 header bytes
    // held, a 50-byte block is still taken.
    if (CountedBytes() >= limit) return Finish(Verdict::TooLarge);
    // An empty block only refreshes lastActivityMs_.
    if (block.empty()) return verdict_;
    if (buffer_.empty() && !external_) {
        externalBlock_ = block;
        external_ = true;
    } else {
        TakeOver();
        buffer_.append(block);
    }
    const Verdict verdict = Advance();
    // A request still incomplete must not keep pointing into the caller's block, so only a request
    // completed by its first block is read in place.
    if (verdict == Verdict::NeedMore) TakeOver();
    return verdict;
}

// lastActivityMs_ 4294967000 and nowMs 200 give 296 + 200 = 496, past a 300 ms time-out. stage_ is
// left as it is, so ReadWhatArrived still knows how far the request got.
Verdict RequestAssembler::Expire(uint32_t nowMs, const RequestLimits& limits) {
    // Unsigned arithmetic: the wrap of the millisecond tick does no harm.
    if (verdict_ == Verdict::NeedMore && nowMs - lastActivityMs_ > limits.RequestTimeoutMs)
        verdict_ = Verdict::TimedOut;
    return verdict_;
}

Verdict RequestAssembler::Finish(Verdict verdict) {
    verdict_ = verdict;
    stage_ = Stage::Done;
    continueDue_ = false;
    return verdict;
}

bool RequestAssembler::FindHeaderEnd() {
    const std::string_view data = Data();
    // Empty lines before the request line are skipped.
    while (headerStart_ < data.size()) {
        if (data[headerStart_] == '\n') {
            ++headerStart_;
        } else if (data[headerStart_] == '\r' && headerStart_ + 1 < data.size() &&
                   data[headerStart_ + 1] == '\n') {
            headerStart_ += 2;
        } else {
            break;
        }
    }
    // Resumes where the last search stopped, never before the request line.
    size_t at = scanFrom_ > headerStart_ ? scanFrom_ : headerStart_;
    while (at < data.size()) {
        const void* found = std::memchr(data.data() + at, '\n', data.size() - at);
        if (found == nullptr) break;
        const size_t lf = static_cast<size_t>(static_cast<const char*>(found) - data.data());
        size_t end = 0;  // length of the empty line that ends the header, after this LF
        // "GET / HTTP/1.1\r\n\r\n": the first LF is at 15, followed by CR LF, so end is 2,
        // headerEnd_ is 14, the CR before that LF, and bodyStart_ is 18.
        if (lf + 1 < data.size() && data[lf + 1] == '\n') end = 1;
        if (lf + 2 < data.size() && data[lf + 1] == '\r' && data[lf + 2] == '\n') end = 2;
        if (end != 0) {
            headerEnd_ = (lf > headerStart_ && data[lf - 1] == '\r') ? lf - 1 : lf;
            bodyStart_ = lf + 1 + end;
            return true;
        }
        at = lf + 1;
    }
    // An LF, or LF CR, at the very end may still begin the empty line.
    scanFrom_ = data.size() >= 2 ? data.size() - 2 : 0;
    return false;
}

void RequestAssembler::ReadHeader() {
    const std::string_view data = Data();
    ParseHeaderBlock(data.substr(headerStart_, headerEnd_ - headerStart_), request_);
    parsedFrom_ = data.data();
    const FramingFields fields = ReadFramingFields(request_);
    // A missing or unreadable Content-Length counts as 0, and the body is then complete at once.
    if (fields.ContentLength) contentLength_ = abi::ReadPlatformInt32(*fields.ContentLength).value_or(0);
    // A chunked framing wins: Content-Length is then not used.
    if (fields.TransferEncoding && IsChunked(*fields.TransferEncoding)) {
        chunked_.emplace(bodyStart_);
        stage_ = Stage::Chunked;
    } else {
        stage_ = Stage::Body;
    }
    continueDue_ =
        request_.MethodValid && fields.Expect && abi::AsciiLowerCase(*fields.Expect) == "100-continue";
}

void RequestAssembler::ReadBody(std::string_view body) {
    // The views of the header go with the bytes, which may have moved since it was read.
    const std::string_view data = Data();
    // Offsets survive a move, so parsing the same range again gives the same lines in the new
    // bytes.
    if (parsedFrom_ != data.data()) {
        ParseHeaderBlock(data.substr(headerStart_, headerEnd_ - headerStart_), request_);
        parsedFrom_ = data.data();
    }
    request_.Body = body;
}

Verdict RequestAssembler::Advance() {
    if (stage_ == Stage::Header) {
        if (!FindHeaderEnd()) return verdict_;
        ReadHeader();
        // A bad method is rejected as soon as the header ends, before any body is waited for.
        if (!request_.MethodValid) {
            reason_ = RejectReason::InvalidMethod;
            return Finish(Verdict::Rejected);
        }
    }
    if (stage_ == Stage::Body) {
        const std::string_view data = Data();
        // Bytes after the declared body, in the completing block, belong to the body.
        if (static_cast<int64_t>(data.size() - bodyStart_) < contentLength_) return verdict_;
        ReadBody(data.substr(bodyStart_));
        return Finish(Verdict::Complete);
    }
    TakeOver();  // the chunks are decoded in place
    // Because of TakeOver, a chunked body is always decoded in buffer_, even when one block holds
    // all of it.
    switch (chunked_->Decode(buffer_)) {
        case ChunkedBody::State::Reading:
            return verdict_;
        case ChunkedBody::State::Failed:
            reason_ = RejectReason::BadChunk;
            return Finish(Verdict::Rejected);
        case ChunkedBody::State::Complete:
            break;
    }
    ReadBody(std::string_view(buffer_).substr(bodyStart_, chunked_->DecodedEnd() - bodyStart_));
    return Finish(Verdict::Complete);
}

void RequestAssembler::ReadWhatArrived() {
    const std::string_view data = Data();
    switch (stage_) {
        case Stage::Header:
            // Without a header end, everything after the skipped empty lines is parsed as the
            // header; a null parsedFrom_ matches no bytes.
            ParseHeaderBlock(data.substr(headerStart_), request_);
            parsedFrom_ = nullptr;
            request_.Body = {};
            break;
        case Stage::Body:
            // The body is what came, which may be shorter than Content-Length.
            ReadBody(data.substr(bodyStart_));
            break;
        case Stage::Chunked:
            // Only the bytes up to DecodedEnd as it stands.
            ReadBody(data.substr(bodyStart_, chunked_->DecodedEnd() - bodyStart_));
            break;
        case Stage::Done:
            break;
    }
}

// Clearing the flag lets the interim reply go out at most once per request; a final verdict
// suppresses it.
bool RequestAssembler::TakeContinue() {
    if (!continueDue_ || verdict_ != Verdict::NeedMore) return false;
    continueDue_ = false;
    return true;
}

}  // namespace webrill::engine
