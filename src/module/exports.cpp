// The twelve exports of the host interface. No exception leaves any of them: each maps what goes
// wrong to its result code or neutral answer.
#include <cstring>
#include <exception>
#include <memory>

#include "abi/errors.h"
#include "abi/params_list.h"
#include "module/call_params.h"
#include "module/call_record.h"
#include "module/crash_filter.h"
#include "module/instance_registry.h"
#include "platform/stack_trace.h"
#include "webrill/abi.h"

using webrill::module::TzunPlugin;

namespace {

// Returns null for a null record, or when the registry does not exist before the library starts or
// after it ends. Otherwise the registry may create the instance on first use, or remove it when
// the release flag is set.
std::shared_ptr<TzunPlugin> Lookup(const TPluginCallRec* rec) {
    if (rec == nullptr) return nullptr;
    webrill::module::InstanceRegistry* registry = webrill::module::Registry();
    if (registry == nullptr) return nullptr;
    return registry->Lookup(*rec);
}

// The outer steps shared by GetData, GetEvents and ProcessData.
template <class Work>
int32_t RunDataCall(TPluginCallRec* rec, bool clearResult, Work work) noexcept {
    try {
        // The record is validated before the lookup, because the lookup can create an instance for
        // an id it has not seen.
        if (!webrill::module::IsValidRecord(rec)) return WR_RESULT_REFUSED;
        auto instance = Lookup(rec);
        if (!instance) return WR_RESULT_REFUSED;
        // Concurrent data calls of one instance are ordered by its own lock; an unloaded instance
        // takes none.
        if (instance->Unloaded) return WR_RESULT_REFUSED;
        // GetData and ProcessData start from a zero ResultValue, while GetEvents passes on
        // whatever the host put there.
        if (clearResult) rec->ResultValue = 0;
        try {
            return work(*instance, *rec);
        } catch (...) {
            return WR_RESULT_EXCEPTION;
        }
    } catch (...) {
        return WR_RESULT_EXCEPTION;
    }
}

// Copies text into the host's buffer the way GetCustomCommands and GetLogEx share: the length goes
// to ResultValue; nothing is copied when the buffer is too small.
bool CopyToHostBuffer(TPluginCallRec& rec, const std::string& text) {
    // ResultValue carries the full length even when nothing is copied. For example, 120 bytes of
    // text with DataSize 64 give ResultValue 120, no copy and false.
    rec.ResultValue = static_cast<intptr_t>(text.size());
    // A negative DataSize counts as 0, so any non-empty text is refused. Empty text is never
    // copied and also gives false.
    if (text.empty() || text.size() > static_cast<size_t>(rec.DataSize < 0 ? 0 : rec.DataSize)) return false;
    std::memcpy(rec.Data, text.data(), text.size());
    return true;
}

// Without the registry's lock: waiting for a sibling's command lock (an open dialog holds it) must
// not hold up every export of every instance.
void ReloadSiblings(const TzunPlugin& shown) {
    webrill::module::InstanceRegistry* registry = webrill::module::Registry();
    if (registry == nullptr) return;
    for (const std::shared_ptr<TzunPlugin>& other : registry->Snapshot()) {
        // The loop skips the instance whose dialog was shown, instances with a different
        // RegistryPath, and instances without a load handler.
        if (other.get() == &shown || other->RegistryPath != shown.RegistryPath || !other->OnLoadSettingsNow)
            continue;
        try {
            // Each reload runs under the sibling's own command lock, so it cannot overlap that
            // sibling's commands or dialog. A throwing handler is ignored so that the remaining
            // siblings still reload.
            std::lock_guard commands(other->CommandLock);
            other->OnLoadSettingsNow(*other);
        } catch (...) {
        }
    }
}

}  // namespace

