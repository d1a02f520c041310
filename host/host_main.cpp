// webrill-host: the reference host. Listens on TCP ports, feeds every block a client sends to the
// plug-in, answers as the plug-in says and stores every row (SQLite, or JSON Lines).
#include <cstdio>
#include <filesystem>

#include "host_options.h"
#include "host_window.h"
#include "plugin_library.h"
#include "row_sink.h"
#include "server.h"

namespace webrill::host {
namespace {

// The executable's own path is resolved through /proc/self/exe. If that fails, the current
// directory is used instead, and either way the plug-in is webrill.so in that directory.
std::string DefaultPluginPath() {
    std::error_code error;
    const auto self = std::filesystem::canonical("/proc/self/exe", error);
    return ((error ? std::filesystem::current_path() : self.parent_path()) / "webrill.so").string();
}

// Setup failures exit with 2, while PrintItems and ShowOptions return 1 for an outcome the plug-in
// reported.
int Fail(const std::string& line) {
    std::fprintf(stderr, "webrill-host: %s\n", line.c_str());
    return 2;
}

// LOAD and SET-STATE on one instance, as a run would, for the one-shot commands.
void LoadForQuery(const HostOptions& options, PluginInstance& instance) {
    instance.SetInt("HANDLE", 1);
    instance.SetText("ApplicationName", "webrill-host");
    // A registry path, when given, takes the INI file's place.
    if (options.RegistryPath.empty()) {
        instance.SetPath("INI-FILE", options.IniFile);
    } else {
        instance.SetText("RegistryPath", options.RegistryPath);
    }
    if (!options.Language.empty()) instance.SetText("LANGUAGE", options.Language);
    instance.Command("LOAD");
    std::string sources;
    for (size_t i = 0; i < options.Listeners.size(); ++i) {
        const Listener& listener = options.Listeners[i];
        const std::string name =
            listener.Name.empty() ? listener.Address + ":" + std::to_string(listener.Port) : listener.Name;
        sources += std::to_string(i + 1) + ";" + name + ";" + name + "\r\n";
    }
    instance.SetText("DATA-SOURCES-IN-CFG", sources);
    instance.SetInt("RESULT", 1);
    // SET-STATE is asked for the data-parser module only, after RESULT is set to 1.
    instance.Command("SET-STATE", WR_MODULE_BIT(mttDataParser));
}

int PrintItems(const HostOptions& options, const PluginExports& exports) {
    PluginInstance instance(exports, 1, 1);
    LoadForQuery(options, instance);
    // RESULT is set to null before ITEMS, so that ResultText reads what ITEMS leaves there and not
    // the 1 that LoadForQuery stored.
    instance.Params().SetValue("RESULT", abi::VarNull(), true);
    const int32_t result = instance.Command("ITEMS");
    std::printf("%s\n", instance.ResultText().c_str());
    instance.UnloadAndRelease();
    return result == 0 ? 0 : 1;
}

int ShowOptions(const HostOptions& options, const PluginExports& exports) {
    // The plug-in says through its log why a dialog could not be shown.
    HostWindow window([](const HostWindow::Message& message) {
        // Only copy-data messages with bytes are printed, starting after their first byte.
        if (message.Msg == WR_WM_COPYDATA && !message.Bytes.empty())
            std::fprintf(stderr, "webrill-host: %s\n", message.Bytes.c_str() + 1);
    });
    PluginInstance instance(exports, 1, 1);
    instance.SetInt("MessagesProcessorHandle", window.Handle());
    LoadForQuery(options, instance);
    TPluginCallRec rec = instance.DataRecord(WR_MODULE_BIT(mttDataParser));
    exports.ShowOptionsDialog(&rec);
    int status = 0;
    // An accepted dialog exits with 0. A dialog not accepted, or any other result, which means no
    // dialog was shown, exits with 1.
    switch (rec.ResultValue) {
        case WR_DIALOG_ACCEPTED:
            std::printf("webrill-host: the settings were saved\n");
            break;
        case WR_DIALOG_NOT_ACCEPTED:
            std::printf("webrill-host: the settings were not changed\n");
            status = 1;
            break;
        default:
            std::fprintf(stderr, "webrill-host: the plug-in has no options dialog available\n");
            status = 1;
    }
    instance.UnloadAndRelease();
    return status;
}

int RunServer(const HostOptions& options, const PluginExports& exports) {
    std::string error;
    // A JSON Lines file, when given, wins; otherwise rows go to SQLite at the --db path.
    auto sink = options.JsonlFile.empty() ? OpenSqliteSink(options.DbFile, error)
                                          : OpenJsonlSink(options.JsonlFile, error);
    if (!sink)
        return Fail((options.JsonlFile.empty() ? "--db " + options.DbFile : "--jsonl " + options.JsonlFile) +
                    ": " + error);
    {
        // The inner block ends the server before the sink it was handed is closed.
        Server server(options, exports, *sink);
        if (!server.Start(error)) return Fail(error);
        if (!options.Quiet) std::printf("%s\n", server.ItemsText().c_str());
        // The items text is flushed so it is out before Run blocks, even when stdout is a pipe.
        std::fflush(stdout);
        server.Run();
    }
    sink->Close();
    return 0;
}

}  // namespace
}  // namespace webrill::host

int main(int argc, char** argv) {
    using namespace webrill::host;
    HostOptions options;
    // When option parsing yields a status, the process exits with it before any plug-in is loaded.
    if (auto status = ParseHostOptions(argc, argv, options)) return *status;
    const std::string path = options.PluginPath.empty() ? DefaultPluginPath() : options.PluginPath;
    std::string error;
    auto library = PluginLibrary::Load(path, error);
    if (!library) return Fail("--plugin " + path + ": " + error);
    // Items and Options are one-shot commands that return from here; only Run goes on to the
    // server.
    switch (options.Command) {
        case HostCommand::Items:
            return PrintItems(options, library->Exports());
        case HostCommand::Options:
            return ShowOptions(options, library->Exports());
        case HostCommand::Run:
            break;
    }
    return RunServer(options, library->Exports());
}
