// The Windows platform layer under wine: the folder response's confinement, locale data from the
// national-language support, the named lock, the registry, files and the message window.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "host_window.h"
#include "platform/files.h"
#include "platform/locale_info.h"
#include "platform/message_window.h"
#include "platform/named_lock.h"
#include "platform/registry_hive.h"

namespace webrill::platform {
namespace {

namespace fs = std::filesystem;

// A scratch folder named after the process id, created on construction and removed with its
// contents on destruction, errors ignored; two Folders alive at once in one process would share
// the same path.
class Folder {
  public:
    Folder() {
        path_ = fs::temp_directory_path() / ("webrill-platform-" + std::to_string(GetCurrentProcessId()));
        fs::create_directories(path_);
    }
    ~Folder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const fs::path& Path() const { return path_; }

  private:
    fs::path path_;
};

TEST(WindowsFilesTest, TheFolderResponseReadsOnlyFilesBeneathItsRoot) {
    Folder folder;
    const fs::path root = folder.Path() / "root";
    fs::create_directories(root / "sub");
    std::ofstream(root / "page.html") << "page";
    std::ofstream(root / "sub" / "in.txt") << "in";
    std::ofstream(folder.Path() / "secret.txt") << "secret";
    // Each case gives a path relative to root, the expected outcome and the expected contents,
    // empty unless read: climbing out, absolute paths, stream suffixes, device names (with an
    // extension or a trailing space too) and the empty path are refused, while a directory or a
    // missing file is NotFound.
    const struct {
        const char* path;
        BeneathResult result;
        const char* contents;
    } cases[] = {
        {"page.html", BeneathResult::Read, "page"},
        {"sub/in.txt", BeneathResult::Read, "in"},
        {"sub\\in.txt", BeneathResult::Read, "in"},
        {"./sub//in.txt", BeneathResult::Read, "in"},
        {"missing.html", BeneathResult::NotFound, ""},
        {"sub", BeneathResult::NotFound, ""},
        {"../secret.txt", BeneathResult::Refused, ""},
        {"sub/../../secret.txt", BeneathResult::Refused, ""},
        {"..\\secret.txt", BeneathResult::Refused, ""},
        {"/secret.txt", BeneathResult::Refused, ""},
        {"\\secret.txt", BeneathResult::Refused, ""},
        {"C:/windows/win.ini", BeneathResult::Refused, ""},
        {"page.html::$DATA", BeneathResult::Refused, ""},
        {"page.html:hidden", BeneathResult::Refused, ""},
        {"CON", BeneathResult::Refused, ""},
        {"nul.txt", BeneathResult::Refused, ""},
        {"sub/COM1", BeneathResult::Refused, ""},
        {"lpt9.log", BeneathResult::Refused, ""},
        {"aux .html", BeneathResult::Refused, ""},
        {"", BeneathResult::Refused, ""},
    };
    // contents starts empty each round, so an untouched result compares equal to "".
    for (const auto& c : cases) {
        std::string contents;
        EXPECT_EQ(ReadFileBeneath(Utf8Of(root), c.path, contents), c.result) << c.path;
        EXPECT_EQ(contents, c.contents) << c.path;
    }
    // A link inside the root that leads out of it is never served. (Windows refuses it by the final
    // path of what was opened; wine makes such links but does not follow them, so here it is not
    // found: either way nothing of the secret comes back.)
    const bool linked = CreateSymbolicLinkW((root / "link.txt").wstring().c_str(),
                                            (folder.Path() / "secret.txt").wstring().c_str(),
                                            SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE);
    // ASSERT ends the test when no link could be made, since the check after it would prove
    // nothing.
    ASSERT_TRUE(linked) << "no link could be made to test with: error " << GetLastError();
    std::string contents;
    EXPECT_NE(ReadFileBeneath(Utf8Of(root), "link.txt", contents), BeneathResult::Read);
    EXPECT_EQ(contents, "");
}

TEST(WindowsFilesTest, FilesOfAnyNameAreWrittenAndRead) {
    Folder folder;
    // The name mixes a Latin letter with umlaut and a CJK character, so the UTF-8 round trip
    // covers names outside any single code page.
    const std::string path = Utf8Of(folder.Path() / L"d\u00E4-\u65E5.ini");
    WriteFileDurably(path, "[Common]\r\nA=1\r\n");
    std::string contents;
    ASSERT_TRUE(ReadWholeFile(path, contents));
    EXPECT_EQ(contents, "[Common]\r\nA=1\r\n");
    EXPECT_TRUE(FileExists(path));
    EXPECT_TRUE(DirectoryExists(Utf8Of(folder.Path())));
    // FileExists is false for a directory, the converse of DirectoryExists just above.
    EXPECT_FALSE(FileExists(Utf8Of(folder.Path())));
    // Writing into a folder that does not exist throws instead of creating the folder.
    EXPECT_THROW(WriteFileDurably(Utf8Of(folder.Path() / "no folder" / "x.ini"), "x"), std::runtime_error);
}

TEST(WindowsLocaleTest, LocaleDataComesFromWindowsForEachIdentifier) {
    // 1031 and 1033 are the Windows locale identifiers of German (Germany) and English (United
    // States), matching the names checked.
    const LocaleInfo german = ReadLocaleInfo(1031);
    EXPECT_EQ(german.Name, "de_DE");
    EXPECT_EQ(german.DateSeparator, u".");
    EXPECT_EQ(german.TimeSeparator, u":");
    EXPECT_FALSE(german.TwelveHourClock);
    // Month arrays count from January at index 0, so index 2 is March and index 8 is September.
    EXPECT_EQ(german.LongMonthNames[2], u"M\u00E4rz");
    EXPECT_EQ(german.LongDayNames[0], u"Sonntag");  // the reader counts from Sunday
    const LocaleInfo american = ReadLocaleInfo(1033);
    EXPECT_EQ(american.Name, "en_US");
    EXPECT_EQ(american.DateSeparator, u"/");
    EXPECT_TRUE(american.TwelveHourClock);
    EXPECT_EQ(american.AmDesignator, u"AM");
    EXPECT_EQ(american.ShortMonthNames[8], u"Sep");
    EXPECT_NE(american.LongDatePattern.find(u"EEEE"), std::u16string::npos);  // "dddd" as ICU writes it
    EXPECT_EQ(ReadLocaleInfo(0x7FFF).Name, "en_US");  // an unknown identifier: the default
}

TEST(WindowsLockTest, ANamedLockExcludesAnotherHolderUntilReleased) {
    std::atomic<bool> secondHolds{false};
    std::thread second;
    {
        // The lock is held until first is destroyed at the closing brace, so the second thread's
        // constructor must block until then.
        NamedLock first("platform-test");
        second = std::thread([&] {
            NamedLock again("platform-test");
            secondHolds = true;
        });
        // 200 ms gives the second thread time to reach its lock; secondHolds still false shows it
        // is waiting, and the join after the scope shows it took the lock once released.
        Sleep(200);
        EXPECT_FALSE(secondHolds);
    }
    second.join();
    EXPECT_TRUE(secondHolds);
}

TEST(WindowsRegistryTest, ValuesKeepTheirTypesAndGo) {
    auto hive = RegistryHive::OpenFullAccess(RegistryHiveName::CurrentUser, true);
    ASSERT_NE(hive, nullptr);
    EXPECT_EQ(RegistryHive::FilePath(RegistryHiveName::CurrentUser), "HKEY_CURRENT_USER");
    const std::string key = "Software\\WebrillPlatformTest\\Sub";
    hive->CreateKey(key);
    EXPECT_TRUE(hive->KeyExists(key));
    // Each type must round-trip byte for byte: a single-byte string, a Dword as four little-endian
    // bytes for 42, and Binary with a zero byte inside, which is why the lengths are given
    // explicitly.
    const RegistryValue values[] = {{RegistryValue::Type::String, "Caf\xE9"},
                                    {RegistryValue::Type::Dword, std::string("\x2A\0\0\0", 4)},
                                    {RegistryValue::Type::Binary, std::string("\x01\x00\xFF", 3)}};
    for (const auto& value : values) {
        // One value name is overwritten with each type in turn, so a stale type left from the
        // previous round would fail the check.
        hive->SetValue(key, "Value", value);
        const auto read = hive->GetValue(key, "Value");
        ASSERT_TRUE(read);
        EXPECT_EQ(read->ValueType, value.ValueType);
        EXPECT_EQ(read->Data, value.Data);
    }
    hive->DeleteValue(key, "Value");
    EXPECT_FALSE(hive->GetValue(key, "Value"));
    EXPECT_FALSE(hive->KeyExists("Software\\WebrillPlatformTest\\Missing"));
    // Removes the whole test tree, Sub included, so a rerun starts clean; the result is not
    // checked.
    RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\WebrillPlatformTest");
}

TEST(WindowsMessageWindowTest, MessagesReachTheHostsWindowOrTimeOut) {
    testing::HostWindow window;
    const WindowHandle handle = window.Handle();
    // A post only says the message was queued; its arrival is confirmed by WaitFor further down.
    EXPECT_TRUE(PostWindowMessage(handle, 1810, 7, 0x80000001u));
    EXPECT_TRUE(SendCopyData(handle, 7, 2, "line"));
    // Waited for before the earlier posted message, which works because WaitFor searches the whole
    // received list rather than taking messages in order.
    const auto data = window.WaitFor(WM_COPYDATA, 2000);
    EXPECT_EQ(data.Bytes, "line");
    EXPECT_EQ(data.Kind, ULONG_PTR{2});
    const auto ready = window.WaitFor(1810, 2000);
    // An lParam with the top bit set must arrive unchanged.
    EXPECT_EQ(ready.LParam, static_cast<LPARAM>(0x80000001u));
    EXPECT_FALSE(PostWindowMessage(0, 1810, 7, 0));
    // A window that does not answer: the send gives up after its time-out.
    window.Block(1500);
    // Gives the window's thread time to take the posted block and start sleeping before the send,
    // so the send meets a busy window.
    Sleep(100);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(SendCopyData(handle, 7, 2, "late", 300));
    // The 300 ms send must fail well before the 1500 ms block ends; the 1200 ms bound leaves room
    // for slow scheduling.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1200));
}

}  // namespace
}  // namespace webrill::platform
