#pragma once

#include <asio.hpp>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "host_options.h"
#include "host_window.h"
#include "plugin_library.h"
#include "row_sink.h"

namespace webrill::host {

class Connection;

// A thread with its own plug-in instance: every block of its connections and every GetData of its
// instance run in order on it, so the rows list is read only while the plug-in is not filling it.
class Worker {
  public:
    Worker(const PluginExports& exports, uint32_t index);

    asio::io_context Io;
    PluginInstance Instance;
    std::unordered_map<uint32_t, std::shared_ptr<Connection>> Connections;  // by client id, on the thread

    // From the writer thread: the connection's answer may leave, its row is committed. The
    // connections of one batch are released by one task on this worker's thread.
    void ReleaseAfterStore(std::shared_ptr<Connection> connection);

  private:
    void ReleaseStored();

    std::mutex releaseMutex_;
    std::vector<std::shared_ptr<Connection>> stored_;  // committed, not yet released
};

// Listens, feeds the plug-in, answers clients as it says and stores its rows.
class Server {
  public:
    Server(const HostOptions& options, const PluginExports& exports, RowSink& sink);
    ~Server();

    // Binds the listeners and loads one instance per worker; false with the reason in error.
    bool Start(std::string& error);
    // The variables the plug-in declares (ITEMS of the first instance), before Run.
    std::string ItemsText();
    // Serves until SIGINT or SIGTERM, then shuts down in order.
    void Run();

    // The host functions of the plug-in land here (any thread).
    void Send(uint32_t hostContext, uint32_t clientId, std::string bytes);
    void RequestClose(uint32_t hostContext, uint32_t clientId);

    void Feed(Worker& worker, Connection& connection, const char* bytes, size_t size);
    void ConnectionOpened() { ++openConnections_; }
    void ConnectionClosed() { --openConnections_; }
    bool Quiet() const { return options_.Quiet; }
    std::chrono::seconds IdleTimeout() const { return std::chrono::seconds(options_.IdleTimeout); }

  private:
    void LoadInstance(Worker& worker, const std::string& dataSources);
    void Accept(size_t listener);
    void PauseAccepting(size_t listener, const asio::error_code& error);
    void OnWindowMessage(const HostWindow::Message& message);
    void PrintLogText(const std::string& text);
    void FetchRows(Worker& worker, uint32_t handle);
    void Shutdown();
    void StoreRows(const TPluginCallRec& rec, uint32_t dataSourceId, uint32_t clientId);
    Worker* WorkerOf(uint32_t hostContext);

    const HostOptions& options_;
    const PluginExports& exports_;
    RowSink& sink_;
    // Declared in this order so that the listeners' pending accepts, which hold sockets of the
    // workers' contexts, go before the workers.
    std::vector<std::unique_ptr<Worker>> workers_;
    asio::io_context mainIo_;
    std::vector<std::unique_ptr<asio::ip::tcp::acceptor>> acceptors_;
    std::vector<asio::ip::tcp::endpoint> peers_;  // each listener's accept fills its own
    std::vector<std::thread> threads_;
    std::unique_ptr<HostWindow> window_;
    std::atomic<uint32_t> nextClientId_{0};
    std::atomic<size_t> nextWorker_{0};
    std::atomic<int> openConnections_{0};
    bool acceptFailing_ = false;  // on the main thread: said once until an accept succeeds again
    // Set once the instances are being released: a late message must not make a new instance.
    std::atomic<bool> releasing_{false};
};

// The server the exported host functions talk to; none outside Run.
void SetActiveServer(Server* server);
Server* ActiveServer();

}  // namespace webrill::host
