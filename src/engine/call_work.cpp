/*
 * Collects what one call decides while the instance is locked and carries it out once the lock is
 * released. Begin resets the answer flags, the messages and the notices, and copies the rule set
 * and the host's send functions from the plugin. Deliver then sends the interim reply, the built
 * response followed by a close, or a close alone, logs, sends the notices and drops the rule set.
 * CallWorkLease lends each thread one cached CallWork, and a heap one to a lease taken while that
 * one is out.
 */
#include "engine/call_work.h"

#include "engine/plugin_dm.h"
#include "engine/response_files.h"

namespace webrill::engine {

namespace {

constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
constexpr const char* kClose = "<<CLOSE>>";

// Set while this thread's cached CallWork is lent out, so a nested lease does not share it.
thread_local bool tWorkInUse = false;

}  // namespace

void CallWork::Begin(TaPlugin& plugin) {
    // Only the flags are reset here; the ids and Target keep whatever the last call set.
    Answer.Continue = Answer.Respond = Answer.Close = false;
    RuleMessages.clear();
    problems_.clear();
    notices_.clear();
    // Holding the shared pointer keeps this rule set alive through Deliver, even if the plugin's
    // is replaced after the lock is released.
    rules_ = plugin.Rules;
    sendData_ = plugin.SendData;
    sendString_ = plugin.SendString;
    hostContext_ = plugin.HostContext;
}

void CallWork::Deliver(TaPlugin& plugin) {
    const auto send = [&](std::string_view bytes) {
        if (sendData_ != nullptr)
            sendData_(hostContext_, Answer.DataSourceId, Answer.ClientId, bytes.data(),
                      static_cast<int32_t>(bytes.size()));
    };
    const auto close = [&] {
        if (sendString_ != nullptr) sendString_(hostContext_, Answer.DataSourceId, Answer.ClientId, kClose);
    };
    if (Answer.Continue) send(kContinue);
    // Respond without a rule set falls through to the Close branch.
    if (Answer.Respond && rules_) {
        PlatformResponseFiles files;
        BuildResponse(Answer.Target, rules_->Response, files, response_);
        if (response_.Send) {
            send(response_.Bytes);
            close();
        }
    } else if (Answer.Close) {
        close();
    }
    for (const std::string& message : problems_)
        plugin.LogNow(module::kLogProblem, message);
    for (const std::string& message : RuleMessages)
        plugin.LogNow(module::kLogError, message);
    for (const auto& [dataSourceId, clientId] : notices_)
        plugin.NotifyDataReady(dataSourceId, clientId);
    rules_.reset();
}

CallWorkLease::CallWorkLease() {
    static thread_local CallWork cached;
    if (tWorkInUse) {
        own_ = std::make_unique<CallWork>();
        work_ = own_.get();
        return;
    }
    tWorkInUse = true;
    work_ = &cached;
}

CallWorkLease::~CallWorkLease() {
    if (!own_) tWorkInUse = false;
}

}  // namespace webrill::engine
