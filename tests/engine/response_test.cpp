/*
 * Checks the same responses end to end through an EngineHost built from named settings. Each
 * request line is fed from a fresh client of data source 1. The test compares the bytes the host
 * records as sent, together with whether the close request followed. The header and page builders
 * spell out the expected wire format. The folder and helper cases match those run against
 * BuildResponse directly, but here setting names, quoting and the request parser all sit on the
 * path.
 */
#include "engine/response.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "support/engine_host.h"
#include "support/host_callbacks.h"

namespace webrill::engine {
namespace {

namespace fs = std::filesystem;
using testing::EngineHost;
using Settings = EngineHost::Settings;

// Every response starts with this header; the length is the body's byte count, supplied by Full.
std::string Header(const std::string& status, size_t length, const std::string& type) {
    return "HTTP/1.1 " + status +
           "\r\nServer: Webrill for Quorels\r\nContent-Length: " + std::to_string(length) +
           "\r\nAccept-Ranges: none\r\nCache-Control: no-cache\r\nConnection: close\r\nContent-Type: " +
           type + "\r\n\r\n";
}

// The target is passed already escaped, exactly as it must appear inside the page.
std::string Page403(const std::string& escapedTarget) {
    return "<HTML><HEAD><TITLE>403 Forbidden</TITLE></HEAD><BODY><H1>403 Forbidden</H1>The requested URL " +
           escapedTarget + " is Forbidden on this server.<P></BODY></HTML>\r\n";
}

std::string Page404(const std::string& escapedTarget) {
    return "<HTML><HEAD><TITLE>404 Not Found</TITLE></HEAD><BODY><H1>404 Not Found</H1>The requested URL " +
           escapedTarget + " was not found on this server.<P></BODY></HTML>\r\n";
}

std::string Full(const std::string& status, const std::string& type, const std::string& body) {
    return Header(status, body.size(), type) + body;
}

// The bytes sent for a GET of the target, and whether the close request followed.
std::string Response(EngineHost& host, const std::string& target, bool* closed = nullptr,
                     const std::string& method = "GET") {
    // The counter is static, so every call, in every test, uses a new client id starting at 101.
    // Each request's bytes are then read apart from those of earlier requests.
    static uint32_t client = 100;
    ++client;
    // Only a Host field follows the request line, and the blank line ends the header, so a GET or
    // HEAD with no body arrives whole in this one feed.
    host.Feed(1, client, method + " " + target + " HTTP/1.1\r\nHost: h\r\n\r\n");
    // closed, when given, receives whether the close request followed the sent bytes.
    return host.SentTo(1, client, closed);
}

TEST(ResponseTest, PagesAndTextsByteForByte) {
    {
        EngineHost host;  // the default: the 403 page
        bool closed = false;
        // The page is 141 fixed bytes plus the escaped target, so "/x" gives 143.
        EXPECT_EQ(Page403("/x").size(), 143u);
        EXPECT_EQ(Response(host, "/x", &closed), Full("403 Forbidden", "text/html", Page403("/x")));
        // After the page is sent the connection is asked to close.
        EXPECT_TRUE(closed);
        EXPECT_EQ(Response(host, "/<script>"),
                  Full("403 Forbidden", "text/html", Page403("/&lt;script&gt;")));
        // A HEAD request still receives the body, with the same bytes as a GET.
        EXPECT_EQ(Response(host, "/x", nullptr, "HEAD"), Full("403 Forbidden", "text/html", Page403("/x")));
    }
    {
        // Settings are given by their stored names; "Response type" 2 selects the 404 page.
        EngineHost host(Settings{{"Response type", "2"}});
        EXPECT_EQ(Page404("/x").size(), 144u);
        EXPECT_EQ(Response(host, "/x"), Full("404 Not Found", "text/html", Page404("/x")));
        // The parser decodes three spaces, which the page shows as one space and two &nbsp;.
        EXPECT_EQ(Response(host, "/a%20%20%20b"),
                  Full("404 Not Found", "text/html", Page404("/a &nbsp;&nbsp;b")));
    }
    {
        EngineHost host(Settings{{"Response type", "3"}});
        EXPECT_EQ(Response(host, "/x"), Full("200 OK", "text/plain", "OK\r\n"));
        // The text response is also sent in full to a HEAD request.
        EXPECT_EQ(Response(host, "/x", nullptr, "HEAD"), Full("200 OK", "text/plain", "OK\r\n"));
    }
    {
        // "Content type" 2 makes the configured text go out as HTML.
        EngineHost host(
            Settings{{"Response type", "3"}, {"Content type", "2"}, {"HTML text", "<b>one</b>\r\ntwo\r\n"}});
        EXPECT_EQ(Response(host, "/x"), Full("200 OK", "text/html", "<b>one</b>\r\ntwo\r\n"));
    }
    for (const char* type : {"0", "6", "-1"}) {  // none, and codes beyond the list: nothing is sent
        EngineHost host(Settings{{"Response type", type}});
        // closed starts true so the check proves the host recorded no close request.
        bool closed = true;
        EXPECT_EQ(Response(host, "/x", &closed), "") << type;
        EXPECT_FALSE(closed) << type;
        // With no response, nothing at all passes through the host's send callback, not only
        // nothing for this client.
        EXPECT_TRUE(testing::HostCallbacks().Sent().empty()) << type;
    }
}

TEST(ResponseTest, TheContentTypeSettingNamesTheTextsType) {
    const struct {
        const char* setting;
        const char* type;
    } cases[] = {
        {"0", "text/plain"},  // by the extension of the text's name, "dummy.txt"
        {"1", "text/plain"},         {"2", "text/html"},
        {"3", "application/binary"}, {"7", "text/plain"},  // an unknown code: by the extension
    };
    for (const auto& c : cases) {
        EngineHost host(Settings{{"Response type", "3"}, {"Content type", c.setting}, {"HTML text", "hi"}});
        // The "HTML text" setting "hi" goes out as "hi\r\n", while the HTML case above, already
        // ending in a line break, is sent unchanged.
        EXPECT_EQ(Response(host, "/x"), Full("200 OK", c.type, "hi\r\n")) << c.setting;
    }
}

TEST(ResponseTest, FileResponses) {
    testing::TempFolder files;
    std::ofstream(files / "page.html") << "<p>hi</p>";
    {
        // The file's extension picks text/html.
        EngineHost host(Settings{{"Response type", "4"}, {"HTML file", (files / "page.html").string()}});
        EXPECT_EQ(Response(host, "/any"), Full("200 OK", "text/html", "<p>hi</p>"));
    }
    {
        EngineHost host(Settings{{"Response type", "4"}, {"HTML file", (files / "missing.html").string()}});
        // A missing file gives 404 naming the request target, not the file path.
        EXPECT_EQ(Response(host, "/any"), Full("404 Not Found", "text/html", Page404("/any")));
    }
}

// Sets up a root with index files, an empty folder and a spaced name. A secret file sits in the
// root's parent, reachable through a link to the file and a link to the whole parent.
class FolderResponseTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(root / "docs");
        fs::create_directories(root / "empty");
        std::ofstream(root / "index.html") << "root index";
        std::ofstream(root / "docs" / "index.txt") << "docs index";
        std::ofstream(root / "a.gif") << "GIF89a";
        std::ofstream(root / "a b.txt") << "spaced";
        std::ofstream(outside / "secret.txt") << "SECRET";
        fs::create_symlink(outside / "secret.txt", root / "leak.txt");
        fs::create_symlink(outside, root / "out");
    }

