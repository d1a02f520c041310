#pragma once

// Variants as text for comparisons; needs the contract's code alone (hosts' tests use it too).
#include <cstdint>
#include <string>

#include "abi/variant.h"

namespace webrill::testing {

// The name of a variant type: "Int32", "String", ...; "?" for one not named here.
inline const char* VariantTypeName(uint16_t vtype) {
    const char* type = "?";
    switch (vtype) {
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
    return type;
}

// A variant as "Type:text", so that a test compares type and value in one string.
inline std::string Described(const TVariant& value) {
    return std::string(VariantTypeName(value.VType)) + ":" + abi::VarToText(value);
}

}  // namespace webrill::testing
