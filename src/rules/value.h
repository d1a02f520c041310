#pragma once

#include <cstdint>
#include <string_view>

namespace webrill::rules {

// A typed value of a row: what a conversion gives, before it crosses into the binary contract.
// A text is a view: into the request, into the rule set, or into storage of the row it belongs to.
struct Value {
    enum class Kind : uint8_t { Null, Text, Int32, Int64, Real, Date, Bool, Currency };

    Kind Type = Kind::Null;
    union {
        int32_t Int32;
        int64_t Int64;  // Int64, and Currency as ten-thousandths
        double Real;    // Real, and Date as days since 1899-12-30
        bool Bool;
    };
    std::string_view Text;

    Value() : Int64(0) {}
    static Value OfText(std::string_view text) {
        Value value;
        value.Type = Kind::Text;
        value.Text = text;
        return value;
    }
    static Value OfInt32(int32_t number) {
        Value value;
        value.Type = Kind::Int32;
        value.Int32 = number;
        return value;
    }
    static Value OfInt64(int64_t number) {
        Value value;
        value.Type = Kind::Int64;
        value.Int64 = number;
        return value;
    }
    static Value OfReal(double number) {
        Value value;
        value.Type = Kind::Real;
        value.Real = number;
        return value;
    }
    static Value OfDate(double days) {
        Value value;
        value.Type = Kind::Date;
        value.Real = days;
        return value;
    }
    static Value OfBool(bool flag) {
        Value value;
        value.Type = Kind::Bool;
        value.Bool = flag;
        return value;
    }
    static Value OfCurrency(int64_t tenThousandths) {
        Value value;
        value.Type = Kind::Currency;
        value.Int64 = tenThousandths;
        return value;
    }
};

}  // namespace webrill::rules
