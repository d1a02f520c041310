/*
 * Turns the command line into HostOptions. CLI11 fills the plain fields and collects the raw
 * --listen texts. ParseListener then turns each text into a Listener, and a default listener is
 * added when none was given. A thread count of zero is replaced by the core count, and CheckPaths
 * rejects file options whose paths cannot be used. ParseHostOptions reports any failure as one
 * line on standard error with status 2, and returns nothing when the host should go on.
 */
#include "host_options.h"

#include <arpa/inet.h>
#include <CLI/CLI.hpp>

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <thread>

namespace webrill::host {

namespace {

// inet_pton parses the text as IPv6 when v6 is set, else as IPv4, and only a return of 1 counts as
// an address. The 16-byte buffer holds either family and is discarded.
bool IsAddress(const std::string& text, bool v6) {
    unsigned char buffer[16];
    return inet_pton(v6 ? AF_INET6 : AF_INET, text.c_str(), buffer) == 1;
}

// The folder a file would be made in exists and is a folder.
bool FolderOfFileExists(const std::string& file) {
    std::error_code error;
    std::filesystem::path folder = std::filesystem::path(file).parent_path();
    // A bare name such as "rows.sqlite" has an empty parent path, so the current folder is checked
    // instead. Because the error_code overload is used, a folder that cannot be examined yields
    // false rather than an exception.
    if (folder.empty()) folder = ".";
    return std::filesystem::is_directory(folder, error);
}

}  // namespace

std::optional<Listener> ParseListener(const std::string& text, std::string& error) {
    Listener listener;
    std::string rest = text;
    const size_t equals = rest.find('=');
    if (equals != std::string::npos) {
        listener.Name = rest.substr(0, equals);
        rest = rest.substr(equals + 1);
        if (listener.Name.find_first_of(";\r\n") != std::string::npos || listener.Name.empty()) {
            error = "'" + listener.Name + "' cannot name a data source (no ';' or line breaks, not empty)";
            return std::nullopt;
        }
    }
    // The last colon separates the port, so an IPv6 address keeps its own colons: "[::1]:8080"
    // gives "[::1]" and "8080".
    const size_t colon = rest.rfind(':');
    if (colon == std::string::npos) {
        error = "'" + text + "' has no port (ADDRESS:PORT)";
        return std::nullopt;
    }
    std::string address = rest.substr(0, colon);
    const std::string port = rest.substr(colon + 1);
    // Brackets mark IPv6 and are stripped before the check. An unbracketed "::1:8080" is split at
    // its last colon, and "::1" is then tested as IPv4, which fails.
    const bool v6 = address.size() >= 2 && address.front() == '[' && address.back() == ']';
    if (v6) address = address.substr(1, address.size() - 2);
    if (!IsAddress(address, v6)) {
        error = "'" + address + "' in '" + text + "' is not an IP address";
        return std::nullopt;
    }
    unsigned value = 0;
    const auto read = std::from_chars(port.data(), port.data() + port.size(), value);
    // from_chars takes no sign or spaces, and the end-pointer test rejects trailing text such as
    // "80x". A number beyond unsigned range sets ec, while anything from 65536 up to that range is
    // caught by the bound.
    if (port.empty() || read.ec != std::errc() || read.ptr != port.data() + port.size() || value > 65535) {
        error = "'" + port + "' in '" + text + "' is not a port (0 to 65535)";
        return std::nullopt;
    }
    listener.Address = address;
    listener.Port = static_cast<uint16_t>(value);
    return listener;
}

std::optional<int> ParseHostOptions(int argc, char** argv, HostOptions& options) {
    CLI::App app(
        "webrill-host: listens on TCP ports, feeds every block a client sends to the Webrill "
        "plug-in, answers the client as the plug-in says and stores every row.",
        "webrill-host");
    // fallthrough lets the main options follow a subcommand, as in "items --plugin ./webrill.so".
    // At most one subcommand may be named.
    app.fallthrough();
    app.require_subcommand(0, 1);
    // run needs no pointer: Command keeps its Run default unless items or options was parsed.
    app.add_subcommand("run", "listen and store rows until SIGINT or SIGTERM (the default)");
    auto* items = app.add_subcommand("items", "print the variables the plug-in declares, then exit");
    auto* dialog = app.add_subcommand("options", "open the plug-in's options dialog, then exit");
    std::vector<std::string> listens;
    app.add_option(
        "--listen", listens,
        "[NAME=]ADDRESS:PORT to listen on, repeatable; data sources 1, 2, ... in order "
        "(default 127.0.0.1:8080; port 0 picks a free one). Example: --listen sensors=0.0.0.0:8080");
    app.add_option("--ini", options.IniFile,
                   "settings file, made by the first save. Example: --ini /etc/webrill/webrill.ini")
        ->capture_default_str();
    app.add_option("--registry-path", options.RegistryPath,
                   "keep the settings in the registry store under this key instead of a file. Example: "
                   "--registry-path Software\\Webrill");
    app.add_option("--language", options.Language, "language of the plug-in's texts. Example: --language DE");
    app.add_option(
        "--plugin", options.PluginPath,
        "the plug-in library (default: webrill.so next to webrill-host). Example: --plugin ./webrill.so");
    app.add_option("--db", options.DbFile,
                   "SQLite file for the rows. Example: --db /var/lib/webrill/rows.sqlite")
        ->capture_default_str();
    app.add_option("--jsonl", options.JsonlFile,
                   "write the rows as JSON Lines to this file ('-': standard output) instead of SQLite. "
                   "Example: --jsonl rows.jsonl");
    app.add_option(
           "--threads", options.Threads,
           "worker threads, each with its own plug-in instance (default: the number of cores). Example: "
           "--threads 4")
        ->check(CLI::Range(1u, 256u));
    app.add_option("--idle-timeout", options.IdleTimeout,
                   "seconds a connection may stay silent (while nothing is being sent to it) before it is "
                   "closed; 0 for no limit. Example: --idle-timeout 10")
        ->capture_default_str()
        ->check(CLI::Range(0u, 86400u));
    app.add_flag("--quiet", options.Quiet, "print neither the declared variables nor notices");
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& help) {
        // app.exit prints the help text and returns its status, which is 0 for --help.
        return app.exit(help);
    } catch (const CLI::ParseError& error) {
        std::fprintf(stderr, "webrill-host: %s (see --help)\n", error.what());
        return 2;
    }
    if (items->parsed()) options.Command = HostCommand::Items;
    if (dialog->parsed()) options.Command = HostCommand::Options;
    // With no --listen the host listens on loopback port 8080 only, as data source 1.
    if (listens.empty()) listens.push_back("127.0.0.1:8080");
    for (const std::string& text : listens) {
        std::string error;
        auto listener = ParseListener(text, error);
        if (!listener) {
            std::fprintf(stderr, "webrill-host: --listen %s\n", error.c_str());
            return 2;
        }
        options.Listeners.push_back(*listener);
    }
    // hardware_concurrency may return 0 when the count is unknown, hence the floor of 1. A count
    // given with --threads was already held to 1 to 256 by its check.
    if (options.Threads == 0) options.Threads = std::max(1u, std::thread::hardware_concurrency());
    if (const std::string problem = CheckPaths(options); !problem.empty()) {
        std::fprintf(stderr, "webrill-host: %s\n", problem.c_str());
        return 2;
    }
    return std::nullopt;
}

