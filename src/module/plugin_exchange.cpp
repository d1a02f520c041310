// Data, log and event exchange of the module base.
#include "abi/params_list.h"
#include "module/call_record.h"
#include "module/plugin.h"
#include "platform/local_time.h"

namespace webrill::module {

namespace {

bool HasType(const TPluginCallRec& rec, TModuleType type) {
    // True when the bit of that module type is set in the call's ModuleTypes mask.
    return (rec.ModuleTypes & WR_MODULE_BIT(type)) != 0;
}

uint32_t NewNotificationHandle(const TAsyncNotification* notification) {
#if defined(__i386__)
    // On 32-bit x86 the notification's address itself is the handle that TakeNotification later
    // matches against DataSourceId.
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(notification));
#else
    // Addresses do not fit the 32-bit field here: a sequence stands for them, kept above the data
    // source ids hosts use.
    (void)notification;
    static std::atomic<uint32_t> sequence{0};
    return NotificationToken(sequence.fetch_add(1, std::memory_order_relaxed));
#endif
}

void MarkRowsResult(TPluginCallRec& rec, TzunParamsList* rows) {
    // An absent or empty output list leaves ResultType and ResultValue as they were, so the call
    // reports no rows.
    if (rows == nullptr || rows->Count == 0) return;
    rec.ResultType = WR_DATA_LIST;
    rec.ResultValue = reinterpret_cast<intptr_t>(rows);
}

}  // namespace

int32_t TzunPlugin::ProcessDataCall(TPluginCallRec& rec) {
    int32_t result = 0;
    // Cleared first, so a call that does no work reports no result.
    rec.ResultValue = 0;
    CheckCallParams(rec.Params);
    // The host's input pointer is kept so it can be cleared afterwards; it is never handed back as
    // a reply.
    void* const given = rec.Data;
    if (rec.ModuleTypes != 0) {
        // An empty row list counts as no data, except for data queries.
        if (rec.DataType == WR_DATA_LIST && !HasType(rec, mttDataQuery) && rec.Data != nullptr &&
            static_cast<TzunParamsList*>(rec.Data)->Count == 0) {
            rec.Data = nullptr;
        }
        const bool exporting = HasType(rec, mttDataExport);
        // An export without data only logs MsgNoData and returns 0.
        if (exporting && rec.Data == nullptr) {
            if (!MsgNoData.empty()) LogNow(kLogProblem, MsgNoData);
        } else {
            // An exported row list gets a trailing row separator unless its last item already is
            // one, so the last row is closed.
            if (exporting && rec.DataType == WR_DATA_LIST) {
                auto* rows = static_cast<TzunParamsList*>(rec.Data);
                const TzunParamsListItem* last = rows->Count > 0 ? rows->Items[rows->Count - 1] : nullptr;
                if (abi::IsRowsList(rows) && rows->Count > 0 &&
                    (last == nullptr || abi::ItemName(*last) != abi::kRowSeparator)) {
                    abi::ParamsList(rows).AddRowSeparator();
                }
            }
            try {
                if (OnProcessData) OnProcessData(*this, rec, result);
                {
                    std::lock_guard processing(ProcessingLock);
                    MarkRowsResult(rec, OutputRows);
                }
                // Export and event calls log MsgWriteComplete for a result of 0 or more, and
                // MsgWriteCompleteError for a negative one; an empty message logs nothing.
                if (exporting || HasType(rec, mttEventsHandling)) {
                    const std::string& message = result < 0 ? MsgWriteCompleteError : MsgWriteComplete;
                    if (!message.empty()) LogNow(result < 0 ? kLogProblem : kLogSuccess, message);
                }
            } catch (...) {
                // Any exception from the handler, the rows marking or the logging becomes
                // WR_RESULT_EXCEPTION.
                result = WR_RESULT_EXCEPTION;
                if (!MsgWriteCompleteError.empty()) LogNow(kLogProblem, MsgWriteCompleteError);
            }
        }
    }
    // If the handler left the host's input in Data, it is cleared, so only a reply the handler put
    // there stays.
    if (rec.Data == given) rec.Data = nullptr;
    // A positive count without a reply in the data slot counts for nothing.
    if (result > 0 && rec.Data == nullptr) result = 0;
    return result;
}

