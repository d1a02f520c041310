#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace webrill::engine {

// Decodes a "Transfer-Encoding: chunked" body as its bytes arrive: size line (hexadecimal, with
// optional extensions after ";"), data, CR LF, ..., a zero-size chunk, trailer lines, an empty line.
class ChunkedBody {
  public:
    enum class State { Reading, Complete, Failed };

    explicit ChunkedBody(size_t maxBodyBytes) : maxBodyBytes_(maxBodyBytes) {}

    // Consumes what it can of input and returns how many bytes it took; what is left over (a size
    // line or trailer not yet complete) must be offered again with the bytes that follow it.
    size_t Consume(std::string_view input);
    State Progress() const { return state_; }
    const std::string& Body() const { return body_; }
    std::string TakeBody() { return std::move(body_); }

  private:
    enum class Step { SizeLine, Data, DataEnd, Trailer };
    // A whole line (without its CR LF) at the start of input; false when its end has not arrived.
    static bool WholeLine(std::string_view input, std::string_view& line, size_t& taken);
    bool ReadSizeLine(std::string_view line);

    const size_t maxBodyBytes_;
    State state_ = State::Reading;
    Step step_ = Step::SizeLine;
    uint64_t chunkLeft_ = 0;
    std::string body_;
};

}  // namespace webrill::engine
