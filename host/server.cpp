#include "server.h"

#include <chrono>
#include <cstdio>
#include <future>

#include "connection.h"
#include "stored_rows.h"

namespace webrill::host {

namespace {

constexpr auto kDrainTime = std::chrono::seconds(1);  // open requests may finish this long at shutdown
constexpr auto kDrainPoll = std::chrono::milliseconds(10);
constexpr auto kAcceptPause = std::chrono::milliseconds(100);

std::atomic<Server*> gActiveServer{nullptr};

std::string AddressText(const asio::ip::tcp::endpoint& endpoint) {
    const std::string ip = endpoint.address().to_string();
    return (endpoint.address().is_v6() ? "[" + ip + "]" : ip) + ":" + std::to_string(endpoint.port());
}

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

}  // namespace

void SetActiveServer(Server* server) {
    gActiveServer = server;
}

Server* ActiveServer() {
    return gActiveServer;
}

Worker::Worker(const PluginExports& exports, uint32_t index) : Instance(exports, index + 1, index + 1) {}

void Worker::ReleaseAfterStore(std::shared_ptr<Connection> connection) {
    bool first = false;
    {
        std::lock_guard lock(releaseMutex_);
        first = stored_.empty();
        stored_.push_back(std::move(connection));
    }
    if (first) asio::post(Io, [this] { ReleaseStored(); });
}

void Worker::ReleaseStored() {
    std::vector<std::shared_ptr<Connection>> released;
    {
        std::lock_guard lock(releaseMutex_);
        released.swap(stored_);
    }
    for (auto& connection : released)
        connection->ReleaseWrites();
}

Server::Server(const HostOptions& options, const PluginExports& exports, RowSink& sink)
    : options_(options), exports_(exports), sink_(sink) {}

Server::~Server() {
    SetActiveServer(nullptr);
}

bool Server::Start(std::string& error) {
    window_ = std::make_unique<HostWindow>(
        [this](const HostWindow::Message& message) { OnWindowMessage(message); });
    if (!window_->Valid()) {
        error = "cannot make the message window socket";
        return false;
    }
    std::string dataSources;
    for (size_t i = 0; i < options_.Listeners.size(); ++i) {
        const Listener& listener = options_.Listeners[i];
        asio::error_code failed;
        const asio::ip::tcp::endpoint endpoint(asio::ip::make_address(listener.Address), listener.Port);
        auto acceptor = std::make_unique<asio::ip::tcp::acceptor>(mainIo_);
        acceptor->open(endpoint.protocol(), failed);
        if (!failed) acceptor->set_option(asio::socket_base::reuse_address(true), failed);
        if (!failed) acceptor->bind(endpoint, failed);
        if (!failed) acceptor->listen(asio::socket_base::max_listen_connections, failed);
        if (failed) {
            error = "--listen " + listener.Address + ":" + std::to_string(listener.Port) + ": " +
                    failed.message();
            return false;
        }
        const std::string where = AddressText(acceptor->local_endpoint());
        const std::string name = listener.Name.empty() ? where : listener.Name;
        dataSources += std::to_string(i + 1) + ";" + name + ";" + name + " on " + where + "\r\n";
        std::printf("webrill-host: data source %zu (%s) listening on %s\n", i + 1, name.c_str(),
                    where.c_str());
        acceptors_.push_back(std::move(acceptor));
        peers_.emplace_back();
    }
    std::fflush(stdout);
    SetActiveServer(this);
    for (unsigned i = 0; i < options_.Threads; ++i) {
        workers_.push_back(std::make_unique<Worker>(exports_, i));
        LoadInstance(*workers_.back(), dataSources);
    }
    return true;
}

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
    instance.Params().SetValue("RESULT", abi::VarNull(), true);
    instance.Command("ITEMS");
    return instance.ResultText();
}

void Server::Run() {
    for (size_t i = 0; i < acceptors_.size(); ++i)
        Accept(i);
    for (auto& worker : workers_) {
        threads_.emplace_back([&io = worker->Io] {
            auto keep = asio::make_work_guard(io);
            io.run();
        });
    }
    asio::signal_set signals(mainIo_, SIGINT, SIGTERM);
    signals.async_wait([this](asio::error_code, int) { Shutdown(); });
    mainIo_.run();
    for (auto& worker : workers_)
        worker->Io.stop();
    for (auto& thread : threads_)
        thread.join();
}

void Server::Accept(size_t listener) {
    if (!acceptors_[listener]->is_open()) return;  // shutting down
    Worker& worker = *workers_[nextWorker_++ % workers_.size()];
    // The peer's address comes with the accept: no call of its own per connection.
    asio::ip::tcp::endpoint& peer = peers_[listener];
    acceptors_[listener]->async_accept(
        worker.Io, peer,
        [this, listener, &worker, &peer](asio::error_code error, asio::ip::tcp::socket socket) {
            if (error == asio::error::operation_aborted) return;  // shutting down
            if (error) return PauseAccepting(listener, error);
            acceptFailing_ = false;
            const uint32_t clientId = ++nextClientId_;
            const auto dataSourceId = static_cast<uint32_t>(listener + 1);
            asio::post(worker.Io, [this, &worker, dataSourceId, clientId, address = AddressText(peer),
                                   socket = std::move(socket)]() mutable {
                std::make_shared<Connection>(*this, worker, std::move(socket), dataSourceId, clientId,
                                             std::move(address))
                    ->Start();
            });
            Accept(listener);
        });
}

