#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace webrill::host {

// One listening socket; each is a data source, numbered from 1 in the order given.
struct Listener {
    std::string Name;     // the NAME of NAME=ADDRESS:PORT; empty: the address and port it listens on
    std::string Address;  // an IPv4 or IPv6 address (without brackets)
    uint16_t Port = 0;    // 0 asks the system for a free port
};

// Reads "[NAME=]ADDRESS:PORT" ("[::1]:8080" for IPv6); nothing, with the reason, when it is not one.
std::optional<Listener> ParseListener(const std::string& text, std::string& error);

enum class HostCommand { Run, Items, Options };

struct HostOptions {
    HostCommand Command = HostCommand::Run;
    std::vector<Listener> Listeners;
    std::string IniFile = "./webrill.ini";
    std::string RegistryPath;  // when set, settings live in the registry store
    std::string Language;
    std::string PluginPath;  // empty: webrill.so next to the executable
    std::string DbFile = "./webrill-rows.sqlite";
    std::string JsonlFile;      // when set, rows go there ("-": standard output) instead of SQLite
    unsigned Threads = 0;       // 0: the number of cores
    unsigned IdleTimeout = 60;  // seconds a connection may send nothing before it is closed; 0: no limit
    bool Quiet = false;
};

// Parses the command line. Returns the exit status to end with at once (0 after --help, 2 for a
// bad argument, with one line on standard error), or nothing to go on.
std::optional<int> ParseHostOptions(int argc, char** argv, HostOptions& options);

// One line for an option whose path cannot be used; empty when every path is usable.
std::string CheckPaths(const HostOptions& options);

}  // namespace webrill::host
