/*
 * Checks the bytes that BuildResponse produces for each response setting. It calls BuildResponse
 * directly with a percent-decoded target and the platform file access, so no connection is
 * involved. Small builders compose the expected header, the 403 and 404 pages and the full
 * response, and the cases compare whole responses byte for byte. Folder cases run against a
 * temporary tree that includes links pointing out of the root. The helper tests pin down
 * MimeTypeByExtension, HtmlEscape and FolderTargetOf on their own.
 */
#include "engine/response_builder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "abi/percent_text.h"
#include "engine/response_files.h"
#include "support/temp_folder.h"

namespace webrill::engine {
namespace {

namespace fs = std::filesystem;

// The fixed header every response carries. Full passes body.size() as the length, so any edit to a
// page text moves Content-Length with it.
std::string Header(const std::string& status, size_t length, const std::string& type) {
    return "HTTP/1.1 " + status +
           "\r\nServer: Webrill for Quorels\r\nContent-Length: " + std::to_string(length) +
           "\r\nAccept-Ranges: none\r\nCache-Control: no-cache\r\nConnection: close\r\nContent-Type: " +
           type + "\r\n\r\n";
}

// The target goes in as given, so cases pass it already escaped, e.g. "/&lt;script&gt;" for a
// request of "/<script>".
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

// Arguments follow the field order of ResponseSettings: response type, content type code, text,
// file, folder. The text defaults to "OK\r\n" so the plain-text case needs no text argument.
ResponseSettings Settings(int32_t type, int32_t contentType = 0, std::string text = "OK\r\n",
                          std::string file = "", std::string folder = "") {
    return {type, contentType, std::move(text), std::move(file), std::move(folder)};
}

// The response to a request for the target (as sent: it is decoded first), read from the file
// system; empty when nothing is sent.
std::string Respond(const ResponseSettings& settings, const std::string& target, bool* sent = nullptr) {
    PlatformResponseFiles files;
    Response response;
    // The target is percent-decoded before building, as the engine does, so "/a%20b.txt" reaches
    // the builder as "/a b.txt".
    BuildResponse(abi::PercentDecodeText(target), settings, files, response);
    // sent is written even when nothing goes out, which lets a caller tell an unsent response from
    // an empty one.
    if (sent != nullptr) *sent = response.Send;
    return response.Send ? response.Bytes : std::string();
}

TEST(ResponseTest, PagesAndTextsByteForByte) {
    bool sent = false;
    // The page is 141 fixed bytes plus the escaped target, so "/x" gives 143. An edit to the page
    // text fails here first.
    EXPECT_EQ(Page403("/x").size(), 143u);
    EXPECT_EQ(Respond(Settings(1), "/x", &sent), Full("403 Forbidden", "text/html", Page403("/x")));
    EXPECT_TRUE(sent);
    // Markup in the target is escaped before it enters the page, so no raw tag reaches the body.
    EXPECT_EQ(Respond(Settings(1), "/<script>"),
              Full("403 Forbidden", "text/html", Page403("/&lt;script&gt;")));
    EXPECT_EQ(Page404("/x").size(), 144u);
    EXPECT_EQ(Respond(Settings(2), "/x"), Full("404 Not Found", "text/html", Page404("/x")));
    // Three decoded spaces become one space and two &nbsp;, the run rule that HtmlEscape applies.
    EXPECT_EQ(Respond(Settings(2), "/a%20%20%20b"),
              Full("404 Not Found", "text/html", Page404("/a &nbsp;&nbsp;b")));
    EXPECT_EQ(Respond(Settings(3), "/x"), Full("200 OK", "text/plain", "OK\r\n"));
    EXPECT_EQ(Respond(Settings(3, 2, "<b>one</b>\r\ntwo\r\n"), "/x"),
              Full("200 OK", "text/html", "<b>one</b>\r\ntwo\r\n"));
    for (int32_t type : {0, 6, -1}) {  // none, and codes beyond the list: nothing is sent, no close
        // sent starts true so the check proves the builder wrote false rather than leaving the
        // value alone.
        sent = true;
        EXPECT_EQ(Respond(Settings(type), "/x", &sent), "") << type;
        EXPECT_FALSE(sent) << type;
    }
}

TEST(ResponseTest, TheContentTypeSettingNamesTheTextsType) {
    const struct {
        int32_t setting;
        const char* type;
    } cases[] = {
        {0, "text/plain"},  // by the extension of the text's name, "dummy.txt"
        {1, "text/plain"},         {2, "text/html"},
        {3, "application/binary"}, {7, "text/plain"},  // an unknown code: by the extension
    };
    // Every case uses the same body, so only the Content-Type line differs between them.
    for (const auto& c : cases)
        EXPECT_EQ(Respond(Settings(3, c.setting, "hi\r\n"), "/x"), Full("200 OK", c.type, "hi\r\n"))
            << c.setting;
}

TEST(ResponseTest, FileResponses) {
    testing::TempFolder files;
    // The temporary stream is flushed and closed at the end of this statement, before the file is
    // requested.
    std::ofstream(files / "page.html") << "<p>hi</p>";
    {
        EXPECT_EQ(Respond(Settings(4, 0, "", (files / "page.html").string()), "/any"),
                  Full("200 OK", "text/html", "<p>hi</p>"));
    }
    {
        // A file that cannot be opened gives the 404 page naming the request target, not the
        // configured file path.
        EXPECT_EQ(Respond(Settings(4, 0, "", (files / "missing.html").string()), "/any"),
                  Full("404 Not Found", "text/html", Page404("/any")));
    }
}

// Builds a root holding an index file, a subfolder with its own index, an empty folder and a name
// with a space. It also places a secret file in the parent of the root, with one link to that file
// and one to the whole parent.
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