int32_t TzunPlugin::GetDataCall(TPluginCallRec& rec) {
    rec.ResultValue = 0;
    if (rec.ModuleTypes == 0) return 0;
    // Data is cleared before the handler check, so even without a handler no stale pointer goes
    // back.
    rec.Data = nullptr;
    if (!OnGetData) return 0;
    int32_t result = 0;
    try {
        // Runs outside the processing lock. When DataSourceId is a notification handle, it is
        // replaced by the stored data source and client ids before the handler sees the call.
        TakeNotification(rec);
        std::lock_guard processing(ProcessingLock);
        OnGetData(*this, rec, result);
        MarkRowsResult(rec, OutputRows);
        if (result > 0 && rec.Data == nullptr) result = 0;
    } catch (...) {
        result = WR_RESULT_EXCEPTION;
        if (!MsgWriteCompleteError.empty()) LogNow(kLogProblem, MsgWriteCompleteError);
    }
    return result;
}

int32_t TzunPlugin::GetEventsCall(TPluginCallRec& rec) {
    std::lock_guard processing(ProcessingLock);
    // Handshake: a call carrying a pointer other than EventRows gets EventRows as its result. The
    // next call that returns that same pointer empties the list and leaves the result as it is.
    if (EventRows != nullptr && rec.ResultValue == reinterpret_cast<intptr_t>(EventRows)) {
        abi::ParamsList(EventRows).Clear();  // the host is done with the previous answer
    } else {
        rec.ResultType = WR_DATA_LIST;
        rec.ResultValue = reinterpret_cast<intptr_t>(EventRows);
    }
    return 0;
}

TThreadObjectList<TAsyncNotification>* TzunPlugin::NotificationList() {
    // Fast path without the mutex. Creation is checked again under the mutex, so only one list is
    // ever made; it owns its notifications.
    if (auto* list = notifications_.load(std::memory_order_acquire)) return list;
    std::lock_guard making(notificationsMutex_);
    if (notifications_.load() == nullptr)
        notifications_.store(new TThreadObjectList<TAsyncNotification>(true));
    return notifications_.load();
}

bool TzunPlugin::TakeNotification(TPluginCallRec& rec) {
    auto* list = notifications_.load(std::memory_order_acquire);
    // Does not create the list; no list means no notification to match.
    if (list == nullptr) return false;
    auto notifications = list->LockListForWrite();
    for (size_t i = 0; i < notifications->size(); ++i) {
        const TAsyncNotification* notification = (*notifications)[i];
        // An incoming DataSourceId that equals a stored handle is swapped for the ids saved with
        // it, and that entry is deleted.
        if (notification->Handle != rec.DataSourceId) continue;
        rec.DataSourceId = notification->DataSourceId;
        rec.ClientId = notification->ClientId;
        notifications->Delete(i);
        // Trimming happens only on a match, deleting the oldest entries beyond kMaxNotifications.
        while (notifications->size() > kMaxNotifications)
            notifications->Delete(0);
        return true;
    }
    return false;
}

void TzunPlugin::NotifyDataReady(uint32_t dataSourceId, uint32_t clientId) {
    const platform::WindowHandle window = MessagesProcessorHandle;
    // Without a window nothing is queued, so there is no one to tell.
    if (window == 0) return;
    auto notification = std::make_unique<TAsyncNotification>();
    notification->DataSourceId = dataSourceId;
    notification->ClientId = clientId;
    notification->Handle = NewNotificationHandle(notification.get());
    // The handle is copied before the list takes ownership, since another thread's
    // TakeNotification may delete the object right after Add.
    const uint32_t handle = notification->Handle;
    NotificationList()->Add(notification.release());
    platform::PostOrSendWindowMessage(window, WR_MSG_DATA_READY, HostContext, handle);
}

