// The functions the plug-in looks up in the host's executable. They hand sends to the active server.
#include <cstdio>
#include <cstring>

#include "server.h"
#include "webrill/abi.h"

// Default visibility keeps these functions in the executable's exported symbols, where the plug-in
// looks them up.
#define HOST_EXPORT extern "C" __attribute__((visibility("default")))

// The second argument is ignored. A null buffer, a count of zero or less, or no active server
// sends nothing, and every call returns 0.
HOST_EXPORT int32_t WEBRILL_STDCALL fSendData(uint32_t context, uint32_t, uint32_t client, const void* bytes,
                                              int32_t count) {
    if (auto* server = webrill::host::ActiveServer(); server != nullptr && bytes != nullptr && count > 0)
        server->Send(context, client,
                     std::string(static_cast<const char*>(bytes), static_cast<size_t>(count)));
    return 0;
}

HOST_EXPORT int32_t WEBRILL_STDCALL fSendString(uint32_t context, uint32_t, uint32_t client,
                                                const char* text) {
    auto* server = webrill::host::ActiveServer();
    if (server == nullptr || text == nullptr) return 0;
    // Only the exact close marker asks for the close; any other text, even one that contains it,
    // is sent as it stands.
    if (std::strcmp(text, WR_SEND_CLOSE) == 0) {
        server->RequestClose(context, client);
    } else {
        server->Send(context, client, text);
    }
    return 0;
}

HOST_EXPORT int32_t WEBRILL_STDCALL fSendByte(uint32_t context, uint32_t, uint32_t client, uint8_t byte) {
    if (auto* server = webrill::host::ActiveServer())
        server->Send(context, client, std::string(1, static_cast<char>(byte)));
    return 0;
}

// The last argument is ignored. Missing texts are replaced, so the print never gets a null
// pointer.
HOST_EXPORT void WEBRILL_STDCALL Quorel_HandleException(const char* exceptionClass, const char* message,
                                                        int32_t*) {
    std::fprintf(stderr, "webrill-host: [error] the plug-in reported %s: %s\n",
                 exceptionClass != nullptr ? exceptionClass : "an exception",
                 message != nullptr ? message : "");
}
