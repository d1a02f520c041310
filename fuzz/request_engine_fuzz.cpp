// The request path's plain parts with a fake clock, for four clients at once: the assembler, the
// row builder over a rule set that uses every rule type, and the response builder. Chunks are
// separated by the byte 0xFE; each chunk's first byte picks the client (its low two bits) and how
// far the clock moves first (the rest, in steps of 20 ms), after which requests idle past their
// time-out end. Every input starts from nothing, and nothing reads the wall clock: a finding
// reproduces from its input.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "engine/request_assembler.h"
#include "engine/response_builder.h"
#include "engine/row_builder.h"

namespace {

using namespace webrill::engine;

class FakeFiles : public IResponseFiles {
  public:
    bool FileExists(const std::string&) override { return false; }
    bool DirectoryExists(const std::string&) override { return true; }
    bool ReadWholeFile(const std::string&, std::string&) override { return false; }
    Beneath ReadFileBeneath(const std::string&, std::string_view path, std::string& contents) override {
        if (path.size() < 9 || path.substr(path.size() - 9) != "index.htm") return Beneath::NotFound;
        contents = "<p>index</p>";
        return Beneath::Read;
    }
};

const RuleSet& Rules() {
    static const std::shared_ptr<const RuleSet> rules = [] {
        webrill::rules::TProxyCodeObject config;
        config.Filters_Hint = "1||0||DELETE||0\r\n2||1||^(GET|POST|HEAD) ||0\r\n1||1||(a+)+$||1\r\n";
        config.Param_Hint =
            "H|host|1|String||||||||\r\nQ|id|2|Integer||||||||\r\nF|f|3|String|1|4|||||\r\n"
            "D|d|4|Float|||&|2|0|||\r\nV|v|5|DateTime|||||24.12.2023 10:00:00|||\r\n"
            "R|r|6|Date|||||NULL|ts=([\\d.]+)|1|\r\nB|b|6|Boolean|||||false|flag=(\\w+)|2|\r\n";
        config.spMaxSize_Value = 4096;
        config.spReqTimeout_Value = 100;
        config.chkParseInv_Checked = true;
        config.comboRespType_ItemIndex = 5;
        config.edtHTMLFolder_Text = "/srv";
        return BuildRuleSet(config, true);
    }();
    return *rules;
}

void Require(bool holds, const char* property) {
    if (!holds) {
        std::fprintf(stderr, "broken: %s\n", property);
        std::abort();
    }
}

// What a host's glue does with a request that ended: its text, its row and its answer.
void Finish(const RequestAssembler& assembler, uint32_t client, uint32_t nowMs) {
    const ParsedRequest& request = assembler.Request();
    std::string text;
    AppendRequestText(request, text);
    Require(text.size() == RequestTextSize(request), "the request text has the size it was given");
    if (!request.MethodValid) return;
    static const webrill::texts::TTextResources texts;
    const webrill::rules::LocalTime now{2026, 12, 6, 12, 10, 20, 30, 400};
    RowSource source;
    source.DataSourceId = 1;
    source.ClientId = client;
    source.ClientHost = "10.0.0.7";
    source.Stamp = 46000.0 + nowMs / 86400000.0;
    source.Now = &now;
    Row row;
    std::vector<std::string> log;
    BuildRow(request, text, Rules(), texts, source, row, log);
    for (const Row::Variable& variable : row.Variables())
        Require(!variable.Name.empty(), "every variable has a name");
    std::string scratch;
    FakeFiles files;
    Response response;
    BuildResponse(DecodedTarget(request, scratch), Rules().Response, files, response);
    Require(response.Send, "a complete request is answered");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::array<RequestAssembler, 4> clients;
    uint32_t now = 0;
    std::string_view input(reinterpret_cast<const char*>(data), size);
    while (!input.empty()) {
        const size_t end = input.find('\xFE');
        const std::string_view chunk = input.substr(0, end);
        if (!chunk.empty()) {
            const auto control = static_cast<uint8_t>(chunk[0]);
            now += (control >> 2) * 20u;
            for (uint32_t client = 0; client < clients.size(); ++client) {
                if (clients[client].Expire(now, Rules().Limits) == Verdict::TimedOut) {
                    clients[client].ReadWhatArrived();
                    Finish(clients[client], client + 1, now);
                    clients[client].Reset();
                }
            }
            RequestAssembler& assembler = clients[control & 3];
            const Verdict verdict = assembler.Feed(chunk.substr(1), now, Rules().Limits);
            if (verdict == Verdict::Complete) Finish(assembler, (control & 3) + 1, now);
            if (verdict != Verdict::NeedMore) {
                Require(assembler.Feed("GET / HTTP/1.1\r\n\r\n", now, Rules().Limits) == verdict,
                        "a verdict is final");
                assembler.Reset();  // the client's next bytes are another request
            }
        }
        if (end == std::string_view::npos) break;
        input.remove_prefix(end + 1);
    }
    return 0;
}
