#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/request_assembler.h"
#include "engine/response_builder.h"
#include "engine/row.h"
#include "engine/rule_set.h"
#include "webrill/abi.h"

namespace webrill::engine {

class TaPlugin;

// What one data call or timer tick of an instance gathers while it holds the instance's lock, and
// then does once the lock is released: the sends to the client, the log lines and the data-ready
// notices, any of which may wait. Its storage is kept per thread from call to call, so the request
// path makes no allocations of its own once it has run.
class CallWork {
  public:
    // A request that arrives in one block is read where it lies, here.
    RequestAssembler Scratch;
    engine::Row Row;
    // Messages of the rules, logged as errors.
    std::vector<std::string> RuleMessages;

    // The client's answer: the interim "100 Continue", the configured response to a complete
    // request (for its decoded target), or only the close of a rejected one.
    struct Answer {
        uint32_t DataSourceId = 0;
        uint32_t ClientId = 0;
        bool Continue = false;
        bool Respond = false;
        bool Close = false;
        std::string Target;
    } Answer;

    void Problem(std::string message) { problems_.push_back(std::move(message)); }
    void Notice(uint32_t dataSourceId, uint32_t clientId) { notices_.emplace_back(dataSourceId, clientId); }
    const std::vector<std::string>& Problems() const { return problems_; }
    const std::vector<std::pair<uint32_t, uint32_t>>& Notices() const { return notices_; }

    // Empties the work and takes what the actions need of the instance (under its lock).
    void Begin(TaPlugin& plugin);
    // The actions, after the instance's lock is released.
    void Deliver(TaPlugin& plugin);

  private:
    std::shared_ptr<const RuleSet> rules_;
    TfSendData sendData_ = nullptr;
    TfSendString sendString_ = nullptr;
    uint32_t hostContext_ = 0;
    std::vector<std::string> problems_;
    std::vector<std::pair<uint32_t, uint32_t>> notices_;
    Response response_;
};

// The calling thread's work, or a fresh one for a call made from inside another call's actions
// (a host that calls back from its send function).
class CallWorkLease {
  public:
    CallWorkLease();
    ~CallWorkLease();
    CallWorkLease(const CallWorkLease&) = delete;
    CallWorkLease& operator=(const CallWorkLease&) = delete;

    CallWork& operator*() { return *work_; }
    CallWork* operator->() { return work_; }

  private:
    CallWork* work_;
    std::unique_ptr<CallWork> own_;
};

}  // namespace webrill::engine
