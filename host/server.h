#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "event_loop.h"
#include "host_options.h"
#include "host_window.h"
#include "plugin_library.h"
#include "row_sink.h"

namespace webrill::host {

class Connection;
class Server;

// A listening socket of one worker. Every worker listens on every address (SO_REUSEPORT): the
// kernel spreads the connections, and each is served where it was accepted.
class ListeningPort : public EventLoop::Watcher {
  public:
    ListeningPort(Server& server, class Worker& worker, int socket, uint32_t dataSourceId);
    ~ListeningPort() override;
    void OnEvents(uint32_t events) override;
    // Watched again after a pause (out of descriptors); on the worker's thread.
    void Resume();
    void Close();
    bool Paused() const { return paused_; }

  private:
    Server& server_;
    Worker& worker_;
    int socket_;
    const uint32_t dataSourceId_;
    bool paused_ = false;
};

// A thread with its own plug-in instance, event loop and listeners: every block of its connections
// and every GetData of its instance run in order on it, so the rows list is read only while the
// plug-in is not filling it.
class Worker {
  public:
    Worker(const PluginExports& exports, uint32_t index);

    EventLoop Loop;
    PluginInstance Instance;
    std::vector<std::unique_ptr<ListeningPort>> Listeners;
    std::unordered_map<uint32_t, std::shared_ptr<Connection>> Connections;  // by client id, on the thread
    // Every read of this thread lands here, 16 KiB at a time: the size of the blocks the plug-in sees.
    std::vector<char> ReadBuffer = std::vector<char>(16384);

    // A closed connection goes once the events at hand are handled: one of them may still name it.
    void Forget(uint32_t clientId);
    void DropClosed() { closed_.clear(); }
    // Rows of this round of events and the connections whose answers wait for them.
    std::vector<StoredRow> RoundRows;
    std::vector<std::shared_ptr<Connection>> RoundHeld;
    // From the writer thread: these connections' answers may leave, their rows are committed.
    // The connections of one batch are released by one task on this worker's thread.
    void ReleaseAfterStore(std::vector<std::shared_ptr<Connection>> connections);

  private:
    void ReleaseStored();

    std::vector<std::shared_ptr<Connection>> closed_;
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

    // On a worker's thread.
    void Accepted(Worker& worker, int socket, uint32_t dataSourceId, std::string address);
    void AcceptFailed(ListeningPort& listener, int error);
    void Feed(Worker& worker, Connection& connection, const char* bytes, size_t size);
    void ConnectionOpened() { ++openConnections_; }
    void ConnectionClosed() { --openConnections_; }
    bool Quiet() const { return options_.Quiet; }

  private:
    bool Listen(std::string& dataSources, std::string& error);
    void LoadInstance(Worker& worker, const std::string& dataSources);
    void Tick(Worker& worker);
    // After each round of events and tasks: closed connections go, the round's rows are queued.
    void EndRound(Worker& worker);
    void OnWindowMessage(const HostWindow::Message& message);
    void PrintLogText(const std::string& text);
    void FetchRows(Worker& worker, uint32_t handle);
    void Shutdown();
    // Runs task on every worker's thread and waits until each has.
    void OnEveryWorker(const std::function<void(Worker&)>& task);
    void StoreRows(const TPluginCallRec& rec, uint32_t dataSourceId, uint32_t clientId);
    Worker* WorkerOf(uint32_t hostContext);

    const HostOptions& options_;
    const PluginExports& exports_;
    RowSink& sink_;
    std::vector<std::unique_ptr<Worker>> workers_;
    std::vector<std::thread> threads_;
    std::unique_ptr<HostWindow> window_;
    std::atomic<uint32_t> nextClientId_{0};
    std::atomic<int> openConnections_{0};
    std::atomic<bool> acceptFailing_{false};  // said once until an accept succeeds again
    // Set once the instances are being released: a late message must not make a new instance.
    std::atomic<bool> releasing_{false};
};

// The server the exported host functions talk to; none outside Run.
void SetActiveServer(Server* server);
Server* ActiveServer();

}  // namespace webrill::host
