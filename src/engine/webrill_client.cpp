#include "engine/webrill_client.h"

#include <algorithm>
#include <cstring>

#include "abi/cp1252.h"
#include "abi/integer_text.h"
#include "abi/text_trim.h"
#include "engine/percent_decode.h"
#include "engine/plugin_dm.h"
#include "rules/text_tokens.h"

namespace webrill::engine {

namespace {

constexpr std::string_view kHeaderEnd = "\r\n\r\n";

std::string AsciiUpperCase(std::string_view text) {
    std::string upper(text);
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    }
    return upper;
}

}  // namespace

std::string_view LineName(std::string_view line, char separator) {
    const size_t at = line.find(separator);
    return at == std::string_view::npos ? std::string_view() : line.substr(0, at);
}

std::string_view LineValue(std::string_view line, char separator) {
    const size_t at = line.find(separator);
    return at == std::string_view::npos ? std::string_view() : line.substr(at + 1);
}

TWebrillClient::TWebrillClient(TaPlugin& owner, const TPluginCallRec& rec)
    : TCustomParserClient(owner, rec), plugin_(owner) {}

void TWebrillClient::AddData(const void* bytes, int32_t length) {
    TCustomParserClient::AddData(bytes, length);
    if (length > 0) addedBytes_ += length;
}

bool TWebrillClient::IsHeaderComplete() {
    if (HeaderComplete) return true;
    // Bytes pushed out of the full buffer shift what was already searched towards the start.
    const int32_t count = Buffer.Count();
    const int32_t dropped = scannedBytes_ + addedBytes_ - count;
    int32_t from = scannedBytes_ - (dropped > 0 ? dropped : 0) - static_cast<int32_t>(kHeaderEnd.size() - 1);
    if (from < 0) from = 0;
    HeaderComplete = Search(kHeaderEnd.data(), static_cast<int32_t>(kHeaderEnd.size()), from) >= 0;
    scannedBytes_ = count;
    addedBytes_ = 0;
    return HeaderComplete;
}

std::string TWebrillClient::Peek(int32_t from, int32_t count) {
    FIFOLock locked(Buffer);
    std::string bytes(static_cast<size_t>(count), '\0');
    if (count == 0) return bytes;
    const int32_t capacity = Buffer.Capacity();
    const int32_t start = (Buffer.ReadPos() + from) % capacity;
    const int32_t first = std::min(count, capacity - start);  // the ring may wrap once
    std::memcpy(bytes.data(), locked.Data() + start, static_cast<size_t>(first));
    std::memcpy(bytes.data() + first, locked.Data(), static_cast<size_t>(count - first));
    return bytes;
}

bool TWebrillClient::ParseHeader(bool force) {
    if (!HeaderComplete && !force) return false;
    if (HeaderParsed) return true;
    FIFOLock locked(Buffer);
    const int32_t end = Search(kHeaderEnd.data(), static_cast<int32_t>(kHeaderEnd.size()), 0);
    std::string block;
    if (end < 0) {
        block = Peek(0, Buffer.Count());
        Buffer.Clear();
    } else {
        block = Peek(0, end);
        Buffer.Discard(end + static_cast<int32_t>(kHeaderEnd.size()));
    }
    HeaderLines = rules::SplitRuleLines(block);
    if (!HeaderLines.empty()) {
        const std::string& requestLine = HeaderLines.front();
        Method = AsciiUpperCase(rules::NthToken(requestLine, " ", 1, true));
        if (Method == "GET" || Method == "POST" || Method == "HEAD") {
            RequestUri = PercentDecode(rules::NthToken(requestLine, " ", 2, true));
            Protocol = rules::NthToken(requestLine, " ", 3, true);
            MethodValid = true;
        } else {
            plugin_.LogNow(module::kLogProblem,
                           texts::FormatMessage(plugin_.TextResources->MsgInvalidMethod, {Method, Address}));
        }
    }
    HeaderParsed = true;
    ContentLength = abi::ReadPlatformInt32(HeaderValue("content-length").value_or("")).value_or(0);
    // A chunked body ends with its last chunk, whatever Content-Length says.
    if (auto coding = HeaderValue("transfer-encoding")) {
        const size_t comma = coding->rfind(',');
        const std::string lastCoding = abi::AsciiLowerCase(
            abi::TrimControls(comma == std::string::npos ? *coding : coding->substr(comma + 1)));
        if (lastCoding == "chunked") chunked_.emplace(static_cast<size_t>(BufferCapacity));
    }
    return true;
}

std::optional<std::string> TWebrillClient::HeaderValue(std::string_view name) const {
    for (size_t i = 1; i < HeaderLines.size(); ++i) {
        if (abi::AsciiLowerCase(LineName(HeaderLines[i], ':')) == name)
            return std::string(abi::TrimControls(LineValue(HeaderLines[i], ':')));
    }
    return std::nullopt;
}

bool TWebrillClient::ExpectsContinue() const {
    return abi::AsciiLowerCase(HeaderValue("expect").value_or("")) == "100-continue";
}

bool TWebrillClient::BodyComplete() {
    if (!chunked_) return Buffer.Count() >= ContentLength;
    if (chunked_->Progress() == ChunkedBody::State::Reading) {
        FIFOLock locked(Buffer);
        const size_t used = chunked_->Consume(Peek(0, Buffer.Count()));
        Buffer.Discard(static_cast<int32_t>(used));
    }
    return chunked_->Progress() == ChunkedBody::State::Complete;
}

void TWebrillClient::ReleaseWork() {
    Buffer.ReleaseStorage();
    std::vector<std::string>().swap(HeaderLines);
    chunked_.reset();
}

int32_t TWebrillClient::ReceivedBytes() const {
    const auto decoded = chunked_ ? static_cast<int32_t>(chunked_->Body().size()) : 0;
    return Buffer.Count() + decoded;
}

std::string TWebrillClient::TakeBody() {
    FIFOLock locked(Buffer);
    if (chunked_) {
        BodyComplete();
        Buffer.Clear();
        return chunked_->TakeBody();
    }
    std::string body = Peek(0, Buffer.Count());
    Buffer.Clear();
    return body;
}

}  // namespace webrill::engine
