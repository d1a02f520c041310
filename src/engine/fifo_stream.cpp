/*
 * A fixed ring of bytes in which readPos_ marks the oldest unread byte, writePos_ marks the next
 * free one, and full_ tells a full ring from an empty one when the two are equal. Each operation
 * takes the recursive mutex, so a caller holding Lock can call the others in between. The storage
 * is allocated by the first write of at least one byte and freed by ReleaseStorage. When a write
 * does not fit and the ring drops its oldest bytes, DiscardLocked drops them and moves the rest to
 * the start.
 */
#include "engine/fifo_stream.h"

#include <algorithm>
#include <cstring>

namespace webrill::engine {

TFIFOStream::TFIFOStream(int32_t capacity, int32_t minDrop, bool dropOldest)
    : capacity_(capacity > 0 ? capacity : 1), minDrop_(minDrop), dropOldest_(dropOldest) {}

void TFIFOStream::ReleaseStorage() {
    std::lock_guard guard(lock_);
    readPos_ = writePos_ = 0;
    full_ = false;
    storage_.reset();
}

const uint8_t* TFIFOStream::Lock() {
    lock_.lock();
    // Returns with the mutex still held; the pointer is null until the first write and after
    // ReleaseStorage.
    return storage_.get();
}

void TFIFOStream::Unlock() {
    lock_.unlock();
}

int32_t TFIFOStream::Count() const {
    std::lock_guard guard(lock_);
    return CountLocked();
}

int32_t TFIFOStream::FreeSpace() const {
    std::lock_guard guard(lock_);
    return capacity_ - CountLocked();
}

int32_t TFIFOStream::ReadPos() const {
    std::lock_guard guard(lock_);
    return readPos_;
}

int32_t TFIFOStream::WritePos() const {
    std::lock_guard guard(lock_);
    return writePos_;
}

void TFIFOStream::Clear() {
    std::lock_guard guard(lock_);
    readPos_ = writePos_ = 0;
    full_ = false;
}

void TFIFOStream::Read(void* destination, int32_t n) {
    std::lock_guard guard(lock_);
    if (n <= 0) return;
    if (n > CountLocked()) throw EFIFOStream("Buffer under-run.");
    auto* out = static_cast<uint8_t*>(destination);
    // The read may wrap: with capacity 8, readPos_ 6 and n 4, it copies 2 bytes from the end and 2
    // from the start, leaving readPos_ at 2.
    const int32_t first = std::min(n, capacity_ - readPos_);
    std::memcpy(out, storage_.get() + readPos_, static_cast<size_t>(first));
    std::memcpy(out + first, storage_.get(), static_cast<size_t>(n - first));
    readPos_ = (readPos_ + n) % capacity_;
    full_ = false;
}

void TFIFOStream::Write(const void* source, int32_t n) {
    std::lock_guard guard(lock_);
    if (n > 0 && !storage_) storage_.reset(new uint8_t[static_cast<size_t>(capacity_)]);
    const auto* in = static_cast<const uint8_t*>(source);
    while (n > 0) {
        const int32_t free = capacity_ - CountLocked();
        if (n > free) {
            if (!dropOldest_) throw EFIFOStream("Buffer over-run.");
            // At least minDrop_ bytes are dropped at a time, clamped to what the ring holds.
            DiscardLocked(std::max(n - free, minDrop_));
        }
        // What fits now; a write longer than the ring keeps only its newest bytes.
        const int32_t chunk = std::min({n, capacity_ - CountLocked(), capacity_ - writePos_});
        std::memcpy(storage_.get() + writePos_, in, static_cast<size_t>(chunk));
        writePos_ = (writePos_ + chunk) % capacity_;
        // Positions that meet after a write mean the ring is full.
        if (chunk > 0 && writePos_ == readPos_) full_ = true;
        in += chunk;
        n -= chunk;
    }
}

void TFIFOStream::Discard(int32_t n) {
    std::lock_guard guard(lock_);
    DiscardLocked(n);
}

void TFIFOStream::DiscardLocked(int32_t n) {
    const int32_t count = CountLocked();
    n = std::clamp(n, 0, count);
    const int32_t kept = count - n;
    // The offset of the first byte kept.
    const int32_t from = count == 0 ? 0 : (readPos_ + n) % capacity_;
    if (kept > 0 && from + kept <= capacity_) {
        std::memmove(storage_.get(), storage_.get() + from, static_cast<size_t>(kept));
    } else if (kept > 0) {
        // The kept bytes wrap around the end: gather them at the start, in order.
        std::unique_ptr<uint8_t[]> scratch(new uint8_t[static_cast<size_t>(kept)]);
        const int32_t first = capacity_ - from;
        std::memcpy(scratch.get(), storage_.get() + from, static_cast<size_t>(first));
        std::memcpy(scratch.get() + first, storage_.get(), static_cast<size_t>(kept - first));
        std::memcpy(storage_.get(), scratch.get(), static_cast<size_t>(kept));
    }
    // After a discard the unread bytes always start at offset 0.
    readPos_ = 0;
    // Keeping capacity_ bytes gives writePos_ 0 with full_ set, which still reads as a full ring.
    writePos_ = kept % capacity_;
    full_ = kept == capacity_;
}

}  // namespace webrill::engine
