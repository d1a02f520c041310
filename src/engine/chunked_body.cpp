#include "engine/chunked_body.h"

#include <algorithm>

#include "abi/integer_text.h"
#include "abi/text_trim.h"

namespace webrill::engine {

namespace {

constexpr size_t kMaxLineBytes = 4096;  // a size or trailer line longer than this is not HTTP

}  // namespace

bool ChunkedBody::WholeLine(std::string_view input, std::string_view& line, size_t& taken) {
    const size_t end = input.find("\r\n");
    if (end == std::string_view::npos) return false;
    line = input.substr(0, end);
    taken = end + 2;
    return true;
}

bool ChunkedBody::ReadSizeLine(std::string_view line) {
    line = abi::TrimControls(line.substr(0, line.find(';')));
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

size_t ChunkedBody::Consume(std::string_view input) {
    size_t used = 0;
    while (state_ == State::Reading && used < input.size()) {
        const std::string_view rest = input.substr(used);
        if (step_ == Step::Data) {
            const size_t take = static_cast<size_t>(std::min<uint64_t>(chunkLeft_, rest.size()));
            if (body_.size() + take > maxBodyBytes_) {
                state_ = State::Failed;
                break;
            }
            body_.append(rest.substr(0, take));
            used += take;
            chunkLeft_ -= take;
            if (chunkLeft_ == 0) step_ = Step::DataEnd;
            continue;
        }
        std::string_view line;
        size_t taken = 0;
        if (!WholeLine(rest, line, taken)) {
            if (rest.size() > kMaxLineBytes) state_ = State::Failed;
            break;
        }
        used += taken;
        switch (step_) {
            case Step::SizeLine:
                if (!ReadSizeLine(line)) {
                    state_ = State::Failed;
                } else {
                    step_ = chunkLeft_ == 0 ? Step::Trailer : Step::Data;
                }
                break;
            case Step::DataEnd:
                if (!line.empty()) state_ = State::Failed;  // the data was longer than its size
                step_ = Step::SizeLine;
                break;
            case Step::Trailer:
                if (line.empty()) state_ = State::Complete;  // trailer fields are read past
                break;
            case Step::Data:
                break;
        }
    }
    return used;
}

}  // namespace webrill::engine
