#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace webrill::testing {

// One call of fSendData (IsString false) or fSendString (true).
struct SentBlock {
    uint32_t HostContext = 0;
    uint32_t DataSourceId = 0;
    uint32_t ClientId = 0;
    std::string Bytes;
    bool IsString = false;
};

// What the test program's exported host functions saw.
struct HostCallbackLog {
    std::atomic<int> exceptionsHandled{0};
    std::string lastExceptionClass;

    void Record(SentBlock block);
    std::vector<SentBlock> Sent();
    // The blocks sent to one client, in order.
    std::vector<SentBlock> SentTo(uint32_t dataSourceId, uint32_t clientId);
    void ClearSent();

  private:
    std::mutex mutex_;
    std::vector<SentBlock> sent_;
};
HostCallbackLog& HostCallbacks();

}  // namespace webrill::testing
