#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "webrill/abi.h"

namespace webrill::abi {

// Operations on the contract's variants. A variant that holds text owns it: VarClear frees it and
// VarCopy makes a copy.
void VarClear(TVariant& value);
void VarCopy(TVariant& target, const TVariant& source);

// Variants of each type; rows make many of them.
inline TVariant VarOfType(uint16_t type) {
    TVariant value{};
    value.VType = type;
    return value;
}
inline TVariant VarEmpty() {
    return VarOfType(WR_VT_EMPTY);
}
inline TVariant VarNull() {
    return VarOfType(WR_VT_NULL);
}
inline TVariant VarInt32(int32_t number) {
    TVariant value = VarOfType(WR_VT_I4);
    value.Value.Int32 = number;
    return value;
}
inline TVariant VarInt64(int64_t number) {
    TVariant value = VarOfType(WR_VT_I8);
    value.Value.Int64 = number;
    return value;
}
inline TVariant VarReal(double number) {
    TVariant value = VarOfType(WR_VT_R8);
    value.Value.Real = number;
    return value;
}
inline TVariant VarDate(double days) {
    TVariant value = VarOfType(WR_VT_DATE);
    value.Value.Date = days;
    return value;
}
inline TVariant VarBool(bool flag) {
    TVariant value = VarOfType(WR_VT_BOOL);
    value.Value.Bool = flag ? -1 : 0;
    return value;
}
inline TVariant VarCurrency(int64_t tenThousandths) {
    TVariant value = VarOfType(WR_VT_CY);
    value.Value.Currency = tenThousandths;
    return value;
}
TVariant VarOleText(std::string_view text);
// An OLE string of UTF-16 text as it stands.
TVariant VarOleText(std::u16string_view text);
TVariant VarPrivateText(std::string_view text);

inline bool VarIsEmptyOrNull(const TVariant& value) {
    return value.VType == WR_VT_EMPTY || value.VType == WR_VT_NULL;
}
bool VarIsText(const TVariant& value);

// The value as single-byte text: empty and null give "", numbers their shortest decimal form with
// ".", Booleans "True"/"False", dates "YYYY-MM-DD hh:mm:ss" (the time part only when not midnight).
std::string VarToText(const TVariant& value);
// The value as a 32-bit integer: integers truncated to 32 bits, reals rounded half to even,
// Booleans -1/0, empty 0, text by the platform integer reading. Throws EVariantError otherwise.
int32_t VarToInt32(const TVariant& value);

// The civil date and the milliseconds of the day of an OLE date (days since 1899-12-30, the time
// of day as the fraction's magnitude).
struct OleDateParts {
    int64_t Year = 0;
    unsigned Month = 0;
    unsigned Day = 0;
    int64_t Milliseconds = 0;
};
OleDateParts SplitOleDate(double oleDate);

// Owns one variant (RAII over VarClear/VarCopy).
class Variant {
  public:
    Variant() : value_(VarEmpty()) {}
    explicit Variant(const TVariant& source) : value_(VarEmpty()) { VarCopy(value_, source); }
    // Takes over a variant made by the Var* functions above.
    static Variant Adopt(TVariant value) {
        Variant v;
        v.value_ = value;
        return v;
    }
    Variant(const Variant& other) : Variant(other.value_) {}
    Variant(Variant&& other) noexcept : value_(other.value_) { other.value_ = VarEmpty(); }
    Variant& operator=(Variant other) noexcept {
        std::swap(value_, other.value_);
        return *this;
    }
    ~Variant() { VarClear(value_); }

    const TVariant& Raw() const { return value_; }
    TVariant& Raw() { return value_; }

  private:
    TVariant value_;
};

}  // namespace webrill::abi