void Server::PauseAccepting(size_t listener, const asio::error_code& error) {
    // Out of descriptors (or memory), the same accept would fail again at once: wait instead of spinning,
    // while the connections that are open finish and free theirs.
    if (!acceptFailing_)
        std::fprintf(stderr, "webrill-host: cannot accept connections (%s); trying again every %lld ms\n",
                     error.message().c_str(), static_cast<long long>(kAcceptPause.count()));
    acceptFailing_ = true;
    auto pause = std::make_shared<asio::steady_timer>(mainIo_, kAcceptPause);
    pause->async_wait([this, listener, pause](asio::error_code) { Accept(listener); });
}

void Server::Feed(Worker& worker, Connection& connection, const char* bytes, size_t size) {
    TPluginCallRec rec = worker.Instance.DataRecord(WR_MODULE_BIT(mttDataParser));
    rec.DataSourceId = connection.DataSourceId;
    rec.ClientId = connection.ClientId;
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
    if (rows.empty()) return connection.ReleaseWrites();
    sink_.Write(std::move(rows), [&worker, held = connection.shared_from_this()]() mutable {
        worker.ReleaseAfterStore(std::move(held));
    });
}

void Server::StoreRows(const TPluginCallRec& rec, uint32_t dataSourceId, uint32_t clientId) {
    if (rec.ResultType != WR_DATA_LIST || rec.ResultValue == 0) return;
    sink_.Write(TakeRows(reinterpret_cast<TzunParamsList*>(rec.ResultValue), dataSourceId, clientId));
}

void Server::FetchRows(Worker& worker, uint32_t handle) {
    TPluginCallRec rec = worker.Instance.DataRecord(WR_MODULE_BIT(mttDataParser));
    rec.DataSourceId = handle;
    exports_.GetData(&rec);
    StoreRows(rec, rec.DataSourceId, rec.ClientId);
}

Worker* Server::WorkerOf(uint32_t hostContext) {
    if (hostContext == 0 || hostContext > workers_.size()) return nullptr;
    return workers_[hostContext - 1].get();
}

void Server::Send(uint32_t hostContext, uint32_t clientId, std::string bytes) {
    Worker* worker = WorkerOf(hostContext);
    if (worker == nullptr) return;
    asio::dispatch(worker->Io, [worker, clientId, bytes = std::move(bytes)]() mutable {
        auto found = worker->Connections.find(clientId);
        if (found != worker->Connections.end()) found->second->QueueWrite(std::move(bytes));
    });
}

void Server::RequestClose(uint32_t hostContext, uint32_t clientId) {
    Worker* worker = WorkerOf(hostContext);
    if (worker == nullptr) return;
    asio::dispatch(worker->Io, [worker, clientId] {
        auto found = worker->Connections.find(clientId);
        if (found != worker->Connections.end()) found->second->CloseAfterWrites();
    });
}

void Server::OnWindowMessage(const HostWindow::Message& message) {
    Worker* worker = WorkerOf(message.WParam);
    if (worker == nullptr || releasing_) return;
    if (message.Msg == WR_MSG_DATA_READY) {
        const auto handle = static_cast<uint32_t>(message.LParam);
        asio::post(worker->Io, [this, worker, handle] { FetchRows(*worker, handle); });
    } else if (message.Msg == WR_WM_COPYDATA) {
        PrintLogText(message.Bytes);
    } else if (message.Msg == WR_MSG_LOG_WAITING) {
        // The log queue has a lock of its own: reading it here does not disturb the worker.
        PrintLogText(ReadLogText(exports_, worker->Instance.InstanceId()));
    }
}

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

void Server::Shutdown() {
    for (auto& acceptor : acceptors_) {
        asio::error_code ignored;
        acceptor->close(ignored);
    }
    const auto deadline = std::chrono::steady_clock::now() + kDrainTime;
    while (openConnections_ > 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(kDrainPoll);
    releasing_ = true;
    for (auto& worker : workers_) {
        std::promise<void> done;
        asio::post(worker->Io, [this, &worker, &done] {
            FetchRows(*worker, 0);  // rows of timed-out requests not yet fetched
            worker->Instance.UnloadAndRelease();
            std::vector<std::shared_ptr<Connection>> open;
            for (auto& [client, connection] : worker->Connections)
                open.push_back(connection);
            for (auto& connection : open)
                connection->Close();
            done.set_value();
        });
        done.get_future().wait();
    }
    mainIo_.stop();
}

}  // namespace webrill::host
