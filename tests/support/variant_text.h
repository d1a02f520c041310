#pragma once

#include <string>

#include "abi/variant.h"
#include "engine/row_items.h"

namespace webrill::testing {

// A variant as "Type:text", so that a test compares type and value in one string.
inline std::string Described(const TVariant& value) {
    const char* type = "?";
    switch (value.VType) {
        case WR_VT_EMPTY:
            type = "Empty";
            break;
        case WR_VT_NULL:
            type = "Null";
            break;
        case WR_VT_I4:
            type = "Int32";
            break;
        case WR_VT_I8:
            type = "Int64";
            break;
        case WR_VT_R8:
            type = "Real";
            break;
        case WR_VT_CY:
            type = "Currency";
            break;
        case WR_VT_DATE:
            type = "Date";
            break;
        case WR_VT_BSTR:
            type = "String";
            break;
        case WR_VT_BOOL:
            type = "Bool";
            break;
        default:
            break;
    }
    return std::string(type) + ":" + abi::VarToText(value);
}

// The same of a row's value, as it crosses into the contract.
inline std::string Described(const rules::Value& value) {
    const abi::Variant variant = abi::Variant::Adopt(engine::ToVariant(value));
    return Described(variant.Raw());
}

}  // namespace webrill::testing
