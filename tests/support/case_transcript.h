#pragma once

// The request cases fed through a loaded plug-in's exports as a host feeds them, written down as
// text: what ProcessData answered, the request text it handed back, the row's variables and the
// bytes sent to the client. Every platform's host test compares it with the same file, so the
// rows and response bytes are the same on each.
#include <cstdint>
#include <functional>
#include <string>

#include "webrill/abi.h"

namespace webrill::testing {

struct LoadedPlugin {
    TExecutePluginCommand Execute = nullptr;
    TProcessData ProcessData = nullptr;
};

// The bytes sent so far to a client (fSendData's bytes; fSendString's text after a "|").
using SentToClient = std::function<std::string(uint32_t clientId)>;

// Runs every case, each as a new client of instance instanceId, loaded with the settings file.
std::string RequestCasesTranscript(const LoadedPlugin& plugin, uint32_t instanceId,
                                   const std::string& iniFile, const SentToClient& sentTo);

// The file the transcripts are compared with, and a comparison that names the first line that differs.
std::string ExpectedTranscriptPath();
std::string FirstDifference(const std::string& expected, const std::string& actual);

}  // namespace webrill::testing
