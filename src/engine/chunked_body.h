#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace webrill::engine {

// Decodes a "Transfer-Encoding: chunked" body in place as its bytes arrive: size line
// (hexadecimal, with optional extensions after ";"), data, CR LF, ..., a zero-size chunk, trailer
// lines, an empty line. The chunks' data is moved down so that the decoded body lies in one piece
// from the offset where the body began; bytes after the final empty line are left alone.
class ChunkedBody {
  public:
    enum class State { Reading, Complete, Failed };

    explicit ChunkedBody(size_t bodyStart) : decodedEnd_(bodyStart), readAt_(bodyStart) {}

    // Decodes what arrived since the last call: the bytes of buffer from where it stopped to the
    // end. Bytes before that point must not have changed, except by this decoder.
    State Decode(std::string& buffer);
    State Progress() const { return state_; }
    // The end of the decoded body in buffer.
    size_t DecodedEnd() const { return decodedEnd_; }

  private:
    enum class Step { SizeLine, Data, DataEnd, Trailer };
    bool ReadSizeLine(std::string_view line);
    void TakeLine(std::string_view line);

    State state_ = State::Reading;
    Step step_ = Step::SizeLine;
    uint64_t chunkLeft_ = 0;
    size_t decodedEnd_;
    size_t readAt_;
};

}  // namespace webrill::engine
