/*
 * Checks the request assembler on its own by feeding each shared case whole, cut in two at every
 * point (every 331st for long requests) and one byte at a time, and requiring the same verdict and
 * request text each way. FeedBlocks drives one assembler over a list of blocks on a rising
 * millisecond clock. It keeps every block alive in its own heap copy until the text is built,
 * because a request read in place points into those blocks. The other tests call the assembler
 * directly to pin down final verdicts, the size cap, the time-out edge, reading a timed-out
 * request, the interim-answer flag and storage release.
 */
#include "engine/request_assembler.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/request_cases.h"

namespace webrill::engine {
namespace {

// The first value is the size limit in bytes and the second the time-out in milliseconds, as the
// size and time-out tests below use them; 65535 bytes leaves room for the 20 KB cookie case.
const RequestLimits kLimits{65535, 300};

// A feed's outcome compared as one value, so a split feed must match the whole feed in verdict and
// text together.
struct Fed {
    Verdict Result;
    std::string Text;  // the request text of a complete request
    bool operator==(const Fed&) const = default;
};

// Lets gtest print a mismatch as the verdict's number followed by the quoted text.
void PrintTo(const Fed& fed, std::ostream* out) {
    *out << static_cast<int>(fed.Result) << " " << ::testing::PrintToString(fed.Text);
}

// Feeds the blocks, each in a heap block of exactly its size so that a read past it faults under
// the address sanitizer, at one millisecond apart.
Fed FeedBlocks(const std::vector<std::string_view>& blocks, const RequestLimits& limits = kLimits) {
    RequestAssembler assembler;
    // Stays NeedMore for an empty block list; only the last block's verdict is kept.
    Verdict verdict = Verdict::NeedMore;
    // Starts at 1 and rises by one per block, so no two blocks share a tick and no feed of fewer
    // than 300 blocks reaches the time-out.
    uint32_t now = 1;
    std::vector<std::unique_ptr<char[]>> copies;  // the views of a request read in place point here
    for (std::string_view block : blocks) {
        // The array has exactly the block's size with no spare byte, so the sanitizer flags any
        // read past its end.
        copies.emplace_back(new char[block.size()]);
        std::copy(block.begin(), block.end(), copies.back().get());
        verdict = assembler.Feed(std::string_view(copies.back().get(), block.size()), now++, limits);
    }
    std::string text;
    // Built while copies is still alive; after return the views into those blocks would dangle, so
    // only the text leaves.
    if (verdict == Verdict::Complete) AppendRequestText(assembler.Request(), text);
    return {verdict, text};
}

TEST(RequestAssemblerTest, EveryCaseGivesItsVerdictAndTextAtEverySplitPoint) {
    for (const auto& c : testing::RequestCases()) {
        const std::string& request = c.Request;
        // The whole feed must match the case's expected verdict and text first; every split is
        // then compared with it.
        const Fed whole = FeedBlocks({request});
        EXPECT_EQ(whole, (Fed{c.Verdict, c.RequestText})) << c.Name;
        // Every cut of a small request; of a large one, a cut every few hundred bytes.
        const size_t step = request.size() < 2000 ? 1 : 331;
        // With a split bound the cuts stop there because a later cut starts a new request;
        // otherwise the last cut leaves one byte for the second block. For the bound of 41, the
        // header is 39 bytes and the declared body 3, so a cut at 42 would put all of the body in
        // the first block.
        const size_t lastCut = c.SplitsUpTo != 0 ? c.SplitsUpTo : request.size() - 1;
        // Starts at 1 so neither block is empty; a 20000-byte cookie request is cut at 1, 332, 663
        // and so on.
        for (size_t cut = 1; cut <= lastCut; cut += step) {
            const std::string_view bytes = request;
            EXPECT_EQ(FeedBlocks({bytes.substr(0, cut), bytes.substr(cut)}), whole)
                << c.Name << ", cut at " << cut;
        }
        // Byte-by-byte feeding would end such a request right after its declared body, so cases
        // with a split bound skip it.
        if (c.SplitsUpTo != 0) continue;
        std::vector<std::string_view> bytes;
        for (size_t i = 0; i < request.size(); ++i)
            bytes.push_back(std::string_view(request).substr(i, 1));
        EXPECT_EQ(FeedBlocks(bytes), whole) << c.Name << ", one byte at a time";
    }
}

TEST(RequestAssemblerTest, AVerdictOtherThanNeedMoreIsFinal) {
    RequestAssembler assembler;
    // PUT is refused, yet the method read before the refusal stays readable through Request.
    EXPECT_EQ(assembler.Feed("PUT / HTTP/1.1\r\n\r\n", 0, kLimits), Verdict::Rejected);
    EXPECT_EQ(assembler.Reason(), RejectReason::InvalidMethod);
    EXPECT_EQ(assembler.Request().Method, "PUT");
    EXPECT_EQ(assembler.Feed("GET / HTTP/1.1\r\n\r\n", 1, kLimits), Verdict::Rejected);  // no new request
    // Far past the 300 ms time-out, the verdict stays Rejected and does not turn into TimedOut.
    EXPECT_EQ(assembler.Expire(100000, kLimits), Verdict::Rejected);

    RequestAssembler chunked;
    // The chunk announces 3 bytes but 4 arrive before its CRLF, which gives BadChunk.
    EXPECT_EQ(chunked.Feed("POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabcd\r\n", 0, kLimits),
              Verdict::Rejected);
    EXPECT_EQ(chunked.Reason(), RejectReason::BadChunk);
}

TEST(RequestAssemblerTest, TheSizeLimitIsTestedBeforeEachBlock) {
    const RequestLimits limits{100, 300};
    // The limit is checked against what is already held before a block is taken, never inside a
    // block. With 150 header bytes held the next block is refused, with 99 it is let in, and a
    // single block with a 150-byte body still completes. In the body, 99 counted bytes let one
    // more block in and 100 refuse it.
    const struct {
        const char* name;
        std::vector<std::string> blocks;
        Verdict verdict;
    } cases[] = {
        // One block may carry the request past the limit.
        {"whole",
         {"POST / HTTP/1.1\r\nContent-Length: 150\r\n\r\n" + std::string(150, 'b')},
         Verdict::Complete},
        {"a header of 150 bytes, then more",
         {"GET /" + std::string(145, 'a'), " HTTP/1.1\r\n\r\n"},
         Verdict::TooLarge},
        {"a header of 99 bytes, then more",
         {"GET /" + std::string(94, 'a'), " HTTP/1.1\r\n\r\n"},
         Verdict::Complete},
        // Once the header is read, the body counts.
        {"a body of 99 bytes, then one more",
         {"POST / HTTP/1.1\r\nContent-Length: 100\r\n\r\n" + std::string(99, 'b'), "b"},
         Verdict::Complete},
        {"a body of 100 bytes, then more",
         {"POST / HTTP/1.1\r\nContent-Length: 101\r\n\r\n" + std::string(100, 'b'), "b"},
         Verdict::TooLarge},
    };
    for (const auto& c : cases) {
        std::vector<std::string_view> blocks(c.blocks.begin(), c.blocks.end());
        EXPECT_EQ(FeedBlocks(blocks, limits).Result, c.verdict) << c.name;
    }
    // With no limit set, a fixed cap still applies.
    RequestAssembler unlimited;
    // The 99999999 bytes announced are never reached, so only the fixed cap can stop the feed.
    const std::string header = "POST / HTTP/1.1\r\nContent-Length: 99999999\r\n\r\n";
    const std::string megabyte(1024 * 1024, 'x');
    // A size limit of 0 means no limit is set.
    Verdict verdict = unlimited.Feed(header, 0, {0, 300});
    // Stops early if any block ends the wait; all sixteen 1 MiB blocks must be taken.
    for (int i = 0; i < 16 && verdict == Verdict::NeedMore; ++i)
        verdict = unlimited.Feed(megabyte, 0, {0, 300});
    EXPECT_EQ(verdict, Verdict::NeedMore);  // 16 MiB of body so far: one more block is refused
    EXPECT_EQ(unlimited.Feed("x", 0, {0, 300}), Verdict::TooLarge);
}

TEST(RequestAssemblerTest, ARequestTimesOutOnlyAfterItsTimeOutSinceItsLastBlock) {
    RequestAssembler assembler;
    const RequestLimits limits{65535, 300};
    // The last block arrives at 1000 ms.
    ASSERT_EQ(assembler.Feed("GET /half HTTP/1.1\r\n", 1000, limits), Verdict::NeedMore);
    EXPECT_EQ(assembler.Expire(1300, limits), Verdict::NeedMore);  // exactly the time-out: not yet
    // A block stamped 1250 restarts the count, so the deadline moves to 1550.
    ASSERT_EQ(assembler.Feed("Host: h\r\n", 1250, limits), Verdict::NeedMore);
    // 1550 is exactly 300 ms after the last block, so the request still waits.
    EXPECT_EQ(assembler.Expire(1550, limits), Verdict::NeedMore);
    // 301 ms after the last block, the request is timed out.
    EXPECT_EQ(assembler.Expire(1551, limits), Verdict::TimedOut);
    EXPECT_EQ(assembler.Feed("\r\n", 1552, limits), Verdict::TimedOut);  // final

    // The millisecond tick wraps: 0xFFFFFF00 + 400 is past it.
    RequestAssembler wrapping;
    // 0xFFFFFF00 is 256 ms before the tick wraps to 0.
    ASSERT_EQ(wrapping.Feed("GET", 0xFFFFFF00u, limits), Verdict::NeedMore);
    // 200 ms later the tick has not wrapped yet and the time-out is not reached.
    EXPECT_EQ(wrapping.Expire(0xFFFFFF00u + 200, limits), Verdict::NeedMore);
    // The sum wraps to 144, which is smaller than the start, yet 400 ms have passed and the
    // time-out still fires.
    EXPECT_EQ(wrapping.Expire(0xFFFFFF00u + 400, limits), Verdict::TimedOut);
}

TEST(RequestAssemblerTest, WhatArrivedIsReadAfterATimeOut) {
    // Each expected text is the arrived bytes read as the header, or the header plus the body
    // bytes that came, joined by the request text's extra CRLF; a partial chunk keeps its data
    // bytes ab without its size line.
    const struct {
        const char* name;
        std::string bytes;
        std::string text;
    } cases[] = {
        {"no header end: all of it is the header", "GET /half HTTP/1.1\r\nHost: h",
         "GET /half HTTP/1.1\r\nHost: h\r\n\r\n\r\n"},
        {"part of the body", "POST /p HTTP/1.1\r\nContent-Length: 9\r\n\r\na=1",
         "POST /p HTTP/1.1\r\nContent-Length: 9\r\n\r\n\r\na=1"},
        {"part of a chunked body", "POST /c HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nab",
         "POST /c HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n\r\nab"},
    };
    for (const auto& c : cases) {
        RequestAssembler assembler;
        ASSERT_EQ(assembler.Feed(c.bytes, 0, kLimits), Verdict::NeedMore) << c.name;
        // Fed at 0, so 301 is one millisecond past the 300 ms time-out.
        ASSERT_EQ(assembler.Expire(301, kLimits), Verdict::TimedOut) << c.name;
        // Turns the partial bytes held at the time-out into a request before its text is built.
        assembler.ReadWhatArrived();
        std::string text;
        AppendRequestText(assembler.Request(), text);
        EXPECT_EQ(text, c.text) << c.name;
    }
}

TEST(RequestAssemblerTest, AnAnnouncedBodyAsksForContinueOnce) {
    RequestAssembler assembler;
    ASSERT_EQ(
        assembler.Feed("POST /e HTTP/1.1\r\nExpect: 100-Continue\r\nContent-Length: 3\r\n\r\n", 0, kLimits),
        Verdict::NeedMore);
    // The header is read, 3 body bytes are still owed and Expect names 100-continue regardless of
    // case, so the interim answer is asked for exactly once.
    EXPECT_TRUE(assembler.TakeContinue());
    EXPECT_FALSE(assembler.TakeContinue());
    EXPECT_EQ(assembler.Feed("a=1", 0, kLimits), Verdict::Complete);

    RequestAssembler rejected;
    // A refused method asks for no interim answer, even with the Expect header.
    rejected.Feed("PUT /e HTTP/1.1\r\nExpect: 100-continue\r\nContent-Length: 3\r\n\r\n", 0, kLimits);
    EXPECT_FALSE(rejected.TakeContinue());
}

TEST(RequestAssemblerTest, AFinishedRequestKeepsNoStorage) {
    RequestAssembler assembler;
    // There is no header end yet, so the 5000-byte header must sit in the assembler's own storage.
    assembler.Feed("GET /x HTTP/1.1\r\nHost: " + std::string(5000, 'h'), 0, kLimits);
    EXPECT_GE(assembler.HeldBytes(), 5000u);
    // Once released, the 64-byte bound allows only small fixed state to remain.
    assembler.ReleaseStorage();
    EXPECT_LT(assembler.HeldBytes(), 64u);
    // A request read in place holds nothing of its own.
    RequestAssembler inPlace;
    const std::string whole = "GET /x HTTP/1.1\r\nHost: " + std::string(5000, 'h') + "\r\n\r\n";
    // Complete in its one block, so the request needs none of the assembler's own storage.
    ASSERT_EQ(inPlace.Feed(whole, 0, kLimits), Verdict::Complete);
    EXPECT_LT(inPlace.HeldBytes(), 64u);
}

}  // namespace
}  // namespace webrill::engine
