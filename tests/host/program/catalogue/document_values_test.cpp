// How a catalogue document writes a stored value: each storage class both
// ways, and what is no value at all.
#include "catalogue/document_values.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

namespace {

using appdetail::host::ValueFromJson;
using appdetail::host::ValueJson;
using appdetail::hostkit::StorageClass;
using appdetail::hostkit::StoredValue;
using Json = nlohmann::ordered_json;

// The same text serves as the expected output and then as the input, so a change to how values are
// written must keep them readable. A whole REAL shows why the exact text counts: 29.0 written as
// "29" would be read back as an INTEGER. Infinities need an object because JSON has no number for
// them.
TEST(DocumentValues, EachStorageClassBothWays) {
    const struct {
        StoredValue value;
        const char* text;
    } cases[] = {
        {StoredValue::Null(), "null"},
        {StoredValue::Integer(1688169600), "1688169600"},
        {StoredValue::Integer(std::numeric_limits<int64_t>::min()), "-9223372036854775808"},
        {StoredValue::Integer(std::numeric_limits<int64_t>::max()), "9223372036854775807"},
        {StoredValue::Real(29.0), "29.0"},
        {StoredValue::Real(44927.5), "44927.5"},
        {StoredValue::Real(0.1), "0.1"},
        {StoredValue::Real(-0.0), "-0.0"},
        {StoredValue::Real(1e300), "1e+300"},
        {StoredValue::Real(std::numeric_limits<double>::denorm_min()), "5e-324"},
        {StoredValue::Real(std::numeric_limits<double>::infinity()), "{\"real\":\"Infinity\"}"},
        {StoredValue::Real(-std::numeric_limits<double>::infinity()), "{\"real\":\"-Infinity\"}"},
        {StoredValue::Text("4.99"), "\"4.99\""},
        {StoredValue::Text(""), "\"\""},
        {StoredValue::Blob(std::string("\x00\xff", 2)), "{\"blob\":\"00ff\"}"},
        {StoredValue::Blob(""), "{\"blob\":\"\"}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Called without an indent, dump() gives the compact form, so the expected texts have no
        // spaces.
        EXPECT_EQ(ValueJson(c.value).dump(), c.text);
        StoredValue back;
        std::string reason;
        ASSERT_TRUE(ValueFromJson(Json::parse(c.text), &back, &reason)) << reason;
        EXPECT_EQ(back.null, c.value.null);
        // A null has no storage class or content to compare, so the remaining checks are left out
        // for it.
        if (c.value.null) continue;
        EXPECT_EQ(back.type, c.value.type);
        // The integer, bytes and real fields are compared for every class, so ValueFromJson must
        // also leave the fields a class does not use as the StoredValue factories leave them.
        EXPECT_EQ(back.integer, c.value.integer);
        EXPECT_EQ(back.bytes, c.value.bytes);
        // Comparing with == would take 0.0 for -0.0. The bytes differ in the sign bit, so a lost
        // sign fails here.
        EXPECT_EQ(std::memcmp(&back.real, &c.value.real, sizeof back.real), 0) << "bit for bit";
    }
}

// Each text is well-formed JSON, so parsing succeeds and the refusal comes from ValueFromJson.
// 18446744073709551615 fits an unsigned 64-bit integer but exceeds the signed maximum,
// 9223372036854775807. "abc" has an odd number of digits and "zz" an even number that are not hex,
// yet both give the same reason.
TEST(DocumentValues, WhatIsNoValue) {
    const struct {
        const char* text;
        const char* reason;
    } cases[] = {
        {"true", "true is no value"},
        {"[1]", "an array is no value"},
        {"18446744073709551615", "an integer beyond 64 bits"},
        {"{\"real\": 1.5}",
         "{\"real\": ...} holds \"Infinity\" or \"-Infinity\" only (a finite REAL is a plain number)"},
        {"{\"real\": \"NaN\"}",
         "{\"real\": ...} holds \"Infinity\" or \"-Infinity\" only (a finite REAL is a plain number)"},
        {"{\"blob\": \"abc\"}", "{\"blob\": ...} holds an even number of hex digits"},
        {"{\"blob\": \"zz\"}", "{\"blob\": ...} holds an even number of hex digits"},
        {"{\"text\": \"x\"}", "an object is no value (only {\"real\": \"Infinity\"} and {\"blob\": \"<hex>\"} are)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        StoredValue value = StoredValue::Integer(7);
        std::string reason;
        EXPECT_FALSE(ValueFromJson(Json::parse(c.text), &value, &reason));
        // The whole reason is compared, so rewording a message means changing this table too.
        EXPECT_EQ(reason, c.reason);
    }
}

}  // namespace