std::string TzunPlugin::FormatLogLine(int level, const std::string& message) const {
    // The first character carries level + 1 in 7 bits; for example, level 0 becomes character 1.
    // CR and LF become spaces, so one message stays one line when LogText joins lines with CR LF.
    std::string line(1, static_cast<char>((level + 1) & 0x7F));
    if (!LogTitle.empty()) line += LogTitle + ". ";
    for (char c : message)
        line += (c == '\r' || c == '\n') ? ' ' : c;
    return line;
}

std::string TzunPlugin::LogText(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines)
        text += line + "\r\n";
    return text;
}

void TzunPlugin::Log(int level, const std::string& message) {
    try {
        const platform::WindowHandle window = MessagesProcessorHandle;
        // Without a window the message is dropped, not queued.
        if (window == 0) return;
        {
            auto lines = LogQueue.LockList();
            lines->push_back(FormatLogLine(level, message));
            // Keeps only the newest kMaxLogLines lines, erasing the oldest surplus in one step.
            if (lines->size() > kMaxLogLines) lines->erase(lines->begin(), lines->end() - kMaxLogLines);
        }
        platform::PostOrSendWindowMessage(window, WR_MSG_LOG_WAITING, HostContext, 0);
    } catch (...) {
    }
}

void TzunPlugin::LogNow(int level, const std::string& message) {
    try {
        const platform::WindowHandle window = MessagesProcessorHandle;
        if (window == 0) return;
        // Queued lines are sent first as one batch and this line after them, so the host sees them
        // in order.
        std::vector<std::string> taken;
        {
            auto lines = LogQueue.LockList();
            taken.swap(*lines);
        }
        if (!taken.empty() &&
            !platform::SendCopyData(window, HostContext, WR_COPYDATA_LOG_BATCH, LogText(taken))) {
            // Put the undelivered lines back in front of any queued meanwhile, then queue this one.
            {
                auto lines = LogQueue.LockList();
                lines->insert(lines->begin(), taken.begin(), taken.end());
            }
            Log(level, message);
            return;
        }
        if (!platform::SendCopyData(window, HostContext, WR_COPYDATA_LOG_LINE,
                                    FormatLogLine(level, message))) {
            // A line that cannot be sent is queued for a later delivery.
            Log(level, message);
        }
    } catch (...) {
    }
}

// Returns the number of items added. Both packets are skipped when empty. Timestamp, id and full
// name always add 3. A nonzero clientId adds CLIENTID plus the client host as DATA_SOURCE_NAME;
// otherwise the data source name is used. Example: empty packets with clientId 0 give 4.
int TzunPlugin::SetBuiltInValues(TzunParamsList* list, const std::string& fullPacket,
                                 const std::string& packet, int32_t dataSourceId, uint32_t clientId,
                                 const std::string& dataSourceName, const std::string& dataSourceFullName,
                                 const std::string& clientHost) {
    abi::ParamsList row(list);
    auto addText = [&](const char* name, const std::string& text) {
        row.Add(name, abi::Variant::Adopt(abi::VarOleText(text)));
    };
    int added = 0;
    if (!fullPacket.empty()) {
        addText("FULL_DATA_PACKET", fullPacket);
        ++added;
    }
    if (!packet.empty()) {
        addText("DATA_PACKET", packet);
        ++added;
    }
    row.Add("DATE_TIME_STAMP", abi::VarDate(platform::NowLocalOleDate()));
    row.Add("DATA_SOURCE_ID", abi::VarInt32(dataSourceId));
    addText("DATA_SOURCE_FULL_NAME", dataSourceFullName);
    added += 3;
    if (clientId != 0) {
        row.Add("CLIENTID", abi::VarInt32(static_cast<int32_t>(clientId)));
        addText("DATA_SOURCE_NAME", clientHost);
        added += 2;
    } else {
        addText("DATA_SOURCE_NAME", dataSourceName);
        added += 1;
    }
    return added;
}

}  // namespace webrill::module
