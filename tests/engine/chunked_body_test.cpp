#include "engine/chunked_body.h"

#include <gtest/gtest.h>

namespace webrill::engine {
namespace {

using State = ChunkedBody::State;

struct Decoded {
    State Progress;
    std::string Body;
};

// Feeds the input one piece at a time after a header of its own, decoding in place as the
// assembler does; the body is what lies between the header and the decoded end.
Decoded Decode(const std::string& input, size_t pieceBytes) {
    const std::string header = "header";
    std::string buffer = header;
    ChunkedBody body(header.size());
    for (size_t at = 0; at < input.size() && body.Progress() == State::Reading; at += pieceBytes) {
        buffer += input.substr(at, pieceBytes);
        body.Decode(buffer);
    }
    EXPECT_EQ(buffer.substr(0, header.size()), header);  // what came before the body is untouched
    return {body.Progress(), buffer.substr(header.size(), body.DecodedEnd() - header.size())};
}

TEST(ChunkedBodyTest, DecodesInAnyPieces) {
    const struct {
        const char* input;
        State state;
        const char* body;
    } cases[] = {
        {"3\r\nabc\r\n0\r\n\r\n", State::Complete, "abc"},
        {"3;name=value\r\nabc\r\nA\r\n0123456789\r\n0\r\n\r\n", State::Complete, "abc0123456789"},
        {"1\r\nx\r\n0;last\r\nTrailer: 1\r\nOther: 2\r\n\r\n", State::Complete, "x"},
        {"0\r\n\r\n", State::Complete, ""},
        {"3\r\nab", State::Reading, "ab"},
        {"3\r\nabc\r\n0\r\n", State::Reading, "abc"},  // the final empty line is missing
        {"3\r\nabcd\r\n", State::Failed, "abc"},       // longer than its size
        {"g\r\n", State::Failed, ""},
        {"\r\n", State::Failed, ""},
        {"FFFFFFFFFFFFFFFFFF\r\n", State::Failed, ""},
    };
    for (const auto& c : cases) {
        for (size_t piece = 1; piece <= 8; ++piece) {
            const Decoded body = Decode(c.input, piece);
            EXPECT_EQ(body.Progress, c.state) << c.input << " in pieces of " << piece;
            EXPECT_EQ(body.Body, c.body) << c.input << " in pieces of " << piece;
        }
    }
}

TEST(ChunkedBodyTest, ASizeLineThatNeverEndsFails) {
    EXPECT_EQ(Decode(std::string(5000, '1'), 64).Progress, State::Failed);
    EXPECT_EQ(Decode("5\r\n12345\r\n0\r\nX: " + std::string(5000, 't'), 64).Progress, State::Failed);
}

TEST(ChunkedBodyTest, BytesAfterTheLastChunkAreLeftAlone) {
    const Decoded body = Decode("3\r\nabc\r\n0\r\n\r\nGET / HTTP/1.1\r\n", 100);
    EXPECT_EQ(body.Progress, State::Complete);
    EXPECT_EQ(body.Body, "abc");
}

}  // namespace
}  // namespace webrill::engine
