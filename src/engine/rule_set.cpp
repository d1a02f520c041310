/*
 * Converts a loaded configuration object into a RuleSet and looks up field names against its
 * parser items.
 */
#include "engine/rule_set.h"

#include "abi/cp1252.h"
#include "rules/rule_lists.h"

namespace webrill::engine {

namespace {

// A setting kept as a floating-point number, as a whole number within the range given.
uint32_t WholeNumber(double value, double upper) {
    // The negated comparison sends NaN, negatives and zero to 0. Larger values are truncated and
    // capped: 12.9 gives 12, and 5e9 gives 4294967295.
    if (!(value > 0)) return 0;
    return static_cast<uint32_t>(value < upper ? value : upper);
}

}  // namespace

const rules::TParserItem* RuleSet::ItemFor(std::string_view fieldName, std::string& scratch) const {
    if (ItemsByMatchName.empty()) return nullptr;
    // The caller's scratch holds the lower-cased copy, because the map's keys are lower-cased
    // names.
    scratch.assign(fieldName);
    for (char& c : scratch)
        c = static_cast<char>(abi::AnsiLower(static_cast<uint8_t>(c)));
    const auto found = ItemsByMatchName.find(scratch);
    return found == ItemsByMatchName.end() ? nullptr : found->second;
}

std::shared_ptr<const RuleSet> BuildRuleSet(const rules::TProxyCodeObject& config, bool parserRoleOn,
                                            const RuleSet* keepListsOf) {
    auto set = std::make_shared<RuleSet>();
    set->Limits.MaxRequestBytes = WholeNumber(config.spMaxSize_Value, 4294967295.0);
    set->Limits.RequestTimeoutMs = WholeNumber(config.spReqTimeout_Value, 4294967295.0);
    set->ExportWholeHeader = config.chkExportAll_Checked;
    set->ParseInvalidRequests = config.chkParseInv_Checked;
    set->Conversion = rules::ConversionSettingsOf(config);
    set->Response.ResponseType = config.comboRespType_ItemIndex;
    set->Response.ContentType = config.comboContType_ItemIndex;
    for (const std::string& line : config.edtHTMLResp_Lines)
        set->Response.Text.append(line).append("\r\n");
    set->Response.File = config.edtHTMLFile_Text;
    set->Response.Folder = config.edtHTMLFolder_Text;
    // With keepListsOf the lists are copied, and the map below is still built from this set's own
    // Items, so its views never point into the other set.
    if (keepListsOf != nullptr) {
        set->Filters = keepListsOf->Filters;
        set->Items = keepListsOf->Items;
    } else {
        set->Filters = rules::BuildFilterList(config);
        set->Items = rules::BuildParserItemList(config, parserRoleOn);
    }
    // The map is filled only once Items is final: its keys and pointers refer into that vector,
    // which must not change size afterwards.
    for (const rules::TParserItem& item : set->Items)
        set->ItemsByMatchName.emplace(item.MatchName, &item);  // the first of a name wins
    return set;
}

}  // namespace webrill::engine
