#include "connection.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "server.h"

namespace webrill::host {

Connection::Connection(Server& server, Worker& worker, int socket, uint32_t dataSourceId, uint32_t clientId,
                       std::string address)
    : DataSourceId(dataSourceId),
      ClientId(clientId),
      Address(std::move(address)),
      server_(server),
      worker_(worker),
      socket_(socket) {}

Connection::~Connection() {
    if (!closed_) close(socket_);
}

bool Connection::Start() {
    lastRead_ = std::chrono::steady_clock::now();
    if (!worker_.Loop.Watch(socket_, *this, EPOLLIN)) {
        closed_ = true;
        close(socket_);
        return false;
    }
    worker_.Connections[ClientId] = shared_from_this();
    server_.ConnectionOpened();
    return true;
}

void Connection::OnEvents(uint32_t events) {
    if (closed_) return;
    if ((events & EPOLLOUT) != 0) Flush();
    if (closed_) return;
    if (reading_ && (events & (EPOLLIN | EPOLLHUP | EPOLLERR)) != 0) return Read();
    // Not reading any more: a hang-up or an error, which the kernel reports whatever was asked for,
    // means nothing can be sent either. Left watched it would be reported again and again.
    if ((events & (EPOLLHUP | EPOLLERR)) != 0) Close();
}

void Connection::Read() {
    const ssize_t size = recv(socket_, worker_.ReadBuffer.data(), worker_.ReadBuffer.size(), 0);
    if (size < 0 && (errno == EAGAIN || errno == EINTR)) return;
    if (size <= 0) {
        // The client is done sending; what the plug-in still sends goes out first.
        if (writes_.empty() && !held_) return Close();
        closeRequested_ = true;
        return WatchFor(false, waitingToWrite_);
    }
    // Once the plug-in asked to close, what else comes is not its business. The socket stays
    // watched: stopping would cost a call on every request, and most clients send nothing more.
    if (closeRequested_) return;
    lastRead_ = std::chrono::steady_clock::now();
    server_.Feed(worker_, *this, worker_.ReadBuffer.data(), static_cast<size_t>(size));
}

void Connection::WatchFor(bool read, bool write) {
    if (read == reading_ && write == waitingToWrite_) return;
    reading_ = read;
    waitingToWrite_ = write;
    worker_.Loop.Change(socket_, *this, (read ? uint32_t{EPOLLIN} : 0u) | (write ? uint32_t{EPOLLOUT} : 0u));
}

void Connection::QueueWrite(std::string bytes) {
    if (closed_ || bytes.empty()) return;
    writes_.push_back(std::move(bytes));
    if (!held_ && !waitingToWrite_) Flush();
}

void Connection::ReleaseWrites() {
    held_ = false;
    if (closed_) return;
    if (!writes_.empty()) {
        if (!waitingToWrite_) Flush();
    } else if (closeRequested_) {
        Close();
    }
}

void Connection::CloseAfterWrites() {
    closeRequested_ = true;
    if (!held_ && writes_.empty()) Close();
}

void Connection::Flush() {
    while (!writes_.empty()) {
        const std::string& front = writes_.front();
        const ssize_t size = send(socket_, front.data() + sent_, front.size() - sent_, MSG_NOSIGNAL);
        if (size < 0 && errno == EINTR) continue;
        if (size < 0 && errno == EAGAIN) return WatchFor(reading_, true);
        if (size < 0) return Close();
        sent_ += static_cast<size_t>(size);
        if (sent_ < front.size()) continue;
        writes_.pop_front();
        sent_ = 0;
    }
    if (closeRequested_) return Close();
    WatchFor(reading_, false);
}

void Connection::CloseIfIdle(std::chrono::steady_clock::time_point now,
                             std::chrono::steady_clock::duration limit) {
    if (now - lastRead_ >= limit && !held_ && writes_.empty()) Close();
}

void Connection::Close() {
    if (closed_) return;
    closed_ = true;
    close(socket_);  // also ends its watch
    worker_.Forget(ClientId);
    server_.ConnectionClosed();
}

}  // namespace webrill::host
