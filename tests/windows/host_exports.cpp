// The host's functions, exported by their plain names: the plug-in finds them in the main program.
// What the plug-in sends to a client is kept for the tests.
#include <windows.h>

#include <map>
#include <mutex>
#include <string>

#include "host_exports.h"
#include "webrill/abi.h"

namespace {

std::mutex gSentMutex;
std::map<uint32_t, std::string> gSent;

}  // namespace

namespace webrill::testing {

std::string SentTo(uint32_t client) {
    std::lock_guard lock(gSentMutex);
    return gSent[client];
}

}  // namespace webrill::testing

extern "C" __declspec(dllexport) int32_t WEBRILL_STDCALL
    fSendData(uint32_t, uint32_t, uint32_t client, const void* bytes, int32_t count) {
    std::lock_guard lock(gSentMutex);
    gSent[client].append(static_cast<const char*>(bytes), static_cast<size_t>(count));
    return 0;
}

extern "C" __declspec(dllexport) int32_t WEBRILL_STDCALL
    fSendString(uint32_t, uint32_t, uint32_t client, const char* text) {
    std::lock_guard lock(gSentMutex);
    gSent[client] += std::string("|") + text;
    return 0;
}

extern "C" __declspec(dllexport) int32_t WEBRILL_STDCALL
    fSendByte(uint32_t, uint32_t, uint32_t client, uint8_t value) {
    std::lock_guard lock(gSentMutex);
    gSent[client] += static_cast<char>(value);
    return 0;
}

extern "C" __declspec(dllexport) void WEBRILL_STDCALL
    Quorel_HandleException(const char*, const char*, int32_t*) {}