    // folders must stay declared first: root and outside are initialized from it.
    testing::TempFolder folders;
    fs::path root = folders / "root";
    fs::path outside = folders.Path();
};

TEST_F(FolderResponseTest, TargetsChooseFilesBelowTheRoot) {
    // The quoted folder path still resolves, so quotes around the setting are accepted.
    EngineHost host(Settings{{"Response type", "5"}, {"HTML folder", "\"" + root.string() + "\""}});
    const struct {
        const char* target;
        std::string response;
    } cases[] = {
        {"/", Full("200 OK", "text/html", "root index")},
        {"/docs/", Full("200 OK", "text/plain", "docs index")},
        {"/a.gif?x=1", Full("200 OK", "image/gif", "GIF89a")},
        {"/a%20b.txt", Full("200 OK", "text/plain", "spaced")},
        {"/empty/", Full("404 Not Found", "text/html", Page404("/empty/"))},
        {"/nothing.txt", Full("404 Not Found", "text/html", Page404("/nothing.txt"))},
        {"../a.gif", Full("200 OK", "image/gif", "GIF89a")},  // leading dots are dropped
    };
    // One host serves all cases, each from its own client; folder targets fall back to their index
    // file.
    for (const auto& c : cases)
        EXPECT_EQ(Response(host, c.target), c.response) << c.target;
}