// Checks run in a fixed order and only the first problem is returned. The settings file is checked
// unless a registry path replaces it. The plug-in is checked only when one is named. Last comes
// the SQLite file or, when --jsonl is set, the JSON Lines file instead.
std::string CheckPaths(const HostOptions& options) {
    std::error_code error;
    if (options.RegistryPath.empty() && !FolderOfFileExists(options.IniFile))
        return "--ini " + options.IniFile + ": its folder does not exist";
    if (options.RegistryPath.empty() && std::filesystem::is_directory(options.IniFile, error))
        return "--ini " + options.IniFile + ": is a folder";
    if (!options.PluginPath.empty() && !std::filesystem::is_regular_file(options.PluginPath, error))
        return "--plugin " + options.PluginPath + ": no such file";
    if (options.JsonlFile.empty()) {
        if (!FolderOfFileExists(options.DbFile))
            return "--db " + options.DbFile + ": its folder does not exist";
        if (std::filesystem::is_directory(options.DbFile, error))
            return "--db " + options.DbFile + ": is a folder";
    } else if (options.JsonlFile != "-" && !FolderOfFileExists(options.JsonlFile)) {
        // Standard output ('-') has no folder to check.
        return "--jsonl " + options.JsonlFile + ": its folder does not exist";
    }
    return {};
}

}  // namespace webrill::host
