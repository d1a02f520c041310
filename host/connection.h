#pragma once

#include <asio.hpp>

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

namespace webrill::host {

class Server;
class Worker;

// One client's TCP connection, used only on its worker's thread.
class Connection : public std::enable_shared_from_this<Connection> {
  public:
    // address: the peer's "ip:port", as the accept gave it.
    Connection(Server& server, Worker& worker, asio::ip::tcp::socket socket, uint32_t dataSourceId,
               uint32_t clientId, std::string address);

    const uint32_t DataSourceId;
    const uint32_t ClientId;
    const std::string Address;  // "ip:port"

    void Start();
    void QueueWrite(std::string bytes);
    // While held, what the plug-in sends waits: a response leaves only once its row is stored.
    void HoldWrites() { held_ = true; }
    void ReleaseWrites();
    // "<<CLOSE>>": no more reading; the connection closes once what was queued has gone out.
    void CloseAfterWrites();
    void Close();

  private:
    void Read();
    void WriteNext();
    // Closes a connection that has sent nothing for the server's idle time while nothing was being
    // sent to it: a stalled client must not hold its socket for ever.
    void ArmIdleTimer(std::chrono::steady_clock::duration wait);

    Server& server_;
    Worker& worker_;
    asio::ip::tcp::socket socket_;
    asio::steady_timer idle_;
    std::chrono::steady_clock::time_point lastRead_;
    std::array<char, 16384> buffer_;  // filled by each read before it is looked at
    std::deque<std::string> writes_;
    bool writing_ = false;
    bool held_ = false;
    bool closeRequested_ = false;
    bool closed_ = false;
};

}  // namespace webrill::host
