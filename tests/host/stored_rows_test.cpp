#include "stored_rows.h"

#include <gtest/gtest.h>

#include "abi/params_list.h"
#include "abi/variant.h"

namespace webrill::host {
namespace {

TEST(StoredRowsTest, ValuesBecomeJson) {
    const struct {
        abi::Variant value;
        const char* json;
    } cases[] = {
        {abi::Variant::Adopt(abi::VarNull()), "null"},
        {abi::Variant::Adopt(abi::VarEmpty()), "null"},
        {abi::Variant::Adopt(abi::VarBool(true)), "true"},
        {abi::Variant::Adopt(abi::VarInt32(-42)), "-42"},
        {abi::Variant::Adopt(abi::VarInt64(9007199254740993LL)), "9007199254740993"},
        {abi::Variant::Adopt(abi::VarReal(21.5)), "21.5"},
        {abi::Variant::Adopt(abi::VarCurrency(15000)), "1.5"},
        {abi::Variant::Adopt(abi::VarDate(45284.75)), "\"2023-12-24T18:00:00\""},
        {abi::Variant::Adopt(abi::VarDate(45284.5 + 0.123 / 86400)), "\"2023-12-24T12:00:00.123\""},
        {abi::Variant::Adopt(abi::VarOleText("a\"b\\c\r\n\x01")), "\"a\\\"b\\\\c\\r\\n\\u0001\""},
        {abi::Variant::Adopt(abi::VarOleText("M\xE4rz")), "\"M\xC3\xA4rz\""},      // Windows-1252
        {abi::Variant::Adopt(abi::VarOleText("M\xC3\xA4rz")), "\"M\xC3\xA4rz\""},  // already UTF-8
        {abi::Variant::Adopt(abi::VarOleText("\xC3(")), "\"\xC3\x83(\""},          // not UTF-8
    };
    for (const auto& c : cases)
        EXPECT_EQ(JsonValue(c.value.Raw()), c.json);
}

TEST(StoredRowsTest, RowsAreSplitAtTheirSeparatorsAndNameTheirOrigin) {
    abi::OwnedParamsList list(abi::NewRowsParamsList());
    abi::ParamsList rows = list.View();
    rows.Add("DATA_SOURCE_ID", abi::VarInt32(2));
    rows.Add("CLIENTID", abi::VarInt32(9));
    rows.Add("x", abi::Variant::Adopt(abi::VarOleText("1")).Raw());
    rows.AddRowSeparator();
    rows.Add("y", abi::VarBool(false));
    rows.AddRowSeparator();
    const std::vector<StoredRow> stored = TakeRows(list.Raw(), 5, 6);
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0].FieldsJson, "{\"DATA_SOURCE_ID\":2,\"CLIENTID\":9,\"x\":\"1\"}");
    EXPECT_EQ(stored[0].DataSourceId, 2u);
    EXPECT_EQ(stored[0].ClientId, 9u);
    EXPECT_EQ(stored[1].FieldsJson, "{\"y\":false}");
    EXPECT_EQ(stored[1].DataSourceId, 5u);  // the call's, when the row does not say
    EXPECT_EQ(stored[1].ClientId, 6u);
    EXPECT_EQ(rows.Count(), 0);  // the host empties the list it has read
}

}  // namespace
}  // namespace webrill::host
