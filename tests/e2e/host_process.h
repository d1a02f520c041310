#pragma once

#include <signal.h>
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace webrill::e2e {

// webrill-host run as a child process in a folder of its own, with its settings file and row store
// there; its listening ports are read from its first lines of output.
class HostProcess {
  public:
    // settings: stored names and values for the INI file; arguments: more command-line arguments.
    HostProcess(const std::filesystem::path& folder, const std::map<std::string, std::string>& settings,
                std::vector<std::string> arguments = {});
    ~HostProcess();

    uint16_t Port(size_t dataSource = 1) const { return ports_.at(dataSource - 1); }
    // SIGTERM (or another signal), then waits for the exit status.
    int Stop(int signal = SIGTERM);
    std::string Stderr() const;
    const std::filesystem::path& Folder() const { return folder_; }
    std::filesystem::path DbFile() const { return folder_ / "rows.sqlite"; }
    pid_t Pid() const { return pid_; }

  private:
    std::filesystem::path folder_;
    pid_t pid_ = -1;
    std::vector<uint16_t> ports_;
};

// Runs webrill-host with these arguments to its end: the exit status, standard output and error.
struct Finished {
    int Status = -1;
    std::string Out;
    std::string Err;
};
Finished RunHost(const std::vector<std::string>& arguments, const std::filesystem::path& folder);

// curl with these arguments; what it printed.
std::string Curl(const std::string& arguments);

// A TCP connection to the port on 127.0.0.1; -1 when it is refused.
int ConnectLoopback(uint16_t port);

// What a raw client received, and whether the host closed the connection (rather than the client
// giving up after five seconds of waiting).
struct Reply {
    std::string Bytes;
    bool Closed = false;
    bool operator==(const Reply&) const = default;
};
// The reply of a host that sent these bytes and closed.
inline Reply ClosedAfter(std::string bytes) {
    return {std::move(bytes), true};
}
void PrintTo(const Reply& reply, std::ostream* out);

// A raw client: connects, sends the pieces with a pause between them, optionally closes its sending
// side, and reads until the host closes the connection (or five seconds pass). A refused connection
// gives "(no connection)", not closed.
Reply Exchange(uint16_t port, const std::vector<std::string>& pieces, int pauseMs = 0,
               bool shutWrite = false);

// The fields column of every stored row, in order.
std::vector<std::string> StoredFields(const std::filesystem::path& db);

}  // namespace webrill::e2e
