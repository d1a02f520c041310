#pragma once

// A Windows host that knows only abi.h (and the list code every host links): webrill.dll loaded
// with LoadLibrary, the send functions and the exception hook exported by the program
// (host_exports.cpp), a hidden message window with its loop, and the commands of a host's life.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <string>

#include "abi/params_list.h"
#include "abi/variant.h"
#include "host_exports.h"
#include "host_window.h"
#include "webrill/abi.h"

namespace webrill::testing {

using webrill::abi::ParamsList;

inline void SetText(TzunParamsList* list, const char* name, const std::string& text) {
    ParamsList(list).SetValue(name, webrill::abi::Variant::Adopt(webrill::abi::VarOleText(text)).Raw(), true);
}

// GetProcAddress's FARPROC in the export's type, through the generic function type.
template <class Fn>
Fn ExportOf(HMODULE library, const char* name) {
    return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(GetProcAddress(library, name)));
}

inline std::string ProgramFileName() {
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    return std::filesystem::path(std::string(path, length)).filename().string();
}

// A folder of its own for a test's settings file, removed afterwards.
class TempFolder {
  public:
    TempFolder() {
        char base[MAX_PATH];
        GetTempPathA(MAX_PATH, base);
        path_ = std::filesystem::path(base) /
                ("webrill-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++count_));
        std::filesystem::create_directories(path_);
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    std::string File(const char* name) const { return (path_ / name).string(); }

  private:
    std::filesystem::path path_;
    static inline int count_ = 0;
};

class WindowsHostTest : public ::testing::Test {
  protected:
    void SetUp() override {
        LoadLibraryFrom(WEBRILL_DLL_PATH);
        rec.RecSize = sizeof rec;
        rec.InstanceId = 9;
        rec.HostContext = 1234;
        rec.Params = params.Raw();
    }
    // The plug-in from that file instead of the one loaded, with its exports.
    void LoadLibraryFrom(const std::string& path) {
        if (library != nullptr) FreeLibrary(library);
        library = LoadLibraryA(path.c_str());
        ASSERT_NE(library, nullptr) << "LoadLibrary failed with " << GetLastError();
        execute = ExportOf<TExecutePluginCommand>(library, "ExecutePluginCommand");
        processData = ExportOf<TProcessData>(library, "ProcessData");
        getData = ExportOf<TGetData>(library, "GetData");
        getLogEx = ExportOf<TGetLogEx>(library, "GetLogEx");
        ASSERT_TRUE(execute && processData && getData && getLogEx);
    }
    void TearDown() override {
        if (library != nullptr) FreeLibrary(library);
    }
    int32_t Command(const char* name) {
        SetText(params.Raw(), "COMMAND", name);
        return execute(&rec);
    }
    // LOAD with the settings file and the message window, then SET-STATE for a parser.
    void LoadAsParser(const std::string& iniFile) {
        ParamsList(params.Raw())
            .SetValue("MessagesProcessorHandle", webrill::abi::VarInt32(window.Handle()), true);
        SetText(params.Raw(), "ApplicationName", ProgramFileName());
        SetText(params.Raw(), "INI-FILE", iniFile);
        ASSERT_EQ(Command("LOAD"), 0);
        SwitchOnAsParser();
    }
    // SET-STATE for a parser of one data source.
    void SwitchOnAsParser() {
        rec.ModuleTypes = WR_MODULE_BIT(mttDataParser);
        SetText(params.Raw(), "DATA-SOURCES-IN-CFG", "1;Port 8080;Port 8080 on 127.0.0.1");
        ParamsList(params.Raw()).SetValue("RESULT", webrill::abi::VarInt32(1), true);
        ASSERT_EQ(Command("SET-STATE"), 0);
    }
    // The ITEMS text: the variables the instance declares.
    std::string DeclaredItems() {
        ParamsList(params.Raw()).SetValue("RESULT", webrill::abi::VarNull(), true);
        EXPECT_EQ(Command("ITEMS"), 0);
        return webrill::abi::VarToText(ParamsList(params.Raw()).GetValue("RESULT").Raw());
    }
    // An export call without data: the plug-in logs "No data for processing" at once.
    void ExportWithoutData() {
        webrill::abi::OwnedParamsList empty;
        TPluginCallRec call = rec;
        call.ModuleTypes = WR_MODULE_BIT(mttDataExport);
        call.DataType = WR_DATA_LIST;
        call.Data = empty.Raw();
        EXPECT_EQ(processData(&call), 0);
    }
    void UnloadAndRelease() {
        rec.ModuleTypes = 0;
        EXPECT_EQ(Command("UNLOAD"), 0);
        rec.ReleaseFlag = WR_RELEASE_FLAG;
        Command("UNLOAD");
    }

    HMODULE library = nullptr;
    TExecutePluginCommand execute = nullptr;
    TProcessData processData = nullptr;
    TGetData getData = nullptr;
    TGetLogEx getLogEx = nullptr;
    webrill::abi::OwnedParamsList params;
    TPluginCallRec rec{};
    HostWindow window;
    TempFolder folder;
};

}  // namespace webrill::testing
