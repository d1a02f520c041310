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

// Only well-formed UTF-8 stays as it is; any other text is read as Windows-1252, the whole text,
// so that a stored row never holds bytes that readers of the database refuse.
TEST(StoredRowsTest, TextsThatAreNotWellFormedUtf8AreReadAsWindows1252) {
    const struct {
        const char* bytes;
        const char* json;
    } cases[] = {
        {"\xF0\x9F\x98\x80 ok", "\"\xF0\x9F\x98\x80 ok\""},                    // four bytes, U+1F600
        {"\xEF\xBF\xBD", "\"\xEF\xBF\xBD\""},                                  // U+FFFD
        {"\xED\xA0\x80", "\"\xC3\xAD\xC2\xA0\xE2\x82\xAC\""},                  // a surrogate (%ED%A0%80)
        {"\xE0\x80\xAF", "\"\xC3\xA0\xE2\x82\xAC\xC2\xAF\""},                  // "/" in three bytes
        {"\xC0\xAF", "\"\xC3\x80\xC2\xAF\""},                                  // "/" in two bytes
        {"\xF4\x90\x80\x80", "\"\xC3\xB4\xC2\x90\xE2\x82\xAC\xE2\x82\xAC\""},  // above U+10FFFF
        {"\xF0\x8F\xBF\xBF", "\"\xC3\xB0\xC2\x8F\xC2\xBF\xC2\xBF\""},          // U+FFFF in four bytes
        {"a\xE2\x82", "\"a\xC3\xA2\xE2\x80\x9A\""},                            // cut short
        {"\x01\xE4\"", "\"\\u0001\xC3\xA4\\\"\""},                             // escapes in both readings
    };
    for (const auto& c : cases) {
        const auto value = abi::Variant::Adopt(abi::VarOleText(c.bytes));
        EXPECT_EQ(JsonValue(value.Raw()), c.json) << c.bytes;
    }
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