extern "C" {

uint32_t WEBRILL_STDCALL GetPluginIntfVersion(void) {
    return WR_INTERFACE_VERSION;
}

float WEBRILL_STDCALL GetAppMinVersion(TPluginCallRec* rec) {
    try {
        auto instance = Lookup(rec);
        // -1 is the answer when no instance can be found or made.
        return instance ? instance->MinVersion : -1.0f;
    } catch (...) {
        return -1.0f;
    }
}

const char* WEBRILL_STDCALL GetModuleDescription(TPluginCallRec* rec) {
    try {
        auto instance = Lookup(rec);
        return instance ? instance->Description.c_str() : nullptr;
    } catch (...) {
        return nullptr;
    }
}

uint32_t WEBRILL_STDCALL GetModuleType(TPluginCallRec* rec) {
    try {
        auto instance = Lookup(rec);
        if (!instance) return 0;
        // The module type fills the low bits and the two lowest option bits go to bits 16-17. For
        // example, type 0x05 with options 0x07 gives 0x00030005.
        return static_cast<uint32_t>(instance->ModuleType) |
               (static_cast<uint32_t>(instance->ModuleOptions & 0x03) << 16);
    } catch (...) {
        return 0;
    }
}

uint8_t WEBRILL_STDCALL MultiThreadSupport(TPluginCallRec* rec) {
    try {
        auto instance = Lookup(rec);
        return instance && instance->IsMultiThreadSupported ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

int32_t WEBRILL_STDCALL GetCustomCommands(TPluginCallRec* rec) {
    // Without a record there is nowhere to write a result, so 0 is returned before anything is
    // touched.
    if (rec == nullptr) return 0;
    try {
        rec->ResultValue = 0;
        rec->ResultType = WR_DATA_INT32;
        auto instance = Lookup(rec);
        // Only instances whose module type includes the menu-extension bit report commands; any
        // other instance answers 0 with ResultValue 0.
        if (!instance || (instance->ModuleType & WR_MODULE_BIT(mttMenuExt)) == 0) return 0;
        const std::string text = instance->CustomCommandsText();
        return CopyToHostBuffer(*rec, text) ? static_cast<int32_t>(text.size()) : 0;
    } catch (...) {
        return 0;
    }
}

int32_t WEBRILL_STDCALL GetLogEx(TPluginCallRec* rec) {
    if (rec == nullptr) return 0;
    int32_t result = 0;
    try {
        rec->ResultValue = 0;
        rec->ResultType = WR_DATA_INT32;
        auto instance = Lookup(rec);
        if (!instance) return 0;
        // The queue's lines stay held through the copy and the clear, so a line is cleared only
        // once it has been delivered or explicitly dropped.
        auto lines = instance->LogQueue.LockList();
        const std::string text = TzunPlugin::LogText(*lines);
        // The length is set before the checks, so even a drop request with DataSize 0 reports how
        // much text was discarded.
        rec->ResultValue = static_cast<intptr_t>(text.size());
        if (text.empty()) return 0;
        if (rec->DataSize == 0) {  // the host asks that the lines be dropped
            lines->clear();
            return 0;
        }
        if (CopyToHostBuffer(*rec, text)) {
            result = static_cast<int32_t>(text.size());
            // Lines are cleared only after a successful copy. A buffer that is too small leaves
            // them queued for a later call.
            lines->clear();
        }
    } catch (...) {
    }
    // Exceptions are swallowed, and the function returns whatever result was set before the
    // exception.
    return result;
}

void WEBRILL_STDCALL ShowOptionsDialog(TPluginCallRec* rec) {
    if (rec == nullptr) return;
    try {
        // The result is a 4-byte integer status that moves through stages: no instance, then no
        // handler, then running, then accepted or not accepted.
        rec->ResultType = WR_DATA_INT32;
        rec->ResultSize = 4;
        rec->ResultValue = WR_DIALOG_NO_INSTANCE;
        auto instance = Lookup(rec);
        if (!instance) return;
        if (!instance->OnShowOptionsDialog) {
            rec->ResultValue = WR_DIALOG_NO_HANDLER;
            return;
        }
        rec->ResultValue = WR_DIALOG_RUNNING;
        bool success = false;
        {
            // Commands and this dialog cannot run at the same time on one instance. Because the
            // mutex is recursive, the same thread can take it again from inside the handler.
            std::lock_guard commands(instance->CommandLock);
            if (rec->Params != nullptr) {
                // A missing INI-FILE resets the file name to empty. A missing LANGUAGE or
                // OWNERFORM keeps its previous value.
                instance->CurrentIniFile =
                    webrill::module::ReadPathParam(rec->Params, "INI-FILE").value_or("");
                if (auto language = webrill::module::ReadTextParam(rec->Params, "LANGUAGE")) {
                    instance->Language = *language;
                }
                if (auto owner = webrill::module::ReadIntParam(rec->Params, "OWNERFORM")) {
                    // The value goes through uint32_t, so -1 becomes the handle 0xFFFFFFFF rather
                    // than a sign-extended value.
                    instance->OwnerForm = static_cast<uint32_t>(*owner);
                }
            }
            webrill::module::DialogShownScope shown(instance->DialogShown);
            try {
                // A throwing handler counts as a dialog that was not accepted, because success
                // stays false.
                instance->OnShowOptionsDialog(*instance, *rec, success);
            } catch (...) {
            }
        }
        rec->ResultValue = success ? WR_DIALOG_ACCEPTED : WR_DIALOG_NOT_ACCEPTED;
        // Every instance that shares this settings location reloads what the dialog saved; the
        // dialog's own command lock is no longer held, so two dialogs cannot wait on each other.
        if (success) ReloadSiblings(*instance);
    } catch (...) {
    }
}

int32_t WEBRILL_STDCALL ExecutePluginCommand(TPluginCallRec* rec) {
    try {
        // This follows the same order as the data calls: validate the record, look up or create
        // the instance, then require a non-empty COMMAND parameter.
        if (!webrill::module::IsValidRecord(rec)) return WR_RESULT_REFUSED;
        auto instance = Lookup(rec);
        if (!instance) return WR_RESULT_REFUSED;
        webrill::module::CheckCallParams(rec->Params);
        auto value = webrill::abi::ParamsList(rec->Params).GetValue("COMMAND");
        if (webrill::abi::VarIsEmptyOrNull(value.Raw())) return WR_RESULT_REFUSED;
        try {
            return instance->ExecuteCommand(webrill::abi::VarToText(value.Raw()), *rec);
        } catch (...) {
            // A handler exception is reported, and the current stack trace, when one is available,
            // goes to the instance's error log before the exception code is returned.
            webrill::module::ReportBoundaryException(std::current_exception());
            const std::string trace = webrill::platform::CurrentStackTrace();
            if (!trace.empty()) instance->Log(webrill::module::kLogError, trace);
            return WR_RESULT_EXCEPTION;
        }
    } catch (...) {
        return WR_RESULT_EXCEPTION;
    }
}

int32_t WEBRILL_STDCALL GetData(TPluginCallRec* rec) {
    return RunDataCall(rec, true,
                       [](TzunPlugin& instance, TPluginCallRec& r) { return instance.GetDataCall(r); });
}

int32_t WEBRILL_STDCALL GetEvents(TPluginCallRec* rec) {
    // Passing false means the host's ResultValue reaches GetEventsCall unchanged.
    return RunDataCall(rec, false,
                       [](TzunPlugin& instance, TPluginCallRec& r) { return instance.GetEventsCall(r); });
}

int32_t WEBRILL_STDCALL ProcessData(TPluginCallRec* rec) {
    return RunDataCall(rec, true,
                       [](TzunPlugin& instance, TPluginCallRec& r) { return instance.ProcessDataCall(r); });
}

}  // extern "C"
