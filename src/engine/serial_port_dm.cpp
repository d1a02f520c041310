/*
 * Turns one data source's blocks into requests, rows and answers. ProcessBlock first tries a block
 * alone in the call's scratch assembler; only a request that does not complete that way gets a
 * session in FWebrillClients. A complete request goes through Complete, which builds the row,
 * appends its items and hands the request text to the host; a rejected one goes through Reject and
 * lingers as a Done session. The timer runs ExpireSessions under the instance's processing lock
 * and delivers the work after the lock is released.
 */
#include "engine/serial_port_dm.h"

#include "engine/plugin_dm.h"
#include "engine/row_builder.h"
#include "engine/row_items.h"
#include "platform/local_time.h"
#include "platform/tick_count.h"

namespace webrill::engine {

namespace {

// The request text handed to the host stays valid until the calling thread's next call: the host
// reads it after the call returned, when the session it came from may be gone.
std::string& HandedOverText() {
    thread_local std::string text;
    return text;
}

RowSource SourceOf(const TSerialPortDM& component, uint32_t clientId, std::string_view address,
                   const RuleSet& rules, rules::LocalTime& now) {
    RowSource source;
    source.DataSourceId = component.DataSourceId;
    source.DataSourceName = component.DataSourceName;
    source.DataSourceFullName = component.DataSourceFullName;
    source.ClientId = clientId;
    source.ClientHost = TCustomParserClient::HostOf(address);
    source.Stamp = platform::NowLocalOleDate();
    // Now is filled only when the conversion uses the current date or time. It points at the
    // caller's local now, so the caller keeps that local alive until BuildRow has run.
    if (rules.Conversion.UseCurrentDate || rules.Conversion.UseCurrentTime) {
        now = platform::NowLocalSystemTime();
        source.Now = &now;
    }
    return source;
}

}  // namespace

TSerialPortDM::TSerialPortDM(TaPlugin& owner, uint32_t dataSourceId, std::string name, std::string fullName)
    : FOwner(owner),
      DataSourceId(dataSourceId),
      DataSourceName(std::move(name)),
      DataSourceFullName(std::move(fullName)),
      CheckClients(kCheckIntervalMs, [this] { CheckClientsTimer(); }) {}

TSerialPortDM::~TSerialPortDM() = default;

// checking_ keeps a running timer from being started twice; with no sessions the timer is not
// started at all.
void TSerialPortDM::KeepChecking() {
    if (checking_ || FWebrillClients.empty()) return;
    CheckClients.Start();
    checking_ = true;
}

int32_t TSerialPortDM::ProcessBlock(TPluginCallRec& rec, uint32_t nowMs, const RuleSet& rules,
                                    CallWork& work) {
    const uint32_t clientId = rec.ClientId;  // a copy: the packed record's field may be misaligned
    const std::string_view block(static_cast<const char*>(rec.Data), static_cast<size_t>(rec.DataSize));
    work.Answer.DataSourceId = DataSourceId;
    work.Answer.ClientId = clientId;
    auto found = FWebrillClients.find(clientId);
    if (found == FWebrillClients.end()) {
        // Most requests arrive whole: read in place, they need no session.
        work.Scratch.Reset();
        // When the block alone is not a complete request, the scratch's work is dropped, and a new
        // session reads the same block again through its own assembler below.
        if (work.Scratch.Feed(block, nowMs, rules.Limits) == Verdict::Complete)
            return Complete(rec, work.Scratch, TCustomParserClient::AddressOf(rec), rules, work);
        found = FWebrillClients.emplace(clientId, std::make_unique<TWebrillClient>(FOwner, rec)).first;
    }
    TWebrillClient& session = *found->second;
    // Each swallowed block moves LastActivity on, so the session is freed only once its client has
    // sent nothing for kDoneLingerMs.
    if (session.Done) {  // a rejected request's client: its later bytes are no new request
        session.LastActivity = nowMs;
        return 0;
    }
    switch (session.Assembler.Feed(block, nowMs, rules.Limits)) {
        case Verdict::NeedMore:
            work.Answer.Continue = session.Assembler.TakeContinue();
            return 0;
        case Verdict::Complete: {
            // The session is moved out before the erase, so its assembler, which the request and
            // address refer to, lives until Complete returns.
            const std::unique_ptr<TWebrillClient> finished = std::move(found->second);
            FWebrillClients.erase(found);
            return Complete(rec, finished->Assembler, finished->Address, rules, work);
        }
        default:
            Reject(session, nowMs, rules, work);
            return 0;
    }
}

int32_t TSerialPortDM::Complete(TPluginCallRec& rec, const RequestAssembler& assembler,
                                std::string_view address, const RuleSet& rules, CallWork& work) {
    const ParsedRequest& request = assembler.Request();
    // Cleared and refilled on every complete request. rec.Data below points into it, so this
    // replaces the text last handed over on this thread.
    std::string& text = HandedOverText();
    text.clear();
    AppendRequestText(request, text);
    rules::LocalTime now;
    const RowSource source = SourceOf(*this, rec.ClientId, address, rules, now);
    if (BuildRow(request, text, rules, *FOwner.TextResources, source, work.Row, work.RuleMessages) &&
        FOwner.OutputRows != nullptr)
        AppendRowItems(FOwner.OutputRows, work.Row, FOwner.FieldNames);
    work.Answer.Respond = true;
    std::string_view target = DecodedTarget(request, work.Answer.Target);
    // When DecodedTarget returned the target itself, that is a view into the assembler's storage,
    // which may be gone after this call, so it is copied into the answer.
    if (target.data() != work.Answer.Target.data()) work.Answer.Target.assign(target);
    rec.DataType = WR_DATA_TEXT;
    rec.DataSize = static_cast<int32_t>(text.size());
    rec.Data = text.data();
    return rec.DataSize;
}

void TSerialPortDM::Reject(TWebrillClient& session, uint32_t nowMs, const RuleSet& rules, CallWork& work) {
    const texts::TTextResources& texts = *FOwner.TextResources;
    if (session.Assembler.State() == Verdict::TooLarge) {
        const uint32_t limit =
            rules.Limits.MaxRequestBytes == 0 ? kUnlimitedRequestBytes : rules.Limits.MaxRequestBytes;
        session.SizeReported = true;
        work.Problem(
            texts::FormatMessage(texts.MsgLargeRequest, {session.Address, static_cast<int64_t>(limit)}));
    } else if (session.Assembler.Reason() == RejectReason::InvalidMethod) {
        work.Problem(texts::FormatMessage(texts.MsgInvalidMethod,
                                          {session.Assembler.Request().Method, session.Address}));
    }
    session.Done = true;
    session.LastActivity = nowMs;
    // The buffered bytes are freed now; the session stays only as a marker while it lingers.
    session.Assembler.ReleaseStorage();
    work.Answer.Close = true;
}

void TSerialPortDM::ExpireSessions(uint32_t nowMs, const RuleSet& rules, CallWork& work) {
    for (auto it = FWebrillClients.begin(); it != FWebrillClients.end();) {
        TWebrillClient& session = *it->second;
        if (session.Done) {
            // Unsigned arithmetic: the wrap of the millisecond tick does no harm.
            it = nowMs - session.LastActivity > kDoneLingerMs ? FWebrillClients.erase(it) : std::next(it);
            continue;
        }
        if (session.Assembler.Expire(nowMs, rules.Limits) != Verdict::TimedOut) {
            ++it;
            continue;
        }
        TimeOut(session, rules, work);
        it = FWebrillClients.erase(it);
    }
}

void TSerialPortDM::TimeOut(TWebrillClient& session, const RuleSet& rules, CallWork& work) {
    const texts::TTextResources& texts = *FOwner.TextResources;
    // When partial requests are not parsed, only the message is given; the caller erases the
    // session either way.
    if (!rules.ParseInvalidRequests) {
        work.Problem(texts::FormatMessage(texts.MsgPartialIgnored, {session.Address}));
        return;
    }
    work.Problem(texts::FormatMessage(texts.MsgPartialProcessed, {session.Address}));
    // What could not be exported loses its row only; the other sessions go on.
    try {
        session.Assembler.ReadWhatArrived();
        const ParsedRequest& request = session.Assembler.Request();
        if (!request.MethodValid) {
            // An invalid method is reported only when at least one line was read.
            if (!request.Lines.empty())
                work.Problem(texts::FormatMessage(texts.MsgInvalidMethod, {request.Method, session.Address}));
        } else {
            // A local text is enough here: unlike Complete, nothing is handed to the host.
            std::string text;
            AppendRequestText(request, text);
            rules::LocalTime now;
            const RowSource source = SourceOf(*this, session.ClientId, session.Address, rules, now);
            if (BuildRow(request, text, rules, texts, source, work.Row, work.RuleMessages))
                AppendRowItems(FOwner.PendingRows.View(), work.Row, FOwner.FieldNames);
        }
    } catch (const std::exception&) {
    }
    // Reached whether the row was built or an exception was swallowed; only the branch where
    // ParseInvalidRequests is off returns before it.
    work.Notice(DataSourceId, session.ClientId);
}

void TSerialPortDM::CheckClientsTimer() {
    CallWorkLease work;
    {
        std::lock_guard processing(FOwner.ProcessingLock);
        if (!FOwner.Rules) {  // unloaded: the sessions wait for the next LOAD
            CheckClients.Stop();
            // checking_ is cleared with the stop, so the next KeepChecking starts the timer again.
            checking_ = false;
            return;
        }
        work->Begin(FOwner);
        ExpireSessions(platform::TickCount(), *FOwner.Rules, *work);
        if (FWebrillClients.empty()) {
            CheckClients.Stop();
            checking_ = false;
        }
    }
    work->Deliver(FOwner);
}

}  // namespace webrill::engine
