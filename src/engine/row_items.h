#pragma once

#include <string_view>
#include <utility>
#include <vector>

#include "abi/params_list.h"
#include "engine/row.h"
#include "rules/value.h"

namespace webrill::engine {

// A row's value as the contract's variant; a text becomes an OLE string the variant owns.
TVariant ToVariant(const rules::Value& value);

// The texts of the field names an instance's rows have had, shared by reference with their items:
// a name seen before costs no copy. Bounded, so that names clients make up cannot grow it without
// end; past the bound names are copied.
class NameTexts {
  public:
    static constexpr size_t kMaxNames = 512;

    NameTexts() = default;
    NameTexts(const NameTexts&) = delete;
    NameTexts& operator=(const NameTexts&) = delete;
    ~NameTexts();

    // The name's text and its lower-cased text, each with a reference for the caller.
    std::pair<TzunText, TzunText> For(std::string_view name);

  private:
    // An open-addressed table at most half full: a name is found in a probe or two.
    static constexpr size_t kSlots = 2 * kMaxNames;
    struct Slot {
        TzunText Name = nullptr;  // none: free
        TzunText LowerName = nullptr;
    };
    std::vector<Slot> slots_;  // made with the first name
    size_t count_ = 0;
};

// Appends the row's variables to a rows list as the contract's items, then the row separator:
// names that every row has are constant texts, field names come from names; texts become OLE
// strings. A row whose items cannot all be made leaves nothing behind.
void AppendRowItems(abi::ParamsList rows, const Row& row, NameTexts& names);

}  // namespace webrill::engine