TEST_F(FolderResponseTest, NothingOutsideTheRootIsServed) {
    EngineHost host(Settings{{"Response type", "5"}, {"HTML folder", root.string()}});
    // Putting "/%2F" before the path without its leading slash yields a decoded target that starts
    // with two slashes and names the outside folder absolutely.
    const std::string absolute = "/%2F" + outside.string().substr(1) + "/secret.txt";
    const struct {
        std::string target;
        const char* shown;  // the target as the page shows it
    } cases[] = {
        {"/../secret.txt", "/../secret.txt"},
        {"/docs/../../secret.txt", "/docs/../../secret.txt"},
        {"/%2e%2e/secret.txt", "/../secret.txt"},
        {"/..%5csecret.txt", "/..\\secret.txt"},
        {absolute, nullptr},
        {"/leak.txt", "/leak.txt"},
        {"/a%00.gif", nullptr},
    };
    // Each case must give 403 without the secret, and show the target escaped where it is known.
    // The absolute and NUL cases skip the text check.
    for (const auto& c : cases) {
        const std::string response = Response(host, c.target);
        EXPECT_EQ(response.substr(0, 22), "HTTP/1.1 403 Forbidden") << c.target;
        EXPECT_EQ(response.find("SECRET"), std::string::npos) << c.target;
        if (c.shown) {
            EXPECT_NE(response.find(HtmlEscape(c.shown)), std::string::npos) << c.target;
        }
    }
    // A link to a folder outside is not followed either (refused, or not found where the kernel
    // cannot resolve beneath a folder).
    const std::string viaLink = Response(host, "/out/secret.txt");
    EXPECT_EQ(viaLink.find("SECRET"), std::string::npos);
    EXPECT_EQ(viaLink.find("200 OK"), std::string::npos);
}

TEST_F(FolderResponseTest, AFolderThatIsNotThereGivesTheForbiddenPage) {
    for (const std::string& folder : {std::string(), (folders / "missing").string()}) {
        // Both an empty folder setting and a missing folder give 403 for any target.
        EngineHost host(Settings{{"Response type", "5"}, {"HTML folder", folder}});
        EXPECT_EQ(Response(host, "/a.gif"), Full("403 Forbidden", "text/html", Page403("/a.gif"))) << folder;
    }
}

TEST(ResponseHelpersTest, MimeTypesByExtension) {
    const struct {
        const char* name;
        const char* type;
    } cases[] = {
        {"x.htm", "text/html"},
        {"X.HTML", "text/html"},
        {"a.JPEG", "image/jpeg"},
        {"a.jpg", "image/jpeg"},
        {"a.tif", "image/tiff"},
        {"dummy.txt", "text/plain"},
        {"a.css", "text/css"},
        {"a.wav", "audio/x-wav"},
        {"a.ico", "image/x-icon"},
        {"a.wml", "text/vnd.wap.wml"},
        {"a.wmlscriptc", "application/vnd.wap.wmlscriptc"},
        {"a.pdf", "application/pdf"},
        {"a.png", "application/binary"},
        {"noext", "application/binary"},
        {"a.", "application/binary"},
        {"dir.html/file", "application/binary"},
    };
    // Matching ignores case, and only the last path segment supplies an extension. Anything
    // unlisted, or nothing after the dot, is application/binary.
    for (const auto& c : cases)
        EXPECT_EQ(MimeTypeByExtension(c.name), c.type) << c.name;
}

TEST(ResponseHelpersTest, HtmlEscapeWritesEachCharacterOnce) {
    // A tab becomes &nbsp;, a newline gains <BR>, and only the first space of a run stays a space.
    // Quote characters, ampersand and angle brackets become entities.
    EXPECT_EQ(HtmlEscape("a\tb\nc   d\"e&f'g<h>i\r"),
              "a&nbsp;b\n<BR>c &nbsp;&nbsp;d&#34;e&amp;f&#39;g&lt;h&gt;i\r");
    EXPECT_EQ(HtmlEscape(" x"), " x");
    // Some bytes above 0x7F become named entities; 0x9F is left as it is.
    EXPECT_EQ(HtmlEscape("\xA0\xE9\xFF\x9F"), "&nbsp;&eacute;&yuml;\x9F");
}

TEST(ResponseHelpersTest, FolderTargets) {
    const struct {
        const char* target;
        const char* path;
        bool refused;
    } cases[] = {
        {"/", "", false},
        {"/docs/", "docs/", false},
        {"/a.gif?x=1", "a.gif", false},
        {"/a#frag", "a", false},
        {"/a\\b.txt", "a/b.txt", false},
        {"...//x", "/x", true},
        {"/../x", "../x", true},
        {"/a/..", "a/..", true},
        {"/a/..b", "a/..b", false},
        {"/(1), -.txt", "(1), -.txt", false},
    };
    // Query and fragment end the path, backslashes become slashes, and dots before the first slash
    // are dropped. Only a whole ".." segment, or a path left starting with a slash, is refused.
    for (const auto& c : cases) {
        const FolderTarget target = FolderTargetOf(c.target);
        EXPECT_EQ(target.Path, c.path) << c.target;
        EXPECT_EQ(target.Refused, c.refused) << c.target;
    }
}

}  // namespace
}  // namespace webrill::engine
