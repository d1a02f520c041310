/*
 * Implements HostWindow over a datagram socket pair. The constructor creates the pair and starts
 * the reader thread. ReadLoop turns each datagram into a Message and calls the handler on that
 * thread. The destructor sets stop_, joins the reader and only then closes both ends.
 */
#include "host_window.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "webrill/abi.h"

namespace webrill::host {

namespace {

constexpr int kPollMs = 100;                   // how soon the reader notices it is to stop
constexpr size_t kMaxDatagramBytes = 1 << 20;  // a WM_COPYDATA of queued log lines fits

}  // namespace

HostWindow::HostWindow(Handler handler) : handler_(std::move(handler)) {
    int ends[2];
    // On failure both ends stay -1 and no reader starts, so Valid() is false and the destructor
    // has nothing to join or close.
    if (socketpair(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0, ends) != 0) return;
    hostEnd_ = ends[0];
    pluginEnd_ = ends[1];
    reader_ = std::thread([this] { ReadLoop(); });
}

HostWindow::~HostWindow() {
    // The reader is joined before the ends are closed, so it never polls a closed descriptor.
    stop_ = true;
    if (reader_.joinable()) reader_.join();
    if (hostEnd_ >= 0) close(hostEnd_);
    if (pluginEnd_ >= 0) close(pluginEnd_);
}

void HostWindow::ReadLoop() {
    std::vector<char> buffer(kMaxDatagramBytes);
    for (;;) {
        // Asked to stop, it still hands on what the plug-in sent before: it ends on an empty socket.
        const bool stopping = stop_;
        pollfd ready{hostEnd_, POLLIN, 0};
        if (poll(&ready, 1, stopping ? 0 : kPollMs) <= 0) {
            if (stopping) return;
            continue;
        }
        const ssize_t size = recv(hostEnd_, buffer.data(), buffer.size(), 0);
        // A datagram shorter than the common header, or a failed recv, is dropped without calling
        // the handler.
        if (size < static_cast<ssize_t>(sizeof(TWindowMessage))) continue;
        Message message;
        if (reinterpret_cast<const TWindowMessage*>(buffer.data())->Msg == WR_WM_COPYDATA &&
            size >= static_cast<ssize_t>(sizeof(TCopyDataMessage))) {
            TCopyDataMessage header;
            std::memcpy(&header, buffer.data(), sizeof header);
            message.Msg = header.Msg;
            message.WParam = header.WParam;
            message.LParam = header.Kind;
            // The copied text is limited both by the header's ByteCount and by the bytes actually
            // received. A header claiming 100 bytes in a datagram that carries 40 yields 40.
            const size_t available = static_cast<size_t>(size) - sizeof header;
            message.Bytes.assign(buffer.data() + sizeof header,
                                 std::min<size_t>(header.ByteCount, available));
        } else {
            TWindowMessage header;
            std::memcpy(&header, buffer.data(), sizeof header);
            message.Msg = header.Msg;
            message.WParam = header.WParam;
            message.LParam = header.LParam;
        }
        handler_(message);
    }
}

}  // namespace webrill::host
