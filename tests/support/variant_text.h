#pragma once

#include <string>

#include "abi/variant.h"
#include "engine/row_items.h"
#include "support/described_variant.h"

namespace webrill::testing {

// The same of a row's value, as it crosses into the contract.
inline std::string Described(const rules::Value& value) {
    const abi::Variant variant = abi::Variant::Adopt(engine::ToVariant(value));
    return Described(variant.Raw());
}

}  // namespace webrill::testing
