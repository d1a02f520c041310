/*
 * Reads named parameters from a call's parameter list. One shared lookup turns an absent, empty or
 * null value into nullopt, and the text, path and integer readers then convert whatever value
 * remains.
 */
#include "module/call_params.h"

#include "abi/ole_string.h"
#include "abi/params_list.h"
#include "abi/utf8.h"
#include "abi/variant.h"

namespace webrill::module {

namespace {

std::optional<abi::Variant> ReadParam(const TzunParamsList* params, std::string_view name) {
    if (params == nullptr) return std::nullopt;
    // The const_cast is needed because the ParamsList wrapper takes a non-const list; only
    // GetValue is called on it here.
    abi::Variant value = abi::ParamsList(const_cast<TzunParamsList*>(params)).GetValue(name);
    if (abi::VarIsEmptyOrNull(value.Raw())) return std::nullopt;
    return value;
}

}  // namespace

std::optional<std::string> ReadTextParam(const TzunParamsList* params, std::string_view name) {
    auto value = ReadParam(params, name);
    if (!value) return std::nullopt;
    return abi::VarToText(value->Raw());
}

std::optional<std::string> ReadPathParam(const TzunParamsList* params, std::string_view name) {
    auto value = ReadParam(params, name);
    if (!value) return std::nullopt;
    // An OLE string goes straight from UTF-16 to UTF-8, while every other variant type goes
    // through the generic text conversion below.
    if (value->Raw().VType == WR_VT_BSTR)
        return abi::Utf8FromUtf16(abi::OleStringView(value->Raw().Value.OleString));
    return abi::VarToText(value->Raw());
}

std::optional<int32_t> ReadIntParam(const TzunParamsList* params, std::string_view name) {
    auto value = ReadParam(params, name);
    if (!value) return std::nullopt;
    return abi::VarToInt32(value->Raw());
}

}  // namespace webrill::module
