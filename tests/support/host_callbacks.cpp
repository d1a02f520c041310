// The functions a host's executable exports for the plug-in. The test program is built with its
// symbols exported, so the plug-in finds these the way it finds a real host's.
#include "support/host_callbacks.h"

#include "webrill/abi.h"

namespace webrill::testing {

// One log for the whole program, made on first use. The exported C functions below have no other
// way to reach test state, so they record into it.
HostCallbackLog& HostCallbacks() {
    static HostCallbackLog log;
    return log;
}

void HostCallbackLog::Record(SentBlock block) {
    std::lock_guard lock(mutex_);
    sent_.push_back(std::move(block));
}

// Returns a copy taken under the lock, so callers can walk it while the plug-in keeps sending from
// other threads.
std::vector<SentBlock> HostCallbackLog::Sent() {
    std::lock_guard lock(mutex_);
    return sent_;
}

// Filters a snapshot from Sent(), so the lock isn't held during the loop and the blocks keep their
// sending order. Moving out of the snapshot is possible because it is a local copy.
std::vector<SentBlock> HostCallbackLog::SentTo(uint32_t dataSourceId, uint32_t clientId) {
    std::vector<SentBlock> blocks;
    for (SentBlock& block : Sent()) {
        if (block.DataSourceId == dataSourceId && block.ClientId == clientId)
            blocks.push_back(std::move(block));
    }
    return blocks;
}

void HostCallbackLog::ClearSent() {
    std::lock_guard lock(mutex_);
    sent_.clear();
}

}  // namespace webrill::testing

#define HOST_EXPORT extern "C" __attribute__((visibility("default")))

// Keeps exactly count bytes, zero bytes included, and marks the block as not a string. It always
// answers 0.
HOST_EXPORT int32_t WEBRILL_STDCALL fSendData(uint32_t context, uint32_t dataSource, uint32_t client,
                                              const void* bytes, int32_t count) {
    webrill::testing::HostCallbacks().Record(
        {context, dataSource, client,
         std::string(static_cast<const char*>(bytes), static_cast<size_t>(count)), false});
    return 0;
}

// Copies text up to its terminating zero and marks the block as a string.
HOST_EXPORT int32_t WEBRILL_STDCALL fSendString(uint32_t context, uint32_t dataSource, uint32_t client,
                                                const char* text) {
    webrill::testing::HostCallbacks().Record({context, dataSource, client, text, true});
    return 0;
}

HOST_EXPORT int32_t WEBRILL_STDCALL fSendByte(uint32_t, uint32_t, uint32_t, uint8_t) {
    return 0;
}

// Keeps only the class name and a running count; the message and the third argument are ignored.
HOST_EXPORT void WEBRILL_STDCALL Quorel_HandleException(const char* exceptionClass, const char*, int32_t*) {
    auto& log = webrill::testing::HostCallbacks();
    log.lastExceptionClass = exceptionClass;
    ++log.exceptionsHandled;
}
