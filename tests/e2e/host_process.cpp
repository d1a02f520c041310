/*
 * Runs webrill-host as a child process for the end-to-end tests and drives it the way clients
 * would. HostProcess writes a settings file into its folder and forks the host there, with its
 * output sent to files. It then re-reads the stdout file until one listening line per --listen has
 * appeared; those lines give Port() its numbers. Stop signals and reaps the child, and the
 * destructor does so if a test did not. RunHost runs the host to its end for command-line checks,
 * Curl and Exchange act as HTTP clients, and StoredFields reads the rows back read-only from
 * SQLite.
 */
#include "host_process.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace webrill::e2e {

namespace {

// Reads the whole file as raw bytes; gives an empty string when nothing could be read.
std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

pid_t Spawn(const std::vector<std::string>& arguments, const std::filesystem::path& folder, int outFd,
            int errFd) {
    const pid_t pid = fork();
    // The parent returns here. Only the child continues, pointing its output at the files and
    // running the host.
    if (pid != 0) return pid;
    dup2(outFd, 1);
    dup2(errFd, 2);
    // The child works in the folder, so relative paths such as rows.sqlite resolve there. Status
    // 127 marks a failed chdir or execv.
    if (chdir(folder.c_str()) != 0) _exit(127);
    // No display: an options dialog must never wait for a user here.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        unsetenv(name);
    std::vector<char*> argv;
    std::string program = WEBRILL_HOST_PATH;
    argv.push_back(program.data());
    // execv needs mutable char pointers, so the arguments are copied. The copies live until execv
    // replaces the process.
    std::vector<std::string> copies = arguments;
    for (std::string& argument : copies)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
}

}  // namespace

HostProcess::HostProcess(const std::filesystem::path& folder,
                         const std::map<std::string, std::string>& settings,
                         std::vector<std::string> arguments)
    : folder_(folder) {
    std::filesystem::create_directories(folder_);
    std::ofstream ini(folder_ / "webrill.ini");
    ini << "[Common]\n";
    for (const auto& [name, value] : settings)
        ini << name << "=" << value << "\n";
    ini.close();
    // With no arguments, the host gets one listener on a port the system picks.
    if (arguments.empty()) arguments = {"--listen", "127.0.0.1:0"};
    // The settings file by its whole path: the plug-in gets the folder's name, whatever its letters.
    arguments.insert(arguments.end(),
                     {"--ini", (folder_ / "webrill.ini").string(), "--db", "rows.sqlite", "--quiet"});
    // Two worker threads unless the caller chose a number.
    if (std::find(arguments.begin(), arguments.end(), "--threads") == arguments.end())
        arguments.insert(arguments.end(), {"--threads", "2"});
    // Each --listen gives one listening line to wait for, named or not.
    const auto listens =
        static_cast<size_t>(std::count(arguments.begin(), arguments.end(), std::string("--listen")));
    const int out = open((folder_ / "stdout.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open((folder_ / "stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_ = Spawn(arguments, folder_, out, err);
    // The child has its own copies of the descriptors; the parent closes its own.
    close(out);
    close(err);
    // The host prints one "... listening on ADDRESS:PORT" line per listener once it accepts.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (ports_.size() < listens && std::chrono::steady_clock::now() < deadline) {
        // The file is parsed again from the start each time, so the list is rebuilt rather than
        // added to. The port is the text after the line's last colon.
        ports_.clear();
        std::istringstream lines(ReadAll(folder_ / "stdout.txt"));
        for (std::string line; std::getline(lines, line);) {
            if (line.find("listening on") != std::string::npos)
                ports_.push_back(static_cast<uint16_t>(std::stoi(line.substr(line.rfind(':') + 1))));
        }
        if (ports_.size() < listens) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Throws only when no port appeared in ten seconds. With fewer ports than listeners, Port()
    // for a missing one throws out_of_range from at().
    if (ports_.empty()) throw std::runtime_error("webrill-host did not start: " + Stderr());
}

HostProcess::~HostProcess() {
    if (pid_ > 0) Stop();
}

int HostProcess::Stop(int signal) {
    // pid_ is set to -1 after reaping, so a second Stop, such as the destructor's, returns -1 and
    // signals nothing.
    if (pid_ <= 0) return -1;
    kill(pid_, signal);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    // A death by signal gives 128 plus the signal number, e.g. 137 for SIGKILL.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string HostProcess::Stderr() const {
    return ReadAll(folder_ / "stderr.txt");
}

Finished RunHost(const std::vector<std::string>& arguments, const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    const int out = open((folder / "run-out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open((folder / "run-err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const pid_t pid = Spawn(arguments, folder, out, err);
    close(out);
    close(err);
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by a signal reports status -1.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadAll(folder / "run-out.txt"),
            ReadAll(folder / "run-err.txt")};
}

std::string Curl(const std::string& arguments) {
    // popen runs the command through the shell, so callers quote their own arguments. -s keeps
    // progress output off the result, and --max-time bounds each call to ten seconds.
    FILE* pipe = popen(("curl -s --max-time 10 " + arguments).c_str(), "r");
    std::string output;
    char chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0)
        output.append(chunk, n);
    pclose(pipe);
    return output;
}

int ConnectLoopback(uint16_t port) {
    // SOCK_CLOEXEC keeps test sockets out of host processes forked later.
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

void PrintTo(const Reply& reply, std::ostream* out) {
    *out << (reply.Closed ? "closed after " : "still open after ") << ::testing::PrintToString(reply.Bytes);
}

Reply Exchange(uint16_t port, const std::vector<std::string>& pieces, int pauseMs, bool shutWrite) {
    const int fd = ConnectLoopback(port);
    if (fd < 0) return {"(no connection)", false};
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (i > 0 && pauseMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
        // MSG_NOSIGNAL makes a closed peer return an error instead of raising SIGPIPE. Sending
        // stops there, but the reading still happens.
        if (send(fd, pieces[i].data(), pieces[i].size(), MSG_NOSIGNAL) < 0) break;
    }
    if (shutWrite) shutdown(fd, SHUT_WR);
    Reply reply;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    char chunk[4096];
    while (!reply.Closed && std::chrono::steady_clock::now() < deadline) {
        pollfd ready{fd, POLLIN, 0};
        // The 100 ms poll lets the loop check the five-second deadline even when no bytes arrive.
        if (poll(&ready, 1, 100) <= 0) continue;
        const ssize_t n = recv(fd, chunk, sizeof chunk, 0);
        if (n > 0)
            reply.Bytes.append(chunk, static_cast<size_t>(n));
        else
            reply.Closed = true;  // an orderly close, or a reset
    }
    close(fd);
    return reply;
}

std::vector<std::string> StoredFields(const std::filesystem::path& db) {
    std::vector<std::string> rows;
    sqlite3* handle = nullptr;
    // Opens read-only, so a database that does not exist yet gives no rows instead of creating
    // one.
    if (sqlite3_open_v2(db.c_str(), &handle, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(handle);
        return rows;
    }
    // Waits up to five seconds on a lock held by a running host instead of failing at once; some
    // tests read while the host runs.
    sqlite3_busy_timeout(handle, 5000);
    sqlite3_stmt* query = nullptr;
    if (sqlite3_prepare_v2(handle, "SELECT fields FROM rows ORDER BY id", -1, &query, nullptr) == SQLITE_OK) {
        while (sqlite3_step(query) == SQLITE_ROW)
            rows.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(query, 0)));
    }
    sqlite3_finalize(query);
    sqlite3_close(handle);
    return rows;
}

}  // namespace webrill::e2e
