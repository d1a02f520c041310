#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "rules/value.h"

namespace webrill::engine {

// Names of the variables every row may have; the contract side keeps one shared text of each.
enum class KnownName : uint8_t {
    None,
    FullDataPacket,
    DataPacket,
    DateTimeStamp,
    DataSourceId,
    DataSourceFullName,
    ClientId,
    DataSourceName,
    HttpMethod,
    HttpReqUri,
    HttpProtocol,
};
inline constexpr size_t kKnownNames = 11;
std::string_view KnownNameText(KnownName name);

// One row of named, typed variables, in order, before it crosses into the binary contract. Names
// and texts are views: into the request, the rule set, or the row's own storage (Keep).
class Row {
  public:
    struct Variable {
        std::string_view Name;
        KnownName Known = KnownName::None;
        rules::Value Value;
    };

    // Empties the row; texts up to textBytes in all are then kept without moving earlier ones.
    void Reset(size_t textBytes);
    // A copy of text that lives as long as the row's content.
    std::string_view Keep(std::string_view text);
    // text percent-decoded ("+" a space, "%%" a "%", "%XX" a byte, a malformed escape as written).
    std::string_view Decoded(std::string_view text);

    void Add(KnownName name, rules::Value value);
    // Gives the variable of that name (names compared without regard to ASCII case, as the rows
    // list finds them) the value in its place; a new name is appended. A blank name adds nothing.
    void Set(std::string_view name, rules::Value value);

    const std::vector<Variable>& Variables() const { return variables_; }
    bool Empty() const { return variables_.empty(); }

  private:
    void Append(Variable variable);

    std::vector<Variable> variables_;
    // A bit for each (length, first letter) the names have: a name whose bit is clear is new
    // without a search.
    uint64_t seen_ = 0;
    std::string texts_;
    std::deque<std::string> overflow_;  // texts beyond what Reset was told of
};

}  // namespace webrill::engine
