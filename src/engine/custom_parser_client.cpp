/*
 * Keeps one client's incoming bytes in a ring that drops its oldest bytes when full, along with
 * the client's ids, its address and the tick of its last activity. The constructor takes the ids
 * and the address from the call record. AddData, SetDone and Reset refresh LastActivity under
 * their own conditions. Search finds a byte pattern among the unread bytes while it holds the
 * ring's lock.
 */
#include "engine/custom_parser_client.h"

#include <cstring>
#include <string_view>

#include "platform/tick_count.h"

namespace webrill::engine {

TCustomParserClient::TCustomParserClient(module::TzunPlugin& owner, const TPluginCallRec& rec,
                                         int32_t bufferCapacity)
    : TzunPluginMulti(0),
      Owner(owner),
      BufferCapacity(bufferCapacity == 0 ? kSessionBufferBytes : bufferCapacity),
      Buffer(BufferCapacity, kSessionMinDropBytes, true),
      ClientId(rec.ClientId),
      Address(AddressOf(rec)),
      Host(HostOf(Address)),
      DataSourceId(rec.DataSourceId) {}

std::string_view TCustomParserClient::AddressOf(const TPluginCallRec& rec) {
    const char* chars = rec.ClientAddress;
    // The address field need not hold a NUL; memchr is bounded by the field's size, and without a
    // NUL the whole field is taken.
    const void* zero = std::memchr(chars, '\0', WR_CLIENT_ADDRESS_CHARS);
    return {chars,
            zero ? static_cast<size_t>(static_cast<const char*>(zero) - chars) : WR_CLIENT_ADDRESS_CHARS};
}

std::string_view TCustomParserClient::HostOf(std::string_view address) {
    for (size_t i = address.size(); i-- > 0;) {
        if (address[i] == '.' || address[i] == ':') return address.substr(0, i);
    }
    return {};
}

void TCustomParserClient::Reset() {
    fresh_ = true;
    workText1_.clear();
    workText2_.clear();
    LastActivity = platform::TickCount();
}

void TCustomParserClient::AddData(const void* bytes, int32_t length) {
    if (length > 0) Buffer.Write(bytes, length);
    // Bytes are still stored once the client is done, but they no longer count as activity.
    if (!Done) LastActivity = platform::TickCount();
}

void TCustomParserClient::SetDone(bool done) {
    // Setting the same value again leaves the activity time alone.
    if (Done == done) return;
    Done = done;
    if (done) LastActivity = platform::TickCount();
}

int32_t TCustomParserClient::Search(const void* pattern, int32_t length, int32_t from) {
    if (length <= 0) return -1;
    // The lock is recursive, so the Count and position reads below see the same state as the data
    // being searched.
    FIFOLock locked(Buffer);
    const int32_t size = Buffer.Count();
    const int32_t start = Buffer.ReadPos();
    const int32_t capacity = Buffer.Capacity();
    if (from < 0) from = 0;
    // Also covers a from that runs past the bytes: with size 10, from 8 and length 3, the result
    // is -1.
    if (size - from < length) return -1;
    const auto* wanted = static_cast<const uint8_t*>(pattern);
    if (start + size <= capacity) {
        // The unread bytes lie in one piece (as the request engine keeps them): search them at once.
        const std::string_view bytes(reinterpret_cast<const char*>(locked.Data()) + start,
                                     static_cast<size_t>(size));
        const size_t found =
            bytes.find(std::string_view(reinterpret_cast<const char*>(wanted), static_cast<size_t>(length)),
                       static_cast<size_t>(from));
        return found == std::string_view::npos ? -1 : static_cast<int32_t>(found);
    }
    auto matchesAt = [&](int32_t offset) {
        for (int32_t i = 0; i < length; ++i) {
            // Wraps around the storage: with capacity 16, start 14, offset 1 and i 2, the byte
            // read is at index 1.
            if (locked.Data()[(start + offset + i) % capacity] != wanted[i]) return false;
        }
        return true;
    };
    for (int32_t offset = from; offset <= size - length; ++offset) {
        if (matchesAt(offset)) return offset;
    }
    return -1;
}

}  // namespace webrill::engine
