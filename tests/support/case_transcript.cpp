/*
 * Drives a loaded plug-in through its two exports as a host would and writes down what happens as
 * text. It sends LOAD with the settings file, then SET-STATE with data source 3 in the parser
 * role. Each request case then runs as a new client on source 3, and the transcript records the
 * ProcessData result, the returned request text, the last row's variables and the bytes sent.
 * UNLOAD follows twice, the second time with the release flag. Every fact fits on one escaped
 * line, so FirstDifference can compare the transcript line by line with the stored file.
 */
#include "support/case_transcript.h"

#include <cstdio>
#include <cstring>
#include <sstream>
#include <vector>

#include "abi/params_list.h"
#include "abi/variant.h"
#include "engine/request_cases.h"
#include "support/described_variant.h"

namespace webrill::testing {

namespace {

// Control characters and bytes above 0x7E as escapes: the transcript is one line per fact.
std::string Escaped(std::string_view text) {
    // Backslash is doubled so that the escapes stay unambiguous: "\r" becomes \r, byte 0x01
    // becomes \x01 and 0xE9 becomes \xE9.
    std::string escaped;
    for (unsigned char c : text) {
        if (c == '\r') {
            escaped += "\\r";
        } else if (c == '\n') {
            escaped += "\\n";
        } else if (c == '\\') {
            escaped += "\\\\";
        } else if (c < 0x20 || c > 0x7E) {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            escaped += hex;
        } else {
            escaped += static_cast<char>(c);
        }
    }
    return escaped;
}

// The last row of a rows list, the time stamp without its value.
std::vector<std::string> LastRow(TzunParamsList* rows) {
    abi::ParamsList list(rows);
    std::vector<std::string> row;
    // The walk starts at Count()-2 to skip the final item, which closes the last row. It walks
    // back to the previous separator and inserts at the front to keep the order.
    for (int32_t i = list.Count() - 2; i >= 0; --i) {
        const TzunParamsListItem& item = *list.Items(i);
        const std::string name(abi::ItemName(item));
        if (name == abi::kRowSeparator) break;
        const bool stamp = name == "DATE_TIME_STAMP";
        // Only the stamp's type is written, so the transcript does not depend on the clock.
        row.insert(row.begin(), name + "=" +
                                    (stamp ? std::string(VariantTypeName(item.Value.VType)) + ":"
                                           : Described(item.Value)));
    }
    return row;
}

void SetText(TzunParamsList* list, const char* name, const std::string& text) {
    abi::ParamsList(list).SetValue(name, abi::Variant::Adopt(abi::VarOleText(text)).Raw(), true);
}

}  // namespace

std::string RequestCasesTranscript(const LoadedPlugin& plugin, uint32_t instanceId,
                                   const std::string& iniFile, const SentToClient& sentTo) {
    abi::OwnedParamsList params;
    // Zero-initialized, so every field not set below starts as 0 or null.
    TPluginCallRec rec{};
    rec.RecSize = sizeof rec;
    rec.InstanceId = instanceId;
    rec.Params = params.Raw();
    // Every command reuses the same params list and only overwrites COMMAND, so INI-FILE, HANDLE
    // and the rest stay in place.
    auto command = [&](const char* name) {
        SetText(params.Raw(), "COMMAND", name);
        return plugin.Execute(&rec);
    };
    std::ostringstream transcript;
    SetText(params.Raw(), "INI-FILE", iniFile);
    abi::ParamsList(params.Raw()).SetValue("HANDLE", abi::VarInt32(1), true);  // the program sends
    transcript << "LOAD=" << command("LOAD") << "\n";
    rec.ModuleTypes = WR_MODULE_BIT(mttDataParser);
    // Source id 3 is the one each call below names in DataSourceId.
    SetText(params.Raw(), "DATA-SOURCES-IN-CFG", "3;Port 8080;Port 8080 on 127.0.0.1");
    abi::ParamsList(params.Raw()).SetValue("RESULT", abi::VarInt32(1), true);
    transcript << "SET-STATE=" << command("SET-STATE") << "\n";

    // Client ids start at 1001, one per case, so sentTo(client) returns only that case's bytes.
    uint32_t client = 1000;
    for (const RequestCase& c : RequestCases()) {
        TPluginCallRec call{};
        call.RecSize = sizeof call;
        call.InstanceId = instanceId;
        call.Params = params.Raw();
        call.ModuleTypes = WR_MODULE_BIT(mttDataParser);
        call.DataSourceId = 3;
        call.ClientId = ++client;
        std::strcpy(call.ClientAddress, "10.1.2.3:40000");
        call.DataType = WR_DATA_TEXT;
        // The request is copied into a writable buffer, and call.Data is read back afterwards
        // because the plug-in may point it elsewhere.
        std::vector<char> bytes(c.Request.begin(), c.Request.end());
        call.Data = bytes.data();
        call.DataSize = static_cast<int32_t>(bytes.size());
        const int32_t result = plugin.ProcessData(&call);
        transcript << "== " << c.Name << "\nresult=" << result << "\n";
        if (result > 0 && call.Data != nullptr)
            transcript << "request-text="
                       << Escaped(std::string_view(static_cast<const char*>(call.Data),
                                                   static_cast<size_t>(call.DataSize)))
                       << "\n";
        // For a list result, ResultValue carries the rows list's address.
        if (call.ResultType == WR_DATA_LIST && call.ResultValue != 0) {
            auto* rows = reinterpret_cast<TzunParamsList*>(call.ResultValue);
            for (const std::string& variable : LastRow(rows))
                transcript << "row " << Escaped(variable) << "\n";
            abi::ParamsList(rows).Clear();  // the host empties the list once it has read it
        }
        transcript << "sent=" << Escaped(sentTo(client)) << "\n";
    }
    // The parser role is dropped before the first UNLOAD.
    rec.ModuleTypes = 0;
    transcript << "UNLOAD=" << command("UNLOAD") << "\n";
    rec.ReleaseFlag = WR_RELEASE_FLAG;
    // The second UNLOAD carries the release flag, and its result is not recorded.
    command("UNLOAD");
    return transcript.str();
}

std::string ExpectedTranscriptPath() {
    // WEBRILL_SOURCE_DIR comes from the build, so the path does not depend on the working
    // directory.
    return std::string(WEBRILL_SOURCE_DIR) + "/tests/engine/request_cases.transcript";
}

std::string FirstDifference(const std::string& expected, const std::string& actual) {
    std::istringstream want(expected), got(actual);
    std::string wantLine, gotLine;
    for (int line = 1;; ++line) {
        // getline treats a missing final newline like a present one, so that alone is not reported
        // as a difference.
        const bool moreWanted = static_cast<bool>(std::getline(want, wantLine));
        const bool moreGot = static_cast<bool>(std::getline(got, gotLine));
        if (!moreWanted && !moreGot) return {};
        if (!moreWanted || !moreGot || wantLine != gotLine)
            return "line " + std::to_string(line) + ": expected \"" + (moreWanted ? wantLine : "(end)") +
                   "\", got \"" + (moreGot ? gotLine : "(end)") + "\"";
    }
}

}  // namespace webrill::testing
