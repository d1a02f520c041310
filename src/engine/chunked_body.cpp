/*
 * Decodes a chunked body in place, resuming where the last call stopped. Decode alternates between
 * moving chunk data down over the framing and cutting out CR LF-ended lines. TakeLine reads each
 * line according to the current step. readAt_ marks the next raw byte and decodedEnd_ the end of
 * the decoded body, so decodedEnd_ never passes readAt_, and an unfinished line waits for more
 * bytes.
 */
#include "engine/chunked_body.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "abi/integer_text.h"
#include "abi/text_trim.h"

namespace webrill::engine {

namespace {

constexpr size_t kMaxChunkLineBytes = 4096;  // a size or trailer line longer than this is not HTTP

}  // namespace

bool ChunkedBody::ReadSizeLine(std::string_view line) {
    line = abi::TrimControls(line.substr(0, line.find(';')));
    // Extensions after ";" are cut and controls are trimmed, so "1A;x=y" gives 26; at most 15
    // digits keeps the value below 2^60.
    if (line.empty() || line.size() > 15) return false;  // 15 hex digits stay far below overflow
    uint64_t size = 0;
    for (char c : line) {
        const int digit = abi::HexDigitValue(c);
        if (digit < 0) return false;
        size = size * 16 + static_cast<uint64_t>(digit);
    }
    chunkLeft_ = size;
    return true;
}

void ChunkedBody::TakeLine(std::string_view line) {
    switch (step_) {
        case Step::SizeLine:
            if (!ReadSizeLine(line)) {
                state_ = State::Failed;
            } else {
                // A zero-size chunk ends the data, and trailer lines follow.
                step_ = chunkLeft_ == 0 ? Step::Trailer : Step::Data;
            }
            break;
        case Step::DataEnd:
            if (!line.empty()) state_ = State::Failed;  // the data was longer than its size
            step_ = Step::SizeLine;
            break;
        case Step::Trailer:
            // Trailer fields are skipped until the empty line that ends the body.
            if (line.empty()) state_ = State::Complete;  // trailer fields are read past
            break;
        case Step::Data:
            break;
    }
}

ChunkedBody::State ChunkedBody::Decode(std::string& buffer) {
    while (state_ == State::Reading && readAt_ < buffer.size()) {
        const size_t available = buffer.size() - readAt_;
        if (step_ == Step::Data) {
            // Takes only what the chunk still needs: with chunkLeft_ 10 and 4 bytes available, 4
            // move and 6 wait for the next call.
            const auto take = static_cast<size_t>(std::min<uint64_t>(chunkLeft_, available));
            if (decodedEnd_ != readAt_)
                std::memmove(buffer.data() + decodedEnd_, buffer.data() + readAt_, take);
            decodedEnd_ += take;
            readAt_ += take;
            chunkLeft_ -= take;
            if (chunkLeft_ == 0) step_ = Step::DataEnd;
            continue;
        }
        const size_t end = std::string_view(buffer).find("\r\n", readAt_);
        if (end == std::string_view::npos) {
            // With no CR LF yet the line waits, but more than 4096 unterminated bytes fail the
            // body.
            if (available > kMaxChunkLineBytes) state_ = State::Failed;
            break;
        }
        const std::string_view line(buffer.data() + readAt_, end - readAt_);
        readAt_ = end + 2;
        TakeLine(line);
    }
    return state_;
}

}  // namespace webrill::engine
