#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "event_loop.h"

namespace webrill::host {

class Server;
class Worker;

// One client's TCP connection (a non-blocking socket), used only on its worker's thread.
class Connection : public EventLoop::Watcher, public std::enable_shared_from_this<Connection> {
  public:
    // address: the peer's "ip:port", as the accept gave it.
    Connection(Server& server, Worker& worker, int socket, uint32_t dataSourceId, uint32_t clientId,
               std::string address);
    ~Connection() override;

    const uint32_t DataSourceId;
    const uint32_t ClientId;
    const std::string Address;

    // Watched for reading from now on; false when the loop refuses the socket (it is closed).
    bool Start();
    void OnEvents(uint32_t events) override;
    void QueueWrite(std::string bytes);
    // While held, what the plug-in sends waits: a response leaves only once its row is stored.
    void HoldWrites() { held_ = true; }
    void ReleaseWrites();
    // "<<CLOSE>>": no more reading; the connection closes once what was queued has gone out.
    void CloseAfterWrites();
    void Close();
    // Closes a connection that has sent nothing for that long while nothing was being sent to it:
    // a stalled client must not hold its socket for ever.
    void CloseIfIdle(std::chrono::steady_clock::time_point now, std::chrono::steady_clock::duration limit);

  private:
    void Read();
    void Flush();
    // Reading stops once the client is done or the plug-in asked to close; writing is watched only
    // while the socket refuses more.
    void WatchFor(bool read, bool write);

    Server& server_;
    Worker& worker_;
    int socket_;
    std::chrono::steady_clock::time_point lastRead_;
    std::deque<std::string> writes_;
    size_t sent_ = 0;  // of the first queued write
    bool reading_ = true, waitingToWrite_ = false;
    bool held_ = false;
    bool closeRequested_ = false;
    bool closed_ = false;
};

}  // namespace webrill::host
