#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/call_work.h"
#include "engine/rule_set.h"
#include "engine/webrill_client.h"
#include "platform/periodic_timer.h"

namespace webrill::engine {

class TaPlugin;

// The sessions are checked on a fixed tick that data calls never put off: a stalled request ends
// within its time-out plus one tick, however busy the data source is.
inline constexpr uint32_t kCheckIntervalMs = 300;
// A rejected request's session swallows its client's bytes until the client has been quiet this
// long; the host closes the connection meanwhile.
inline constexpr uint32_t kDoneLingerMs = 1000;

// The sessions of one data source and the timer that ends the stale ones. Its operations do no
// I/O and read no clock (the time comes with each call); the instance calls them under its
// processing lock and acts on what they leave in the call's work afterwards.
class TSerialPortDM {
  public:
    TSerialPortDM(TaPlugin& owner, uint32_t dataSourceId, std::string name, std::string fullName);
    ~TSerialPortDM();
    TSerialPortDM(const TSerialPortDM&) = delete;
    TSerialPortDM& operator=(const TSerialPortDM&) = delete;

    TaPlugin& FOwner;
    const uint32_t DataSourceId;
    const std::string DataSourceName;
    const std::string DataSourceFullName;
    // Requests in progress, and rejected ones lingering, by client id. A request that arrives in
    // one block never has one.
    std::unordered_map<uint32_t, std::unique_ptr<TWebrillClient>> FWebrillClients;

    // One block of a client: collects it and, when its request is complete, adds the request's
    // row to the instance's rows, hands the request text to the host in the record and leaves the
    // answer in work. Returns the request text's length, or 0.
    int32_t ProcessBlock(TPluginCallRec& rec, uint32_t nowMs, const RuleSet& rules, CallWork& work);
    // Ends requests idle beyond the time-out (exporting their rows to the instance's pending rows
    // when partial requests are parsed) and frees rejected sessions quiet for the linger time.
    void ExpireSessions(uint32_t nowMs, const RuleSet& rules, CallWork& work);
    // The timer's handler: ExpireSessions under the instance's lock, then the work's actions.
    void CheckClientsTimer();
    // Starts the timer while there are sessions (it stops itself once none are left).
    void KeepChecking();

  private:
    int32_t Complete(TPluginCallRec& rec, const RequestAssembler& request, std::string_view address,
                     const RuleSet& rules, CallWork& work);
    void Reject(TWebrillClient& session, uint32_t nowMs, const RuleSet& rules, CallWork& work);
    void TimeOut(TWebrillClient& session, const RuleSet& rules, CallWork& work);

    bool checking_ = false;  // the timer runs; guarded by the instance's lock

  public:
    // Declared last, so it stops (and waits for a running handler) before the sessions go.
    platform::PeriodicTimer CheckClients;
};

}  // namespace webrill::engine
