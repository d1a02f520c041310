#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/custom_parser_client.h"
#include "engine/webrill_client.h"
#include "platform/periodic_timer.h"

namespace webrill::engine {

class TaPlugin;

inline constexpr uint32_t kCheckIntervalMs = 300;
// A done session lingers one second so the host can still read its request text.
inline constexpr uint32_t kDoneLingerMs = 1000;

// The sessions of one data source and the timer that ends the stale ones.
class TSerialPortDM {
  public:
    TSerialPortDM(TaPlugin& owner, uint32_t dataSourceId, std::string name, std::string fullName);
    ~TSerialPortDM();
    TSerialPortDM(const TSerialPortDM&) = delete;
    TSerialPortDM& operator=(const TSerialPortDM&) = delete;

    TaPlugin& FOwner;
    TCustomParserClientList FWebrillClients;
    const uint32_t DataSourceId;
    const std::string DataSourceName;
    const std::string DataSourceFullName;

    // One block of a client, under the instance's processing lock: collects it and, when the
    // request is complete, exports its row, answers the client and returns the request text's
    // length (0 otherwise). Exceptions pass to the caller, which drops them.
    int32_t ProcessBlock(TPluginCallRec& rec);
    // Removes sessions done for over a second and ends requests older than the time-out.
    void CheckClientsTimer();

  private:
    TWebrillClient& SessionOf(const TPluginCallRec& rec);
    void MarkDone(TWebrillClient& session);
    void CompleteRequest(TWebrillClient& session, TPluginCallRec& rec, int32_t& result);
    void TimeOut(TWebrillClient& session);
    // Builds the session's row and appends it to the rows list given (none: nothing).
    void ExportRow(TWebrillClient& session, TzunParamsList* rows);

    // The open (not done) session of each client id; at most one exists at a time.
    std::unordered_map<uint32_t, TWebrillClient*> openSessions_;

  public:
    // Declared last, so it stops (and waits for a running handler) before the sessions go.
    platform::PeriodicTimer CheckClients;
};

}  // namespace webrill::engine
