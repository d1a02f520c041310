#include "engine/serial_port_dm.h"

#include "engine/plugin_dm.h"
#include "engine/response.h"
#include "platform/tick_count.h"

namespace webrill::engine {

TSerialPortDM::TSerialPortDM(TaPlugin& owner, uint32_t dataSourceId, std::string name, std::string fullName)
    : FOwner(owner),
      DataSourceId(dataSourceId),
      DataSourceName(std::move(name)),
      DataSourceFullName(std::move(fullName)),
      CheckClients(kCheckIntervalMs, [this] { CheckClientsTimer(); }) {}

TSerialPortDM::~TSerialPortDM() = default;

TWebrillClient& TSerialPortDM::SessionOf(const TPluginCallRec& rec) {
    const uint32_t clientId = rec.ClientId;  // a copy: the packed record's field may be misaligned
    auto found = openSessions_.find(clientId);
    if (found != openSessions_.end()) return *found->second;
    auto* session = new TWebrillClient(FOwner, rec);
    FWebrillClients.Add(session);
    openSessions_[clientId] = session;
    return *session;
}

void TSerialPortDM::MarkDone(TWebrillClient& session) {
    session.SetDone(true);
    auto found = openSessions_.find(session.ClientId);
    if (found != openSessions_.end() && found->second == &session) openSessions_.erase(found);
}

int32_t TSerialPortDM::ProcessBlock(TPluginCallRec& rec) {
    int32_t result = 0;
    auto sessions = FWebrillClients.LockList();
    TWebrillClient& session = SessionOf(rec);
    const TDataSourceCfg& config = *FOwner.Config;
    if (config.spMaxSize_Value != 0 && session.ReceivedBytes() >= config.spMaxSize_Value) {
        if (!session.SizeReported) {
            session.SizeReported = true;
            FOwner.LogNow(
                module::kLogProblem,
                texts::FormatMessage(FOwner.TextResources->MsgLargeRequest,
                                     {session.Address, static_cast<int64_t>(config.spMaxSize_Value)}));
        }
    } else {
        session.AddData(rec.Data, rec.DataSize);
    }
    if (session.IsHeaderComplete()) {
        if (!session.HeaderParsed) session.ParseHeader(false);
        if (session.BodyComplete()) {
            CompleteRequest(session, rec, result);
        } else if (session.MethodValid && session.ExpectsContinue() && !session.ContinueSent) {
            // Clients that announce their body wait for this before they send it.
            session.ContinueSent = true;
            SendInterim(FOwner, session, DataSourceId, "HTTP/1.1 100 Continue\r\n\r\n");
        }
    }
    CheckClients.Start();
    return result;
}

void TSerialPortDM::CompleteRequest(TWebrillClient& session, TPluginCallRec& rec, int32_t& result) {
    MarkDone(session);
    ExportRow(session, FOwner.OutputRows);
    if (session.MethodValid) SendResponse(FOwner, session, DataSourceId);
    session.ReleaseWork();  // a done session keeps its request text only
    result = static_cast<int32_t>(session.RequestText.size());
    if (result > 0) {
        // The host reads the text after the call returns, while the session may already be gone (its
        // linger second over, or its data source freed): it gets a copy that stays valid until the
        // calling thread's next call.
        thread_local std::string handedOver;
        handedOver = session.RequestText;
        rec.DataType = WR_DATA_TEXT;
        rec.DataSize = result;
        rec.Data = handedOver.data();
    }
}

void TSerialPortDM::ExportRow(TWebrillClient& session, TzunParamsList* rows) {
    if (rows == nullptr) return;
    // The row is built in place at the end of the list; a request that fails half-way leaves none.
    abi::ParamsList list(rows);
    const int32_t start = list.Count();
    try {
        session.BuildRow(*this, abi::ParamsList(rows, start));
    } catch (...) {
        list.TruncateTo(start);
        throw;
    }
    if (list.Count() > start) list.AddRowSeparator();
}

void TSerialPortDM::CheckClientsTimer() {
    platform::WriteGuard processing(FOwner.ProcessingLock);
    CheckClients.Stop();
    if (!FOwner.Config) return;  // unloaded: the sessions wait for the next LOAD
    const uint32_t now = platform::TickCount();
    bool remaining = false;
    {
        auto sessions = FWebrillClients.LockList();
        for (size_t i = sessions->size(); i-- > 0;) {
            auto& session = static_cast<TWebrillClient&>(*(*sessions)[i]);
            if (!session.Done && now - session.LastActivity > FOwner.Config->spReqTimeout_Value)
                TimeOut(session);
        }
        // Sessions done for over a second go in one pass: many may end between two ticks.
        FWebrillClients.LockListForWrite()->RemoveIf([&](const TCustomParserClient& session) {
            return session.Done && now - session.LastActivity > kDoneLingerMs;
        });
        remaining = !sessions->empty();
    }
    if (remaining) CheckClients.Start();
}

void TSerialPortDM::TimeOut(TWebrillClient& session) {
    MarkDone(session);
    TaPlugin& plugin = FOwner;
    if (!plugin.Config->chkParseInv_Checked) {
        plugin.LogNow(module::kLogProblem,
                      texts::FormatMessage(plugin.TextResources->MsgPartialIgnored, {session.Address}));
        session.Buffer.ReleaseStorage();
        return;
    }
    plugin.LogNow(module::kLogProblem,
                  texts::FormatMessage(plugin.TextResources->MsgPartialProcessed, {session.Address}));
    // A request that cannot be exported loses its row only; the other sessions go on.
    try {
        session.ParseHeader(true);
        ExportRow(session, plugin.PendingRows.Raw());
    } catch (const std::exception&) {
    }
    session.Buffer.ReleaseStorage();
    plugin.NotifyDataReady(DataSourceId, session.ClientId);
}

}  // namespace webrill::engine
