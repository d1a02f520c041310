#include "connection.h"

#include "server.h"

namespace webrill::host {

Connection::Connection(Server& server, Worker& worker, asio::ip::tcp::socket socket, uint32_t dataSourceId,
                       uint32_t clientId, std::string address)
    : DataSourceId(dataSourceId),
      ClientId(clientId),
      Address(std::move(address)),
      server_(server),
      worker_(worker),
      socket_(std::move(socket)),
      idle_(socket_.get_executor()) {}

void Connection::Start() {
    worker_.Connections[ClientId] = shared_from_this();
    server_.ConnectionOpened();
    lastRead_ = std::chrono::steady_clock::now();
    ArmIdleTimer(server_.IdleTimeout());
    Read();
}

void Connection::ArmIdleTimer(std::chrono::steady_clock::duration wait) {
    if (server_.IdleTimeout().count() == 0) return;
    idle_.expires_after(wait);
    idle_.async_wait([self = shared_from_this()](asio::error_code error) {
        if (error || self->closed_) return;  // cancelled: the connection closed
        // Re-armed here rather than on every read, which keeps reads free of timer work.
        const auto silent = std::chrono::steady_clock::now() - self->lastRead_;
        const auto limit = self->server_.IdleTimeout();
        if (silent < limit) return self->ArmIdleTimer(limit - silent);
        if (self->writing_ || self->held_ || !self->writes_.empty()) return self->ArmIdleTimer(limit);
        self->Close();
    });
}

void Connection::Read() {
    socket_.async_read_some(asio::buffer(buffer_),
                            [self = shared_from_this()](asio::error_code error, size_t size) {
                                if (self->closed_) return;
                                if (error) {
                                    // The client is done sending; what the plug-in still sends goes out
                                    // first.
                                    if (self->writes_.empty() && !self->writing_ && !self->held_) {
                                        self->Close();
                                    } else {
                                        self->closeRequested_ = true;
                                    }
                                    return;
                                }
                                self->lastRead_ = std::chrono::steady_clock::now();
                                self->server_.Feed(self->worker_, *self, self->buffer_.data(), size);
                                if (!self->closeRequested_ && !self->closed_) self->Read();
                            });
}

void Connection::QueueWrite(std::string bytes) {
    if (closed_ || bytes.empty()) return;
    writes_.push_back(std::move(bytes));
    if (!writing_ && !held_) WriteNext();
}

void Connection::ReleaseWrites() {
    held_ = false;
    if (closed_ || writing_) return;
    if (!writes_.empty()) {
        WriteNext();
    } else if (closeRequested_) {
        Close();
    }
}

void Connection::CloseAfterWrites() {
    closeRequested_ = true;
    if (!writing_ && !held_ && writes_.empty()) Close();
}

void Connection::WriteNext() {
    if (writes_.empty()) {
        writing_ = false;
        if (closeRequested_) Close();
        return;
    }
    writing_ = true;
    asio::async_write(socket_, asio::buffer(writes_.front()),
                      [self = shared_from_this()](asio::error_code error, size_t) {
                          if (self->closed_) return;
                          if (error) return self->Close();
                          self->writes_.pop_front();
                          self->WriteNext();
                      });
}

void Connection::Close() {
    if (closed_) return;
    closed_ = true;
    idle_.cancel();
    asio::error_code ignored;
    socket_.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
    socket_.close(ignored);
    worker_.Connections.erase(ClientId);
    server_.ConnectionClosed();
}

}  // namespace webrill::host
