// A complete request as one row of variables.
#include "abi/cp1252.h"
#include "abi/text_trim.h"
#include "engine/percent_decode.h"
#include "engine/plugin_dm.h"
#include "engine/serial_port_dm.h"
#include "engine/webrill_client.h"
#include "rules/convert_value.h"
#include "rules/filters.h"
#include "rules/parser_items.h"
#include "rules/text_tokens.h"

namespace webrill::engine {

namespace {

// Name/value lines of a query or form: "&" separates them as line breaks do.
std::vector<std::string> FieldLines(std::string_view text) {
    return rules::SplitRuleLines(rules::ReplaceAll(text, "&", "\r\n"));
}

}  // namespace

// RequestText: every header line followed by CR LF, then CR LF CR LF, then the body. The filters
// decide before anything is added; then come the built-in variables, the HTTP variables, the query,
// header and form fields (typed by the parser item of the same name), and the parser items.
void TWebrillClient::BuildRow(TSerialPortDM& component, abi::ParamsList row) {
    if (row.Raw() == nullptr || !MethodValid) return;
    const std::string body = TakeBody();
    RequestText.clear();
    for (const std::string& line : HeaderLines)
        RequestText += line + "\r\n";
    RequestText += "\r\n\r\n";
    RequestText += body;

    const rules::TRuleContext context = plugin_.RuleContext();
    if (rules::IsRequestIgnored(context, *plugin_.Filters, RequestText)) return;
    plugin_.SetBuiltInValues(row.Raw(), RequestText, RequestText,
                             static_cast<int32_t>(component.DataSourceId), ClientId, component.DataSourceName,
                             component.DataSourceFullName, Host);
    row.Add("HTTP-METHOD", abi::Variant::Adopt(abi::VarOleText(Method)));
    row.Add("HTTP-REQ-URI", abi::Variant::Adopt(abi::VarOleText(RequestUri)));
    row.Add("HTTP-PROTOCOL", abi::Variant::Adopt(abi::VarOleText(Protocol)));
    const size_t query = RequestUri.find('?');
    if (query != std::string::npos)
        AddFieldVariables(FieldLines(std::string_view(RequestUri).substr(query + 1)), '=', false, 0, row);
    AddFieldVariables(HeaderLines, ':', true, 1, row);
    if (!body.empty()) AddFieldVariables(FieldLines(body), '=', true, 0, row);
    rules::ExtractParserItems(context, *plugin_.ParserItems, RequestText, row);
}

void TWebrillClient::AddFieldVariables(const std::vector<std::string>& lines, char separator, bool decode,
                                       size_t first, abi::ParamsList row) {
    const rules::TRuleContext context = plugin_.RuleContext();
    // One read lock for all lines: a rebuild waits for the processing lock anyway.
    auto items = plugin_.ParserItems->LockList();
    for (size_t i = first; i < lines.size(); ++i) {
        const std::string_view name = LineName(lines[i], separator);
        std::string value(abi::TrimControlsLeft(LineValue(lines[i], separator)));
        if (decode) value = PercentDecode(value);
        const rules::TParserItem* declaring = nullptr;
        if (!items->empty()) {
            const std::string matchName = abi::AnsiLowerCase(name);
            for (const rules::TParserItem* item : *items) {
                if (item->MatchName == matchName) {
                    declaring = item;
                    break;
                }
            }
        }
        abi::Variant typed;
        if (declaring != nullptr) {
            rules::ConvertValue(context, *declaring, value, typed);  // a failure leaves Null
        } else if (plugin_.Config->chkExportAll_Checked) {
            typed = abi::Variant::Adopt(abi::VarOleText(value));
        } else {
            continue;
        }
        row.SetValue(name, std::move(typed), true);
    }
}

}  // namespace webrill::engine