    // folders is declared before root and outside, so it is constructed before their initializers
    // read it; this member order must stay.
    testing::TempFolder folders;
    fs::path root = folders / "root";
    // outside is the temporary folder itself, so the root lies inside it and secret.txt sits one
    // level above the root.
    fs::path outside = folders.Path();
};

TEST_F(FolderResponseTest, TargetsChooseFilesBelowTheRoot) {
    // The folder setting is given in double quotes and the cases still resolve below it, so quotes
    // around the path are accepted.
    const ResponseSettings settings = Settings(5, 0, "", "", "\"" + root.string() + "\"");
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
    // Index files answer folder targets whatever their extension, and a query is cut before
    // lookup. An empty folder or absent file gives 404, not 403.
    for (const auto& c : cases)
        EXPECT_EQ(Respond(settings, c.target), c.response) << c.target;
}

TEST_F(FolderResponseTest, NothingOutsideTheRootIsServed) {
    const ResponseSettings settings = Settings(5, 0, "", "", root.string());
    // Dropping the path's leading slash behind "/%2F" makes the decoded target begin with two
    // slashes followed by the absolute path of the outside folder.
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
    // Each case must be refused with 403 and carry no secret. Where the shown text is known, the
    // page must contain it escaped; the absolute and NUL cases leave it null and skip that check.
    for (const auto& c : cases) {
        const std::string response = Respond(settings, c.target);
        EXPECT_EQ(response.substr(0, 22), "HTTP/1.1 403 Forbidden") << c.target;
        EXPECT_EQ(response.find("SECRET"), std::string::npos) << c.target;
        if (c.shown) {
            EXPECT_NE(response.find(HtmlEscape(c.shown)), std::string::npos) << c.target;
        }
    }
    // A link to a folder outside is not followed either (refused, or not found where the kernel
    // cannot resolve beneath a folder).
    const std::string viaLink = Respond(settings, "/out/secret.txt");
    EXPECT_EQ(viaLink.find("SECRET"), std::string::npos);
    EXPECT_EQ(viaLink.find("200 OK"), std::string::npos);
}

TEST_F(FolderResponseTest, AFolderThatIsNotThereGivesTheForbiddenPage) {
    // An empty folder setting and a folder that does not exist are treated alike: the 403 page,
    // not 404.
    for (const std::string& folder : {std::string(), (folders / "missing").string()}) {
        EXPECT_EQ(Respond(Settings(5, 0, "", "", folder), "/a.gif"),
                  Full("403 Forbidden", "text/html", Page403("/a.gif")))
            << folder;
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
    // Extensions match regardless of case. An extension outside the table, no extension, or a bare
    // trailing dot gives application/binary. Only the last segment counts, so "dir.html/file" has
    // no extension.
    for (const auto& c : cases)
        EXPECT_EQ(MimeTypeByExtension(c.name), c.type) << c.name;
}

TEST(ResponseHelpersTest, HtmlEscapeWritesEachCharacterOnce) {
    // A tab becomes &nbsp; and a newline is kept with <BR> after it. In a run of spaces the first
    // stays a space and each later one becomes &nbsp;. Quotes, ampersand and angle brackets become
    // entities, while the carriage return passes through.
    EXPECT_EQ(HtmlEscape("a\tb\nc   d\"e&f'g<h>i\r"),
              "a&nbsp;b\n<BR>c &nbsp;&nbsp;d&#34;e&amp;f&#39;g&lt;h&gt;i\r");
    // A single leading space stays a plain space.
    EXPECT_EQ(HtmlEscape(" x"), " x");
    // Some bytes above 0x7F map to named entities, while 0x9F passes through unchanged.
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
    // The leading slash is dropped, a query or fragment ends the path, and backslashes become
    // slashes. Dots before the first slash are dropped, so "...//x" leaves "/x", which is refused.
    // Only a whole ".." segment is refused, so "a/..b" passes.
    for (const auto& c : cases) {
        const FolderTarget target = FolderTargetOf(c.target);
        EXPECT_EQ(target.Path, c.path) << c.target;
        EXPECT_EQ(target.Refused, c.refused) << c.target;
    }
}

}  // namespace
}  // namespace webrill::engine
