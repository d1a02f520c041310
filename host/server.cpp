/*
 * Runs the host's network side. There is one Worker per thread, and each has its own event loop,
 * plug-in instance and one SO_REUSEPORT listening socket per configured address, so the kernel
 * spreads connections and each is served on the thread that accepted it. Start builds the message
 * window, the workers and their listeners, then loads each instance with the data-source list; Run
 * starts one thread per loop and blocks on a self-pipe until SIGINT or SIGTERM. Bytes from a
 * connection go through Feed into the plug-in, whose rows are gathered per round and handed to the
 * RowSink, while that connection's answers are held until its rows are stored. Plug-in callbacks
 * and window messages may arrive on any thread and are routed to the owning worker by host
 * context, and Shutdown closes listeners, drains briefly, then releases instances and closes what
 * is left.
 */
#include "server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <future>

#include "connection.h"
#include "stored_rows.h"

namespace webrill::host {

namespace {

constexpr auto kDrainTime = std::chrono::seconds(1);  // open requests may finish this long at shutdown
// Shutdown checks the open-connection count this often while it waits for requests to finish.
constexpr auto kDrainPoll = std::chrono::milliseconds(10);
// A listener paused by a failed accept is watched again on the next tick, so this is also its
// retry period.
constexpr auto kAcceptPause = std::chrono::milliseconds(100);  // also the loops' tick
// Caps the accepts per readiness event, so one busy listener does not keep its thread from the
// loop's other sockets.
constexpr int kAcceptsPerWakeUp = 32;

// Read by the exported host functions through ActiveServer; atomic because those may call in from
// any thread.
std::atomic<Server*> gActiveServer{nullptr};
// Self-pipe: the signal handler writes to end 1 and Run blocks reading end 0; both are -1 until
// Run creates the pipe.
int gSignalPipe[2] = {-1, -1};

// Does nothing but write one byte, which is async-signal-safe; the result is ignored, since a full
// pipe already holds a wake-up byte.
void OnStopSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const auto written = write(gSignalPipe[1], &byte, 1);
}

// Maps the first byte of a plug-in log line to the level name printed; any byte other than 1 or 2
// prints as notice.
const char* LevelName(char levelByte) {
    switch (levelByte) {
        case 1:
            return "error";
        case 2:
            return "problem";
        default:
            return "notice";
    }
}

std::string AddressText(const sockaddr_storage& address) {
    char ip[INET6_ADDRSTRLEN] = "";
    if (address.ss_family == AF_INET6) {
        const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
        inet_ntop(AF_INET6, &v6.sin6_addr, ip, sizeof ip);
        return "[" + std::string(ip) + "]:" + std::to_string(ntohs(v6.sin6_port));
    }
    const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
    inet_ntop(AF_INET, &v4.sin_addr, ip, sizeof ip);
    return std::string(ip) + ":" + std::to_string(ntohs(v4.sin_port));
}

// "127.0.0.1", "::" and the like with a port; false for anything that is not a numeric address.
bool SocketAddress(const std::string& text, uint16_t port, sockaddr_storage& address, socklen_t& size) {
    // Zeroed first so bytes the chosen family does not set, such as IPv6 flow info and scope id,
    // are zero.
    address = {};
    auto& v4 = reinterpret_cast<sockaddr_in&>(address);
    if (inet_pton(AF_INET, text.c_str(), &v4.sin_addr) == 1) {
        v4.sin_family = AF_INET;
        v4.sin_port = htons(port);
        size = sizeof v4;
        return true;
    }
    auto& v6 = reinterpret_cast<sockaddr_in6&>(address);
    if (inet_pton(AF_INET6, text.c_str(), &v6.sin6_addr) == 1) {
        v6.sin6_family = AF_INET6;
        v6.sin6_port = htons(port);
        size = sizeof v6;
        return true;
    }
    return false;
}

// A non-blocking listening socket on the address, shared by the workers (SO_REUSEPORT); -1 with
// the reason in error.
int ListeningSocket(const sockaddr_storage& address, socklen_t size, std::string& error) {
    // SO_REUSEPORT lets every worker bind its own socket to the same address and port;
    // SO_REUSEADDR allows binding while old connections on the port are in TIME_WAIT.
    const int fd = socket(address.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    const int on = 1;
    if (fd < 0 || setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
        setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &on, sizeof on) != 0 ||
        bind(fd, reinterpret_cast<const sockaddr*>(&address), size) != 0 || listen(fd, SOMAXCONN) != 0) {
        // The errno of the first step that failed is reported, and a socket already made is
        // closed, so nothing leaks on failure.
        error = std::strerror(errno);
        if (fd >= 0) close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

void SetActiveServer(Server* server) {
    gActiveServer = server;
}

Server* ActiveServer() {
    return gActiveServer;
}

ListeningPort::ListeningPort(Server& server, Worker& worker, int socket, uint32_t dataSourceId)
    : server_(server), worker_(worker), socket_(socket), dataSourceId_(dataSourceId) {}

// Closing here ties the socket's life to the ListeningPort that owns it.
ListeningPort::~ListeningPort() {
    Close();
}

// Accepts up to kAcceptsPerWakeUp connections and hands each to Server::Accepted, which starts it
// on this same worker.
void ListeningPort::OnEvents(uint32_t) {
    for (int i = 0; i < kAcceptsPerWakeUp; ++i) {
        sockaddr_storage peer{};
        socklen_t size = sizeof peer;
        // Non-blocking from the start, and the peer's address with it: no call of its own for either.
        const int fd =
            accept4(socket_, reinterpret_cast<sockaddr*>(&peer), &size, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd >= 0) {
            server_.Accepted(worker_, fd, dataSourceId_, AddressText(peer));
            continue;
        }
        // An interrupted call or a peer that aborted before accept only loses that one attempt;
        // the next is tried.
        if (errno == EINTR || errno == ECONNABORTED) continue;
        // EAGAIN means the backlog is empty. Any other error, such as running out of descriptors,
        // pauses the port: it leaves the loop so the same error cannot wake it again at once,
        // until Tick calls Resume.
        if (errno != EAGAIN) {
            server_.AcceptFailed(*this, errno);
            paused_ = true;
            worker_.Loop.Forget(socket_);
        }
        return;
    }
}

void ListeningPort::Resume() {
    // A port not paused, or already closed, is left alone; if Watch fails the port stays paused
    // and is tried again next tick.
    if (!paused_ || socket_ < 0) return;
    paused_ = !worker_.Loop.Watch(socket_, *this, EPOLLIN);
}

void ListeningPort::Close() {
    if (socket_ < 0) return;
    // Setting socket_ to -1 makes a second Close, and any later Resume, do nothing.
    close(socket_);
    socket_ = -1;
}

// Instance is built with index + 1 for both of its last arguments; Server::WorkerOf takes host
// contexts counting from 1, so context 1 names the worker at index 0.
Worker::Worker(const PluginExports& exports, uint32_t index) : Instance(exports, index + 1, index + 1) {}

// Moves the connection into closed_ rather than destroying it, so it lives until EndRound calls
// DropClosed; an unknown id does nothing.
void Worker::Forget(uint32_t clientId) {
    auto found = Connections.find(clientId);
    if (found == Connections.end()) return;
    closed_.push_back(std::move(found->second));
    Connections.erase(found);
}

// Called from the RowSink's completion callback on the writer thread. Only the call that finds
// stored_ empty posts a ReleaseStored task; batches arriving before that task runs join the same
// list and are released by it.
void Worker::ReleaseAfterStore(std::vector<std::shared_ptr<Connection>> connections) {
    bool first = false;
    {
        std::lock_guard lock(releaseMutex_);
        first = stored_.empty();
        stored_.insert(stored_.end(), std::make_move_iterator(connections.begin()),
                       std::make_move_iterator(connections.end()));
    }
    if (first) Loop.Post([this] { ReleaseStored(); });
}

void Worker::ReleaseStored() {
    std::vector<std::shared_ptr<Connection>> released;
    {
        std::lock_guard lock(releaseMutex_);
        // The list is swapped out under the lock and released outside it, so ReleaseWrites never
        // runs with releaseMutex_ held.
        released.swap(stored_);
    }
    for (auto& connection : released)
        connection->ReleaseWrites();
}

Server::Server(const HostOptions& options, const PluginExports& exports, RowSink& sink)
    : options_(options), exports_(exports), sink_(sink) {}

Server::~Server() {
    // Clears the global so host functions no longer reach a destroyed server.
    SetActiveServer(nullptr);
}

// Order matters: the window exists before LoadInstance passes its handle, the listeners before the
// instances get the data-source list they produce, and the active server is set before any
// instance loads.
bool Server::Start(std::string& error) {
    window_ = std::make_unique<HostWindow>(
        [this](const HostWindow::Message& message) { OnWindowMessage(message); });
    if (!window_->Valid()) {
        error = "cannot make the message window socket";
        return false;
    }
    for (unsigned i = 0; i < options_.Threads; ++i) {
        workers_.push_back(std::make_unique<Worker>(exports_, i));
        if (!workers_.back()->Loop.Valid()) {
            error = std::string("cannot make an event loop: ") + std::strerror(errno);
            return false;
        }
    }
    std::string dataSources;
    if (!Listen(dataSources, error)) return false;
    // Flushes the listening lines printed by Listen before the instances load.
    std::fflush(stdout);
    SetActiveServer(this);
    for (auto& worker : workers_)
        LoadInstance(*worker, dataSources);
    return true;
}

bool Server::Listen(std::string& dataSources, std::string& error) {
    for (size_t i = 0; i < options_.Listeners.size(); ++i) {
        const auto& listener = options_.Listeners[i];
        const std::string asked = "--listen " + listener.Address + ":" + std::to_string(listener.Port) + ": ";
        sockaddr_storage address{};
        socklen_t size = 0;
        if (!SocketAddress(listener.Address, static_cast<uint16_t>(listener.Port), address, size)) {
            error = asked + "not an IP address";
            return false;
        }
        for (auto& worker : workers_) {
            const int fd = ListeningSocket(address, size, error);
            if (fd < 0) {
                error = asked + error;
                return false;
            }
            // Port 0: the first socket's port is everyone's.
            size = sizeof address;
            // Overwrites address with the bound one, so with port 0 the later workers bind the
            // kernel-chosen port and the printed text shows it; size was reset to the full storage
            // so either family fits.
            getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
            // Data source id i + 1 matches the number written for this listener into dataSources
            // below.
            auto& added = worker->Listeners.emplace_back(
                std::make_unique<ListeningPort>(*this, *worker, fd, static_cast<uint32_t>(i + 1)));
            if (!worker->Loop.Watch(fd, *added, EPOLLIN)) {
                error = asked + std::strerror(errno);
                return false;
            }
        }
        const std::string where = AddressText(address);
        const std::string name = listener.Name.empty() ? where : listener.Name;
        dataSources += std::to_string(i + 1) + ";" + name + ";" + name + " on " + where + "\r\n";
        std::printf("webrill-host: data source %zu (%s) listening on %s\n", i + 1, name.c_str(),
                    where.c_str());
    }
    return true;
}

// Sets the load parameters, runs LOAD, then sets the data sources and runs SET-STATE with the
// data-parser bit; the registry path is used when given, otherwise the INI file.
void Server::LoadInstance(Worker& worker, const std::string& dataSources) {
    PluginInstance& instance = worker.Instance;
    instance.SetInt("HANDLE", 1);
    instance.SetText("ApplicationName", "webrill-host");
    if (!options_.RegistryPath.empty()) {
        instance.SetText("RegistryPath", options_.RegistryPath);
    } else {
        instance.SetPath("INI-FILE", options_.IniFile);
    }
    instance.SetInt("MessagesProcessorHandle", window_->Handle());
    if (!options_.Language.empty()) instance.SetText("LANGUAGE", options_.Language);
    instance.Command("LOAD");
    instance.SetText("DATA-SOURCES-IN-CFG", dataSources);
    instance.SetInt("RESULT", 1);
    instance.Command("SET-STATE", WR_MODULE_BIT(mttDataParser));
}

std::string Server::ItemsText() {
    PluginInstance& instance = workers_.front()->Instance;
    // RESULT is set to null first, so the text read back is what ITEMS put there; the first worker
    // is used, so Start must have succeeded.
    instance.Params().SetValue("RESULT", abi::VarNull(), true);
    instance.Command("ITEMS");
    return instance.ResultText();
}

void Server::Run() {
    // SIGINT and SIGTERM only wake this thread, whichever thread the kernel gives them to.
    if (pipe2(gSignalPipe, O_CLOEXEC) != 0) return;
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    for (auto& worker : workers_) {
        // Each thread runs one worker's loop, with Tick every kAcceptPause and EndRound after each
        // round of events and tasks.
        threads_.emplace_back([this, &worker = *worker] {
            worker.Loop.Run(
                kAcceptPause, [this, &worker] { Tick(worker); }, [this, &worker] { EndRound(worker); });
        });
    }
    char byte = 0;
    // Blocks until the handler writes; a read interrupted by the signal itself is retried.
    while (read(gSignalPipe[0], &byte, 1) < 0 && errno == EINTR) {
    }
    // Shutdown runs while the loops still run, because it posts work to them and waits for it;
    // only then are the loops stopped and joined.
    Shutdown();
    for (auto& worker : workers_)
        worker->Loop.Stop();
    for (auto& thread : threads_)
        thread.join();
    // With the default handlers back, a later SIGINT or SIGTERM ends the process.
    signal(SIGINT, SIG_DFL);
    signal(SIGTERM, SIG_DFL);
    close(gSignalPipe[0]);
    close(gSignalPipe[1]);
}

void Server::Accepted(Worker& worker, int socket, uint32_t dataSourceId, std::string address) {
    // A success clears acceptFailing_ so a later failure is reported again. Client ids come from
    // one counter shared by all workers, so they are distinct across threads and start at 1.
    acceptFailing_ = false;
    std::make_shared<Connection>(*this, worker, socket, dataSourceId, ++nextClientId_, std::move(address))
        ->Start();
}

void Server::AcceptFailed(ListeningPort&, int error) {
    // Out of descriptors (or memory), the same accept would fail again at once: the listener rests
    // until the next tick while the connections that are open finish and free theirs.
    if (!acceptFailing_.exchange(true))
        std::fprintf(stderr, "webrill-host: cannot accept connections (%s); trying again every %lld ms\n",
                     std::strerror(error), static_cast<long long>(kAcceptPause.count()));
}

// Resumes paused listeners, then, unless IdleTimeout is 0, closes connections idle for more than
// IdleTimeout seconds; pointers are collected first so a close can change Connections without
// disturbing the walk.
void Server::Tick(Worker& worker) {
    for (auto& listener : worker.Listeners)
        listener->Resume();
    if (options_.IdleTimeout == 0) return;
    const auto now = std::chrono::steady_clock::now();
    const auto limit = std::chrono::seconds(options_.IdleTimeout);
    std::vector<Connection*> open;
    for (auto& [client, connection] : worker.Connections)
        open.push_back(connection.get());
    for (Connection* connection : open)
        connection->CloseIfIdle(now, limit);
}

// Fills a data record for this worker's instance with the connection's ids, address and bytes,
// runs the plug-in on it and takes the rows it returns.
void Server::Feed(Worker& worker, Connection& connection, const char* bytes, size_t size) {
    TPluginCallRec rec = worker.Instance.DataRecord(WR_MODULE_BIT(mttDataParser));
    rec.DataSourceId = connection.DataSourceId;
    rec.ClientId = connection.ClientId;
    // At most size - 1 characters are copied, leaving the field's last byte untouched.
    connection.Address.copy(rec.ClientAddress, sizeof rec.ClientAddress - 1);
    rec.DataType = WR_DATA_TEXT;
    rec.Data = const_cast<char*>(bytes);
    rec.DataSize = static_cast<int32_t>(size);
    // The answer waits until the request's row is committed: a response the client got always has
    // its row, even if the host is killed right after.
    connection.HoldWrites();
    exports_.ProcessData(&rec);
    std::vector<StoredRow> rows;
    if (rec.ResultType == WR_DATA_LIST && rec.ResultValue != 0)
        rows = TakeRows(reinterpret_cast<TzunParamsList*>(rec.ResultValue), connection.DataSourceId,
                        connection.ClientId);
    // With no rows, the answers held just above may leave at once.
    if (rows.empty()) return connection.ReleaseWrites();
    // The rows of one round of events go to the writer together: one wake-up, one transaction.
    for (StoredRow& row : rows)
        worker.RoundRows.push_back(std::move(row));
    // The held reference keeps the connection alive, even if it closes, until its rows are stored
    // and ReleaseWrites runs.
    worker.RoundHeld.push_back(connection.shared_from_this());
}

void Server::EndRound(Worker& worker) {
    worker.DropClosed();
    // Closed connections are dropped first, now that every event of the round has been handled.
    if (worker.RoundRows.empty()) return;
    // One worker commits its rows itself when the writer is idle; several would wait on each other.
    if (workers_.size() == 1 && sink_.StoreNow(worker.RoundRows)) {
        worker.RoundRows.clear();
        std::vector<std::shared_ptr<Connection>> held;
        held.swap(worker.RoundHeld);
        for (auto& connection : held)
            connection->ReleaseWrites();
        return;
    }
    std::vector<StoredRow> rows;
    rows.swap(worker.RoundRows);
    // The round's rows and held connections move into one Write; its callback, run after the
    // commit, hands the connections back through ReleaseAfterStore.
    sink_.Write(std::move(rows), [&worker, held = std::move(worker.RoundHeld)]() mutable {
        worker.ReleaseAfterStore(std::move(held));
    });
    // Clearing puts the moved-from vector in a known empty state for the next round.
    worker.RoundHeld.clear();
}

void Server::StoreRows(const TPluginCallRec& rec, uint32_t dataSourceId, uint32_t clientId) {
    if (rec.ResultType != WR_DATA_LIST || rec.ResultValue == 0) return;
    // Rows with no held answer, so Write is given no completion callback.
    sink_.Write(TakeRows(reinterpret_cast<TzunParamsList*>(rec.ResultValue), dataSourceId, clientId));
}

// GetData may fill rec with rows the plug-in has ready; they take the ids it sets in rec unless a
// row names its own. Shutdown calls this with handle 0.
void Server::FetchRows(Worker& worker, uint32_t handle) {
    TPluginCallRec rec = worker.Instance.DataRecord(WR_MODULE_BIT(mttDataParser));
    rec.DataSourceId = handle;
    exports_.GetData(&rec);
    StoreRows(rec, rec.DataSourceId, rec.ClientId);
}

Worker* Server::WorkerOf(uint32_t hostContext) {
    // Host contexts count from 1, so context 2 is workers_[1]; 0 or anything past the worker count
    // gives nullptr, and the caller ignores the call.
    if (hostContext == 0 || hostContext > workers_.size()) return nullptr;
    return workers_[hostContext - 1].get();
}

void Server::Send(uint32_t hostContext, uint32_t clientId, std::string bytes) {
    Worker* worker = WorkerOf(hostContext);
    if (worker == nullptr) return;
    // An unknown client id drops the bytes.
    auto send = [worker, clientId](std::string& text) {
        auto found = worker->Connections.find(clientId);
        if (found != worker->Connections.end()) found->second->QueueWrite(std::move(text));
    };
    // The plug-in answers from within ProcessData, on the worker's own thread: no hand-off.
    if (worker->Loop.OnLoopThread()) return send(bytes);
    // From another thread, the bytes move into a task on the worker's loop, the only thread that
    // touches Connections.
    worker->Loop.Post([send, bytes = std::move(bytes)]() mutable { send(bytes); });
}

void Server::RequestClose(uint32_t hostContext, uint32_t clientId) {
    Worker* worker = WorkerOf(hostContext);
    if (worker == nullptr) return;
    // The lookup runs through the worker's loop; the connection closes once its queued writes have
    // gone, and an unknown id does nothing.
    worker->Loop.Dispatch([worker, clientId] {
        auto found = worker->Connections.find(clientId);
        if (found != worker->Connections.end()) found->second->CloseAfterWrites();
    });
}

void Server::OnWindowMessage(const HostWindow::Message& message) {
    Worker* worker = WorkerOf(message.WParam);
    // Messages for an unknown worker are ignored, as is everything once releasing_ is set.
    // Data-ready becomes a FetchRows task on the worker, since GetData runs on that thread; log
    // text is printed on the calling thread.
    if (worker == nullptr || releasing_) return;
    if (message.Msg == WR_MSG_DATA_READY) {
        const auto handle = static_cast<uint32_t>(message.LParam);
        worker->Loop.Post([this, worker, handle] { FetchRows(*worker, handle); });
    } else if (message.Msg == WR_WM_COPYDATA) {
        PrintLogText(message.Bytes);
    } else if (message.Msg == WR_MSG_LOG_WAITING) {
        // The log queue has a lock of its own: reading it here does not disturb the worker.
        PrintLogText(ReadLogText(exports_, worker->Instance.InstanceId()));
    }
}

// Splits text at CRLF; each non-empty line starts with a level byte, so byte 1 followed by disk
// full prints [error] disk full. With Quiet, levels 3 and up are skipped.
void Server::PrintLogText(const std::string& text) {
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find("\r\n", start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 2;
        if (line.empty()) continue;
        const char level = line[0];
        if (options_.Quiet && level >= 3) continue;
        std::fprintf(stderr, "webrill-host: [%s] %s\n", LevelName(level), line.c_str() + 1);
    }
}

// Handles one worker at a time: the task and promise live in this frame, and the wait keeps them
// alive until the task has run. A worker thread calling this would wait on a task its own loop
// cannot run.
void Server::OnEveryWorker(const std::function<void(Worker&)>& task) {
    for (auto& worker : workers_) {
        std::promise<void> done;
        worker->Loop.Post([&task, &worker, &done] {
            task(*worker);
            done.set_value();
        });
        done.get_future().wait();
    }
}

void Server::Shutdown() {
    // Stops accepting on every worker before draining, so no new connection opens while the count
    // falls.
    OnEveryWorker([](Worker& worker) {
        for (auto& listener : worker.Listeners)
            listener->Close();
    });
    const auto deadline = std::chrono::steady_clock::now() + kDrainTime;
    // With two connections ending after about 30 ms, this sleeps about three polls; at kDrainTime
    // it stops waiting whatever is still open.
    while (openConnections_ > 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(kDrainPoll);
    // Set before unloading, so OnWindowMessage drops late messages instead of posting work to an
    // instance being released.
    releasing_ = true;
    OnEveryWorker([this](Worker& worker) {
        FetchRows(worker, 0);  // rows of timed-out requests not yet fetched
        worker.Instance.UnloadAndRelease();
        // A copy is walked, so closing connections can change the map without disturbing the loop.
        std::vector<std::shared_ptr<Connection>> open;
        for (auto& [client, connection] : worker.Connections)
            open.push_back(connection);
        for (auto& connection : open)
            connection->Close();
    });
}

}  // namespace webrill::host
