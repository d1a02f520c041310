#include "engine/chunked_body.h"

#include <gtest/gtest.h>

namespace webrill::engine {
namespace {

using State = ChunkedBody::State;

// Feeds the input one piece at a time, offering again what was not taken, as the session does.
ChunkedBody Decode(const std::string& input, size_t pieceBytes, size_t maxBody = 1000) {
    ChunkedBody body(maxBody);
    std::string pending;
    for (size_t at = 0; at < input.size() && body.Progress() == State::Reading; at += pieceBytes) {
        pending += input.substr(at, pieceBytes);
        pending.erase(0, body.Consume(pending));
    }
    return body;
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
            const ChunkedBody body = Decode(c.input, piece);
            EXPECT_EQ(body.Progress(), c.state) << c.input << " in pieces of " << piece;
            EXPECT_EQ(body.Body(), c.body) << c.input << " in pieces of " << piece;
        }
    }
}

TEST(ChunkedBodyTest, ABodyLargerThanTheLimitFails) {
    EXPECT_EQ(Decode("5\r\n12345\r\n0\r\n\r\n", 64, 5).Progress(), State::Complete);
    EXPECT_EQ(Decode("5\r\n12345\r\n1\r\n6\r\n0\r\n\r\n", 64, 5).Progress(), State::Failed);
    EXPECT_EQ(Decode(std::string(5000, '1'), 64).Progress(), State::Failed);  // a size line never ends
}

}  // namespace
}  // namespace webrill::engine
