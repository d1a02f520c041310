/*
 * Tests TSettingsStore as it saves and loads a configuration object through an INI file, a
 * registry hive or the custom backend. The fixture's Store builds a store from the plug-in's
 * component lines; an empty INI name selects the registry. The tests cover the exact INI layout,
 * lenient reading of values, typed registry values, the fallback from the first registry root to
 * the second, skipping of unresolvable lines, the INI lock across processes, and a file that
 * survives a save killed partway through.
 */
#include "settings/settings_store.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "platform/named_lock.h"
#include "platform/registry_hive.h"
#include "rules/config_object.h"
#include "settings/ini_backend.h"
#include "support/temp_folder.h"

namespace webrill::settings {
namespace {

namespace fs = std::filesystem;

using testing::ReadFile;

class SettingsStoreTest : public ::testing::Test {
  protected:
    // Each component line has the form "component.Property,Stored name", as the lines set in the
    // skipping test show.
    TSettingsStore Store(const std::string& iniFile = {}) {
        TSettingsStore store;
        store.RegistryPath = "\\Software\\Webrill\\";
        store.INIFile = iniFile;
        store.Components = rules::PluginSettingsLines();
        return store;
    }
    testing::TempFolder temp;
    // Bound to temp's path, so temp must stay declared above it: members initialize in declaration
    // order.
    const fs::path& folder = temp.Path();
};

TEST_F(SettingsStoreTest, AFreshSaveWritesOneSectionWithEveryKeyInListOrder) {
    const fs::path ini = folder / "webrill.ini";
    rules::TProxyCodeObject config;
    ASSERT_TRUE(Store(ini).Save(config));
    const std::string text = ReadFile(ini);
    // One "[Common]" section holds every key in component-list order. Booleans are written as
    // True/False, and line breaks in texts are written as %0D%0A.
    const std::string expected =
        "[Common]\n"
        "Left=576\nTop=229\nHeight=415\nWidth=348\n"
        "Open files dir=\nOpen files dir filter index=1\nSave files dir=\nSave files dir filter index=1\n"
        "Parser config=\n"
        "Max request size=65535\nRequest timeout=300\nExport whole header=True\nParse invalid "
        "requests=False\n"
        "Left trim=False\nRight trim=False\nDate format=DD.MM.YYYY\nTime format=HH\":\"NN\":\"SS\n"
        "Date and time format=DD.MM.YYYY HH\":\"NN\":\"SS\nUse current time=False\nUse current date=False\n"
        "Locale ID=1033\n"
        "Filter=\n"
        "Response type=1\nContent type=0\nHTML text=OK%0D%0A\nHTML file=\nHTML folder=\n";
    EXPECT_EQ(text, expected);

    TSettingsStore prefixed = Store((folder / "prefixed.ini").string());
    prefixed.INIFileSectionPrefix = "Source1";
    ASSERT_TRUE(prefixed.Save(config));
    // rfind from position 0 is a starts-with check. The prefix and the section name are joined
    // with a dot.
    EXPECT_EQ(ReadFile(folder / "prefixed.ini").rfind("[Source1.Common]\nLeft=576\n", 0), 0u);
}

TEST_F(SettingsStoreTest, ValuesReadBackFromAnIniFile) {
    const fs::path ini = folder / "webrill.ini";
    // The section and key names differ in case from the saved ones. "1,5" is read as 1.5, "0x3" as
    // hex, and in "a%zz+b" the "+" becomes a space while the malformed "%zz" stays as it is.
    std::ofstream(ini) << "[common]\nmax request size=1,5\nExport Whole Header=false\nHTML text=a%zz+b\n"
                          "Response type=0x3\nLeft=junk\nParse invalid requests=yes\nDate format=\n"
                          "Filter=1||1||^GET||1%0D%0A\n";
    rules::TProxyCodeObject config;
    config.chkParseInv_Checked = true;
    ASSERT_TRUE(Store(ini).Load(config));
    EXPECT_DOUBLE_EQ(config.spMaxSize_Value, 1.5);
    EXPECT_FALSE(config.chkExportAll_Checked);
    EXPECT_EQ(config.edtHTMLResp_Lines, (component::StringList{"a%zz b"}));
    EXPECT_EQ(config.comboRespType_ItemIndex, 3);
    EXPECT_EQ(config.Left, 0);                // unreadable integer text gives 0
    EXPECT_TRUE(config.chkParseInv_Checked);  // "yes" is no Boolean: the line is skipped
    EXPECT_EQ(config.FmtDate_Text, "");       // an empty string is a value
    EXPECT_EQ(config.Filters_Hint, "1||1||^GET||1\r\n");
    EXPECT_EQ(config.Top, 229);  // missing keys leave the defaults
    EXPECT_NE(ReadFile(ini).find("Parse invalid requests=yes"), std::string::npos);  // a load deletes nothing
}

TEST_F(SettingsStoreTest, TheRegistryKeepsTypedValuesAndDropsMistypedOnes) {
    rules::TProxyCodeObject saved;
    saved.spMaxSize_Value = 1024;
    saved.edtHTMLResp_Lines = {" two", "lines "};
    ASSERT_TRUE(Store().Save(saved));
    // The hives live under the test's temp folder, so no real registry is touched.
    EXPECT_TRUE(fs::exists(folder / "lm" / "hive.sqlite"));

    {
        auto hive = platform::RegistryHive::OpenFullAccess(platform::RegistryHiveName::LocalMachine, false);
        ASSERT_TRUE(hive);
        const auto size = hive->GetValue("Software\\Webrill", "max request size");
        ASSERT_TRUE(size);
        // A real value such as the maximum size is stored as binary, and an integer such as Left
        // is stored as a DWORD.
        EXPECT_EQ(size->ValueType, platform::RegistryValue::Type::Binary);
        EXPECT_EQ(hive->GetValue("Software\\Webrill", "Left")->ValueType,
                  platform::RegistryValue::Type::Dword);
        // Each line ends with %0D%0A, and the leading space is written as "+" while the trailing
        // one stays literal.
        EXPECT_EQ(hive->GetValue("Software\\Webrill", "HTML text")->Data, "+two%0D%0Alines %0D%0A");
        // Writes a string where a real belongs, to check below how the load treats a mistyped
        // value.
        hive->SetValue("Software\\Webrill", "Request timeout",
                       {platform::RegistryValue::Type::String, "500"});
    }
    rules::TProxyCodeObject loaded;
    ASSERT_TRUE(Store().Load(loaded));
    EXPECT_DOUBLE_EQ(loaded.spMaxSize_Value, 1024);
    EXPECT_EQ(loaded.edtHTMLResp_Lines, saved.edtHTMLResp_Lines);
    EXPECT_DOUBLE_EQ(loaded.spReqTimeout_Value, 300);  // a REG_SZ where a real belongs is not read...
    auto hive = platform::RegistryHive::OpenFullAccess(platform::RegistryHiveName::LocalMachine, false);
    EXPECT_FALSE(hive->GetValue("Software\\Webrill", "Request timeout"));  // ...and is deleted
}

TEST_F(SettingsStoreTest, TheSecondRootServesWhenTheFirstHasNoFullAccess) {
    // Neither can be opened for writing, not even by root: a folder at the hive's path, or a file
    // that is not a database.
    for (const bool folderInTheWay : {true, false}) {
        // The hive checks below look under own, the folder made here, where the first root ("lm")
        // is blocked and the second ("cu") is free.
        testing::TempFolder own;
        fs::create_directories(own / "lm");
        if (folderInTheWay)
            fs::create_directory(own / "lm" / "hive.sqlite");
        else
            std::ofstream(own / "lm" / "hive.sqlite") << std::string(4096, 'x');
        rules::TProxyCodeObject config;
        config.Width = 777;
        // The save succeeds only because the store falls back to the second root, whose hive file
        // then appears.
        ASSERT_TRUE(Store().Save(config)) << folderInTheWay;
        EXPECT_TRUE(fs::exists(own / "cu" / "hive.sqlite")) << folderInTheWay;
        rules::TProxyCodeObject loaded;
        ASSERT_TRUE(Store().Load(loaded)) << folderInTheWay;
        EXPECT_EQ(loaded.Width, 777) << folderInTheWay;
    }
}

TEST_F(SettingsStoreTest, ALoadWithoutAnyStoredKeyFindsNoRootAndChangesNothing) {
    rules::TProxyCodeObject config;
    config.Left = 1;
    // Nothing is stored yet, so the load fails and Left keeps its 1.
    EXPECT_FALSE(Store().Load(config));
    EXPECT_EQ(config.Left, 1);

    TSettingsStore none = Store();
    none.RegistryRoot = TRegistryRoot::rrNone;
    ASSERT_TRUE(Store().Save(config));  // now the second root would be usable...
    EXPECT_FALSE(none.Load(config));    // ...but a first root mapping to no key fails at once
}

TEST_F(SettingsStoreTest, AnIniFileThatDoesNotExistYetIsReadFromTheRegistry) {
    rules::TProxyCodeObject saved;
    saved.Width = 999;
    // Saved with no INI file, so the value goes to the registry.
    ASSERT_TRUE(Store().Save(saved));
    rules::TProxyCodeObject loaded;
    ASSERT_TRUE(Store((folder / "later.ini").string()).Load(loaded));
    EXPECT_EQ(loaded.Width, 999);
    // The store reads from the registry when the INI file is missing, and the load does not create
    // the file.
    EXPECT_FALSE(fs::exists(folder / "later.ini"));
}

TEST_F(SettingsStoreTest, TheCustomBackendReadsAndWritesNothing) {
    rules::TProxyCodeObject config;
    config.Left = 5;
    EXPECT_TRUE(Store(kCustomIniFile).Load(config));
    EXPECT_TRUE(Store(kCustomIniFile).Save(config));
    EXPECT_EQ(config.Left, 5);
    // Neither call wrote anything: no INI file and no hive appears in the temp folder.
    EXPECT_TRUE(fs::is_empty(folder));
    TSettingsStore empty = Store(kCustomIniFile);
    empty.Components.clear();
    // With no component lines, the save reports failure even on the custom backend.
    EXPECT_FALSE(empty.Save(config));
}

TEST_F(SettingsStoreTest, LinesThatDoNotResolveAreSkippedAndTheRestGoesOn) {
    const fs::path ini = folder / "dialog.ini";
    component::TComponent form(nullptr, "frmOption");
    struct Spin : component::TComponent {
        using TComponent::TComponent;
        double Value = 7;
        const component::PropertyTable& Properties() const override {
            // The table chains the base component's properties and adds Value as a real.
            static const component::PropertyTable table({&TComponent::Properties()},
                                                        {component::RealProperty("Value", &Spin::Value)});
            return table;
        }
    };
    new Spin(&form, "spMaxSize");
    TSettingsStore store = Store(ini.string());
    // The first line names no component and the second names no property; both are skipped, and
    // only the third is written.
    store.Components = {"missing.Value,Gone", "spMaxSize.Nothing,Nope", "spMaxSize.Value,Max request size"};
    ASSERT_TRUE(store.Save(form));
    EXPECT_EQ(ReadFile(ini), "[Common]\nMax request size=7\n");
}

TEST_F(SettingsStoreTest, TheIniLockIsNamedAfterTheFile) {
    // The name is lower-cased, and ':', '\\' and '.' each become '_': "C:\\Data\\Plug.ini" gives
    // "c__data_plug_ini".
    EXPECT_EQ(IniBackend::LockName("C:\\Data\\Plug.ini"), "c__data_plug_ini");
}

// The exit status of a child process that runs fn.
template <class Fn>
int InChildProcess(Fn fn) {
    const pid_t child = fork();
    // _exit ends the child without running exit handlers or the parent's test teardown.
    if (child == 0) _exit(fn());
    int status = 0;
    waitpid(child, &status, 0);
    // A child killed by a signal reports -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(SettingsStoreTest, TheIniLockExcludesASecondProcess) {
    // The lock is tested through its file with flock from a separate process, since the exclusion
    // is claimed between processes.
    const std::string name = IniBackend::LockName((folder / "locked.ini").string());
    const std::string file = platform::NamedLock::LockFilePath(name);
    // 1 when another process holds the lock now, 0 when this one could take it.
    auto heldElsewhere = [&] {
        const int fd = open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        // 2 marks a lock file the child could not open, so it differs from both expected results.
        if (fd < 0) return 2;
        const bool refused = flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
        close(fd);
        return refused ? 1 : 0;
    };
    auto held = std::make_unique<platform::NamedLock>(name);
    EXPECT_EQ(InChildProcess(heldElsewhere), 1);
    held.reset();
    EXPECT_EQ(InChildProcess(heldElsewhere), 0);
    EXPECT_EQ(InChildProcess([&] {
                  platform::NamedLock mine(name);  // does not wait once the lock is free
                  return 0;
              }),
              0);
}

TEST_F(SettingsStoreTest, ASaveKilledMidwayLeavesAReadableFile) {
    const fs::path ini = folder / "killed.ini";
    rules::TProxyCodeObject config;
    ASSERT_TRUE(Store(ini.string()).Save(config));
    // A fixed seed makes the kill times repeat from run to run.
    std::mt19937 random(12345);
    for (int round = 0; round < 20; ++round) {
        const pid_t child = fork();
        if (child == 0) {
            rules::TProxyCodeObject changing;
            // The child saves forever with changing values and sizes (Param_Hint from 0 to 3999
            // bytes), so the kill lands at varying points of a save.
            for (int i = 0;; ++i) {
                changing.Width = i;
                changing.Param_Hint = std::string(static_cast<size_t>(i % 4000), 'x');
                Store(ini.string()).Save(changing);
            }
        }
        // The child is killed at a random moment within 0 to 20 ms.
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 20000));
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        rules::TProxyCodeObject reloaded;
        // Set to -1 first, so reading back 576 proves that the key was read from the file.
        reloaded.Left = -1;
        ASSERT_TRUE(Store(ini.string()).Load(reloaded));
        ASSERT_EQ(reloaded.Left, 576) << "round " << round;  // every key is still there
        ASSERT_EQ(reloaded.edtHTMLResp_Lines, (component::StringList{"OK"}));
    }
}

}  // namespace
}  // namespace webrill::settings
