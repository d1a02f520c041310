/*
 * Builds the table of request cases once, on the first call to RequestCases, and hands every
 * caller the same vector by reference. The assembler test compares each case's verdict and request
 * text at every split, and the engine test feeds each case whole through the exports and compares
 * its row and answer. For a case that is not Complete the text and variables are left empty, which
 * matches the empty text the assembler test's feeder gives. A request text is the header lines
 * with CRLF ends, the header's closing empty line, one more CRLF and then the body, with a chunked
 * body given as its data only.
 */
#pragma once

// The request cases every part of the request path is checked against: each with the assembler's
// verdict, the request text and the row's variables (from "HTTP-METHOD" on, as "NAME=Type:text")
// of a complete request. The default settings apply: every field exported, the 403 page as the
// answer. The same cases seed the request engine's fuzz corpus.
#include <string>
#include <vector>

#include "engine/request_assembler.h"

namespace webrill::testing {

// One case, aggregate-initialized in RequestCases, so SplitsUpTo may be left out and then means
// that every cut gives the same request.
struct RequestCase {
    const char* Name;
    // Held as std::string so a case may carry NUL and 0xFF bytes; the NUL case passes its length
    // of 30, so the bytes after the NUL are kept.
    std::string Request;
    // The verdict of the whole feed; in the engine test a Rejected case gives no row and only a
    // close, and a NeedMore case gives nothing and keeps the connection open.
    engine::Verdict Verdict;
    // Line ends are rewritten to CRLF and leading empty lines dropped, so the bare-LF request "GET
    // /lf HTTP/1.1\nHost: x\n\n" becomes "GET /lf HTTP/1.1\r\nHost: x\r\n\r\n\r\n".
    std::string RequestText;             // of a complete request
    // In row order: the method upper-cased (post gives POST), the decoded URI and the protocol,
    // then query, header and form fields; a name met again, in any case, keeps its first slot and
    // takes the later value, so x, X and the body's x fill one slot valued 3.
    std::vector<std::string> Variables;  // of a complete request, from "HTTP-METHOD" on
    // Cut after this many bytes the request is another (0: any cut gives the same request).
    size_t SplitsUpTo = 0;
};

// The Content-Length cases show how the body length is read: ten counts as 0, -5 waits for nothing
// and 0x3 is read as 3. With two Content-Length lines the first one (3) sets the length, so abc
// completes the request, while the row shows 5 because a later field takes an earlier one's place.
inline const std::vector<RequestCase>& RequestCases() {
    using engine::Verdict;
    // Built once and kept until the program exits. In the chunked case, "gzip, Chunked" still
    // counts as chunked, the Content-Length of 50 beside it is ignored, and the extension and
    // trailer give nothing, leaving the body x=12&y=3. Query fields are split on & and = before
    // they are decoded, so expr keeps a&b=c. A plus becomes a space in the URI, the query and
    // header values, and escapes that cannot be decoded stay as written. Lines with no colon, form
    // fields with no = and blank or space-only names give no variable.
    static const std::vector<RequestCase> cases = {
        {"GET with a query and a header",
         "GET /a?x=1&y=two+words HTTP/1.1\r\nHost: h\r\n\r\n",
         Verdict::Complete,
         "GET /a?x=1&y=two+words HTTP/1.1\r\nHost: h\r\n\r\n\r\n",
         {"HTTP-METHOD=String:GET", "HTTP-REQ-URI=String:/a?x=1&y=two words", "HTTP-PROTOCOL=String:HTTP/1.1",
          "x=String:1", "y=String:two words", "Host=String:h"}},
        {"form POST, names as sent, values decoded",
         "post /f HTTP/1.1\r\nContent-Length: 21\r\n\r\nid=43&temp=19.0&a%20b",
         Verdict::Complete,
         "post /f HTTP/1.1\r\nContent-Length: 21\r\n\r\n\r\nid=43&temp=19.0&a%20b",
         {"HTTP-METHOD=String:POST", "HTTP-REQ-URI=String:/f", "HTTP-PROTOCOL=String:HTTP/1.1",
          "Content-Length=String:21", "id=String:43", "temp=String:19.0"}},
        {"bytes after the declared body belong to it",
         "POST /f HTTP/1.1\r\nContent-Length: 3\r\n\r\na=1&b=2",
         Verdict::Complete,
         "POST /f HTTP/1.1\r\nContent-Length: 3\r\n\r\n\r\na=1&b=2",
         {"HTTP-METHOD=String:POST", "HTTP-REQ-URI=String:/f", "HTTP-PROTOCOL=String:HTTP/1.1",
          "Content-Length=String:3", "a=String:1", "b=String:2"},
         41},  // in a later block, what follows the declared body is no part of this request
        {"a Content-Length that is no number counts as 0",
         "POST /n HTTP/1.1\r\nContent-Length: ten\r\n\r\n",
         Verdict::Complete,
         "POST /n HTTP/1.1\r\nContent-Length: ten\r\n\r\n\r\n",
         {"HTTP-METHOD=String:POST", "HTTP-REQ-URI=String:/n", "HTTP-PROTOCOL=String:HTTP/1.1",
          "Content-Length=String:ten"}},
        {"a negative Content-Length counts as nothing to wait for",
         "POST /neg HTTP/1.1\r\nContent-Length: -5\r\n\r\n",
         Verdict::Complete,
         "POST /neg HTTP/1.1\r\nContent-Length: -5\r\n\r\n\r\n",
         {"HTTP-METHOD=String:POST", "HTTP-REQ-URI=String:/neg", "HTTP-PROTOCOL=String:HTTP/1.1",
          "Content-Length=String:-5"}},
        {"a hexadecimal Content-Length",
         "POST /hex HTTP/1.1\r\nContent-Length: 0x3\r\n\r\nq=1",
         Verdict::Complete,
         "POST /hex HTTP/1.1\r\nContent-Length: 0x3\r\n\r\n\r\nq=1",
         {"HTTP-METHOD=String:POST", "HTTP-REQ-URI=String:/hex", "HTTP-PROTOCOL=String:HTTP/1.1",
          "Content-Length=String:0x3", "q=String:1"}},
        {"the first of two Content-Length lines counts",
         "POST /dup HTTP/1.1\r\nContent-Length: 3\r\nContent-Length: 5\r\n\r\nabc",
         Verdict::Complete,
         "POST /dup HTTP/1.1\r\nContent-Length: 3\r\nContent-Length: 5\r\n\r\n\r\nabc",
         {"HTTP-METHOD=String:POST", "HTTP-REQ-URI=String:/dup", "HTTP-PROTOCOL=String:HTTP/1.1",
          "Content-Length=String:5"}},
        {"bare LF line ends",
         "GET /lf HTTP/1.1\nHost: x\n\n",
         Verdict::Complete,
         "GET /lf HTTP/1.1\r\nHost: x\r\n\r\n\r\n",
         {"HTTP-METHOD=String:GET", "HTTP-REQ-URI=String:/lf", "HTTP-PROTOCOL=String:HTTP/1.1",
          "Host=String:x"}},
        {"empty lines before the request line",
         "\r\n\nGET /late HTTP/1.1\r\n\r\n",
         Verdict::Complete,
         "GET /late HTTP/1.1\r\n\r\n\r\n",
         {"HTTP-METHOD=String:GET", "HTTP-REQ-URI=String:/late", "HTTP-PROTOCOL=String:HTTP/1.1"}},
        {"a NUL byte ends the header block",
         std::string("GET /a\0b HTTP/1.1\r\nHost: h\r\n\r\n", 30),
         Verdict::Complete,
         "GET /a\r\n\r\n\r\n",
         {"HTTP-METHOD=String:GET", "HTTP-REQ-URI=String:/a", "HTTP-PROTOCOL=String:"}},
        {"an obs-fold line is a line without a name",
         "GET /fold HTTP/1.1\r\nX: a\r\n b\r\n\r\n",
         Verdict::Complete,
         "GET /fold HTTP/1.1\r\nX: a\r\n b\r\n\r\n\r\n",
         {"HTTP-METHOD=String:GET", "HTTP-REQ-URI=String:/fold", "HTTP-PROTOCOL=String:HTTP/1.1",
          "X=String:a"}},
        {"chunked, with an extension and a trailer; Content-Length beside it is ignored",
         "POST /c HTTP/1.1\r\nTransfer-Encoding: gzip, Chunked\r\nContent-Length: 50\r\n\r\n"
         "4;a=b\r\nx=12\r\n4\r\n&y=3\r\n0\r\nT: v\r\n\r\n",
         Verdict::Complete,
         "POST /c HTTP/1.1\r\nTransfer-Encoding: gzip, Chunked\r\nContent-Length: 50\r\n\r\n\r\nx=12&y=3",
         {"HTTP-METHOD=String:POST", "HTTP-REQ-URI=String:/c", "HTTP-PROTOCOL=String:HTTP/1.1",
          "Transfer-Encoding=String:gzip, Chunked", "Content-Length=String:50", "x=String:12", "y=String:3"}},
        {"chunk syntax that cannot be read",
         "POST /c HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nabc\r\n0\r\n\r\n",
         Verdict::Rejected,
         "",
         {}},
        {"a method that is not served, with a body",
         "PUT /x HTTP/1.1\r\nContent-Length: 26\r\n\r\nGET /smuggled HTTP/1.1\r\n\r\n",
         Verdict::Rejected,
         "",
         {}},
        {"binary bytes", std::string(300, '\xFF') + "\r\n\r\n", Verdict::Rejected, "", {}},
        {"malformed escapes stay as written",
         "GET /%zz?d=50%&e=%4&f=%41 HTTP/1.1\r\nX: 100%\r\n\r\n",
         Verdict::Complete,
         "GET /%zz?d=50%&e=%4&f=%41 HTTP/1.1\r\nX: 100%\r\n\r\n\r\n",
         {"HTTP-METHOD=String:GET", "HTTP-REQ-URI=String:/%zz?d=50%&e=%4&f=A",
          "HTTP-PROTOCOL=String:HTTP/1.1", "d=String:50%", "e=String:%4", "f=String:A", "X=String:100%"}},
        {"a lone % in a form value",
         "POST /o HTTP/1.1\r\nContent-Length: 12\r\n\r\ndiscount=50%",
         Verdict::Complete,
         "POST /o HTTP/1.1\r\nContent-Length: 12\r\n\r\n\r\ndiscount=50%",
         {"HTTP-METHOD=String:POST", "HTTP-REQ-URI=String:/o", "HTTP-PROTOCOL=String:HTTP/1.1",
          "Content-Length=String:12", "discount=String:50%"}},
        {"query fields are split before they are decoded",
         "GET /q?expr=a%26b%3Dc&t=one%0D%0Atwo&first%20name=Jo+Ann HTTP/1.1\r\n\r\n",
         Verdict::Complete,
         "GET /q?expr=a%26b%3Dc&t=one%0D%0Atwo&first%20name=Jo+Ann HTTP/1.1\r\n\r\n\r\n",
         {"HTTP-METHOD=String:GET", "HTTP-REQ-URI=String:/q?expr=a&b=c&t=one\r\ntwo&first name=Jo Ann",
          "HTTP-PROTOCOL=String:HTTP/1.1", "expr=String:a&b=c", "t=String:one\r\ntwo",
          "first name=String:Jo Ann"}},
        {"header values are decoded, names are not",
         "HEAD / HTTP/1.0\r\nAccept: xhtml+xml\r\nX%41: %41\r\n\r\n",
         Verdict::Complete,
         "HEAD / HTTP/1.0\r\nAccept: xhtml+xml\r\nX%41: %41\r\n\r\n\r\n",
         {"HTTP-METHOD=String:HEAD", "HTTP-REQ-URI=String:/", "HTTP-PROTOCOL=String:HTTP/1.0",
          "Accept=String:xhtml xml", "X%41=String:A"}},
        {"a later field of a name takes the earlier one's place",
         "POST /?x=1&X=2 HTTP/1.1\r\nContent-Length: 7\r\n\r\nx=3&y=4",
         Verdict::Complete,
         "POST /?x=1&X=2 HTTP/1.1\r\nContent-Length: 7\r\n\r\n\r\nx=3&y=4",
         {"HTTP-METHOD=String:POST", "HTTP-REQ-URI=String:/?x=1&X=2", "HTTP-PROTOCOL=String:HTTP/1.1",
          "x=String:3", "Content-Length=String:7", "y=String:4"}},
        {"lines without a separator and blank names give nothing",
         "POST / HTTP/1.1\r\nno separator\r\n: v\r\nContent-Length: 14\r\n\r\nnovalue&=5& =6",
         Verdict::Complete,
         "POST / HTTP/1.1\r\nno separator\r\n: v\r\nContent-Length: 14\r\n\r\n\r\nnovalue&=5& =6",
         {"HTTP-METHOD=String:POST", "HTTP-REQ-URI=String:/", "HTTP-PROTOCOL=String:HTTP/1.1",
          "Content-Length=String:14"}},
        {"an announced body that is there at once",
         "POST /e HTTP/1.1\r\nExpect: 100-continue\r\nContent-Length: 3\r\n\r\na=1",
         Verdict::Complete,
         "POST /e HTTP/1.1\r\nExpect: 100-continue\r\nContent-Length: 3\r\n\r\n\r\na=1",
         {"HTTP-METHOD=String:POST", "HTTP-REQ-URI=String:/e", "HTTP-PROTOCOL=String:HTTP/1.1",
          "Expect=String:100-continue", "Content-Length=String:3", "a=String:1"}},
        {"a 20 KB cookie completes",
         "GET /big HTTP/1.1\r\nCookie: c=" + std::string(20000, 'c') + "\r\n\r\n",
         Verdict::Complete,
         "GET /big HTTP/1.1\r\nCookie: c=" + std::string(20000, 'c') + "\r\n\r\n\r\n",
         {"HTTP-METHOD=String:GET", "HTTP-REQ-URI=String:/big", "HTTP-PROTOCOL=String:HTTP/1.1",
          "Cookie=String:c=" + std::string(20000, 'c')}},
        {"half a header", "GET /half HTTP/1.1\r\nHost: h\r\n", Verdict::NeedMore, "", {}},
        {"a body still to come",
         "POST /p HTTP/1.1\r\nContent-Length: 10\r\n\r\nabc",
         Verdict::NeedMore,
         "",
         {}},
    };
    // In the NUL case the header block ends at the NUL, so the text is "GET /a" alone and
    // HTTP-PROTOCOL is empty; the 20 KB cookie case is longer than 2000 bytes, so its splits run
    // every 331 bytes.
    return cases;
}

}  // namespace webrill::testing
