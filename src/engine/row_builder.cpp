#include "engine/row_builder.h"

#include "abi/percent_text.h"
#include "abi/text_trim.h"
#include "rules/convert_value.h"
#include "rules/filters.h"
#include "rules/parser_items.h"

namespace webrill::engine {

namespace {

// Adds the fields of name/value texts to the row: typed by the item of the field's name, or as
// texts when every field is exported; others are left out.
class FieldAdder {
  public:
    FieldAdder(const RuleSet& rules, const rules::TRuleContext& context, Row& row)
        : rules_(rules), context_(context), row_(row) {}

    void Add(std::string_view name, std::string_view value) {
        const rules::TParserItem* item = rules_.ItemFor(name, lowered_);
        rules::Value typed;
        if (item != nullptr) {
            rules::ConvertValue(context_, *item, value, typed);  // a failure leaves Null
        } else if (rules_.ExportWholeHeader) {
            typed = rules::Value::OfText(value);
        } else {
            return;
        }
        row_.Set(name, typed);
    }

  private:
    const RuleSet& rules_;
    const rules::TRuleContext& context_;
    Row& row_;
    std::string lowered_;
};

// Splits text at "&" and at line breaks (CR LF, a lone CR or LF; a NUL ends it) into name=value
// fields.
template <class Each>
void ForEachField(std::string_view text, Each each) {
    if (const size_t nul = text.find('\0'); nul != std::string_view::npos) text = text.substr(0, nul);
    size_t start = 0;
    while (start < text.size()) {
        size_t end = start;
        while (end < text.size() && text[end] != '&' && text[end] != '\r' && text[end] != '\n')
            ++end;
        const std::string_view field = text.substr(start, end - start);
        const size_t equals = field.find('=');
        // A field without "=" has an empty name and gives no variable.
        if (equals != std::string_view::npos)
            each(field.substr(0, equals), abi::TrimControlsLeft(field.substr(equals + 1)));
        start = end + ((end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n') ? 2 : 1);
    }
}

void AddBuiltIns(const RowSource& source, std::string_view requestText, Row& row) {
    row.Add(KnownName::FullDataPacket, rules::Value::OfText(requestText));
    row.Add(KnownName::DataPacket, rules::Value::OfText(requestText));
    row.Add(KnownName::DateTimeStamp, rules::Value::OfDate(source.Stamp));
    row.Add(KnownName::DataSourceId, rules::Value::OfInt32(static_cast<int32_t>(source.DataSourceId)));
    row.Add(KnownName::DataSourceFullName, rules::Value::OfText(source.DataSourceFullName));
    if (source.ClientId != 0) {
        row.Add(KnownName::ClientId, rules::Value::OfInt32(static_cast<int32_t>(source.ClientId)));
        row.Add(KnownName::DataSourceName, rules::Value::OfText(source.ClientHost));
    } else {
        row.Add(KnownName::DataSourceName, rules::Value::OfText(source.DataSourceName));
    }
}

}  // namespace

std::string_view DecodedTarget(const ParsedRequest& request, std::string& scratch) {
    if (!abi::NeedsPercentDecoding(request.Target)) return request.Target;
    scratch.clear();
    abi::AppendPercentDecoded(request.Target, scratch);
    return scratch;
}

bool BuildRow(const ParsedRequest& request, std::string_view requestText, const RuleSet& rules,
              const texts::TTextResources& texts, const RowSource& source, Row& row,
              std::vector<std::string>& log) {
    // Decoded texts are never longer than the request's.
    row.Reset(requestText.size() + request.Target.size());
    const rules::TRuleContext context{
        rules.Conversion, texts, [&log](const std::string& message) { log.push_back(message); }, source.Now};
    if (rules::IsRequestIgnored(context, rules.Filters, requestText)) return false;
    AddBuiltIns(source, requestText, row);
    row.Add(KnownName::HttpMethod, rules::Value::OfText(request.Method));
    row.Add(KnownName::HttpReqUri, rules::Value::OfText(row.Decoded(request.Target)));
    row.Add(KnownName::HttpProtocol, rules::Value::OfText(request.Protocol));

    FieldAdder fields(rules, context, row);
    // The query is split into fields before its names and values are decoded, so that an encoded
    // "&", "=" or line break stays inside its value.
    if (const size_t query = request.Target.find('?'); query != std::string_view::npos) {
        ForEachField(request.Target.substr(query + 1), [&](std::string_view name, std::string_view value) {
            fields.Add(row.Decoded(name), row.Decoded(value));
        });
    }
    for (size_t i = 1; i < request.Lines.size(); ++i) {
        const HeaderLine& line = request.Lines[i];
        if (line.Name().empty()) continue;  // a line without ":" or with an empty name
        const std::string_view value = abi::TrimControlsLeft(line.Value());
        fields.Add(line.Name(), line.Encoded ? row.Decoded(value) : value);
    }
    if (!request.Body.empty()) {
        ForEachField(request.Body, [&](std::string_view name, std::string_view value) {
            fields.Add(name, row.Decoded(value));
        });
    }

    std::vector<rules::NamedValue> items;
    rules::ExtractParserItems(context, rules.Items, requestText, items);
    for (const rules::NamedValue& item : items)
        row.Set(item.Name, item.Value);
    return true;
}

}  // namespace webrill::engine
