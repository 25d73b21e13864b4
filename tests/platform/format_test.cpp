#include "platform/format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/wide_text.h"

using appdetail::FormatArg;
using appdetail::FormatText;
using testing_support::Narrow;
using testing_support::WideText;

namespace {

TEST(FormatText, FormsTheModulesTexts) {
    struct Case {
        const char* label;
        const wchar16* format;
        std::vector<FormatArg> args;
        const wchar16* expected;
    } cases[] = {
        {"table name", AD_TEXT("Table_%d_Detail"), {7}, AD_TEXT("Table_7_Detail")},
        {"negative", AD_TEXT("Table_%d_Detail"), {-5}, AD_TEXT("Table_-5_Detail")},
        {"int32 min", AD_TEXT("Table_%d_Detail"), {INT32_MIN}, AD_TEXT("Table_-2147483648_Detail")},
        {"int32 max", AD_TEXT("%d"), {INT32_MAX}, AD_TEXT("2147483647")},
        {"zero", AD_TEXT("%d"), {0}, AD_TEXT("0")},
        {"text and number",
         AD_TEXT("SELECT * FROM %s where ApplicationID = %d"),
         {AD_TEXT("Table_1001_Detail_Ext"), 42},
         AD_TEXT("SELECT * FROM Table_1001_Detail_Ext where ApplicationID = 42")},
        {"three texts", AD_TEXT("%s%s%s"), {AD_TEXT("a'"), AD_TEXT(""), AD_TEXT("';")}, AD_TEXT("a'';")},
        {"percent", AD_TEXT("100%% of %d"), {3}, AD_TEXT("100% of 3")},
        {"no directive", AD_TEXT("plain"), {}, AD_TEXT("plain")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        wchar16 out[128];
        ASSERT_TRUE(FormatText(out, 128, c.format, c.args.data(), c.args.size()));
        EXPECT_EQ(Narrow(out), Narrow(c.expected));
    }
}

// The digits of every length, at each side of each power of ten, both signs,
// and every pair of digits in each place of a number of up to five digits
// (they are written two at a time): what the query texts append after their
// heads, and what %d writes (on the Windows leg wsprintfW writes the
// format's, so the two are compared).
TEST(DecimalDigits, EveryLengthAtEachPowerOfTenAsPercentDWritesIt) {
    std::vector<int64_t> values = {0, INT32_MIN, INT32_MAX, INT32_MIN + 1};
    for (int64_t v = 1; v < 100000; ++v) {
        values.push_back(v);
        values.push_back(-v);
    }
    for (int64_t ten = 1; ten <= 1000000000; ten *= 10) {
        for (int64_t v : {ten - 1, ten, ten + 1}) {
            values.push_back(v);
            values.push_back(-v);
        }
    }
    for (int64_t value64 : values) {
        const int32_t value = static_cast<int32_t>(value64);
        SCOPED_TRACE(value);
        wchar16 digits[11];
        const size_t count = appdetail::DecimalDigits(value, digits);
        EXPECT_EQ(Narrow(WideText(digits, count)), std::to_string(value));
        wchar16 formatted[16];
        ASSERT_TRUE(FormatText(formatted, AD_TEXT("%d"), value));
        EXPECT_EQ(WideText(formatted), WideText(digits, count));
    }
}

TEST(FormatText, ExactFitSucceedsOneUnitShortFailsWithoutWritingPastTheBuffer) {
    // "Table_-2147483648_Detail" is 24 units; with its terminator 25.
    wchar16 guard[40];
    // Marks every unit, so any write outside the text can be told from the buffer's initial state.
    for (wchar16& unit : guard) unit = 0x7777;
    // The temporary vector lives until the end of the full expression, so its data pointer stays
    // valid during the call.
    ASSERT_TRUE(FormatText(guard, 25, AD_TEXT("Table_%d_Detail"), std::vector<FormatArg>{INT32_MIN}.data(), 1));
    EXPECT_EQ(Narrow(guard), "Table_-2147483648_Detail");
    // With capacity 25 the terminator takes unit 24, so unit 25 is the first that must stay
    // untouched.
    EXPECT_EQ(guard[25], 0x7777);

    for (wchar16& unit : guard) unit = 0x7777;
    // All 24 characters would fit, but not the terminator; this counts as failure, not as a
    // cut-off text.
    EXPECT_FALSE(FormatText(guard, 24, AD_TEXT("Table_%d_Detail"), std::vector<FormatArg>{INT32_MIN}.data(), 1));
    EXPECT_EQ(guard[0], 0) << "a failed format leaves the empty text";
    for (int i = 24; i < 40; ++i) EXPECT_EQ(guard[i], 0x7777) << "nothing past the buffer, unit " << i;
}

// Each kind of piece as the one that meets the end of the buffer: a literal
// run, a text argument, digits and a doubled percent sign.
TEST(FormatText, EveryPieceFitsExactlyAndOneUnitShortWritesNothingPastTheBuffer) {
    struct Case {
        const wchar16* format;
        std::vector<FormatArg> args;
        const char* text;
    } cases[] = {
        {AD_TEXT("name='%s'"), {AD_TEXT("Table_1")}, "name='Table_1'"},
        {AD_TEXT("FROM %s"), {AD_TEXT("Table_1002_Detail")}, "FROM Table_1002_Detail"},
        {AD_TEXT("ID = %d"), {-12345}, "ID = -12345"},
        {AD_TEXT("%s%d%%"), {AD_TEXT("ab"), 7}, "ab7%"},
        {AD_TEXT("100%%"), {}, "100%"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const size_t units = std::string(c.text).size();
        wchar16 out[64];
        for (wchar16& unit : out) unit = 0x7777;
        ASSERT_TRUE(FormatText(out, units + 1, c.format, c.args.data(), c.args.size()));
        EXPECT_EQ(Narrow(out), c.text);
        EXPECT_EQ(out[units + 1], 0x7777);
        for (wchar16& unit : out) unit = 0x7777;
        EXPECT_FALSE(FormatText(out, units, c.format, c.args.data(), c.args.size()));
        EXPECT_EQ(out[0], 0);
        for (size_t i = units; i < 64; ++i) EXPECT_EQ(out[i], 0x7777) << "nothing past the buffer, unit " << i;
    }
}

TEST(FormatText, LongTextsNearTheWsprintfLimit) {
    // 1023 units plus the terminator is the most wsprintfW can write.
    WideText long_text(1020, u'x');
    wchar16 out[1024];
    // 1020 letters and 3 digits make 1023 units, which fills the buffer with the terminator. A
    // fourth digit makes 1024 and leaves no room for it.
    ASSERT_TRUE(FormatText(out, 1024, AD_TEXT("%s%d"), std::vector<FormatArg>{long_text.c_str(), 123}.data(), 2));
    EXPECT_EQ(WideText(out), long_text + AD_TEXT("123"));
    EXPECT_FALSE(FormatText(out, 1024, AD_TEXT("%s%d"), std::vector<FormatArg>{long_text.c_str(), 1234}.data(), 2));
}

// Surplus arguments are refused as well as missing ones, so a format and its call cannot drift
// apart unnoticed.
TEST(FormatText, RefusesMalformedFormatsAndMismatchedArguments) {
    struct Case {
        const char* label;
        const wchar16* format;
        std::vector<FormatArg> args;
    } cases[] = {
        {"unknown directive", AD_TEXT("%x"), {1}},
        {"dangling percent", AD_TEXT("abc%"), {}},
        {"too few arguments", AD_TEXT("%d %d"), {1}},
        {"too many arguments", AD_TEXT("%d"), {1, 2}},
        {"text for a number", AD_TEXT("%d"), {AD_TEXT("1")}},
        {"number for a text", AD_TEXT("%s"), {1}},
        {"null text", AD_TEXT("%s"), {static_cast<const wchar16*>(nullptr)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The first unit starts as a letter, so finding 0 there proves that the failed call
        // emptied the text.
        wchar16 out[16] = {0x41};
        EXPECT_FALSE(FormatText(out, 16, c.format, c.args.data(), c.args.size()));
        EXPECT_EQ(out[0], 0);
    }
    // With capacity 0 nothing may be written, not even the empty text, so only the return value is
    // checked.
    wchar16 none[1];
    EXPECT_FALSE(FormatText(none, 0, AD_TEXT(""), nullptr, 0)) << "no room even for the terminator";
}

TEST(FormatText, ArrayFormSizesItselfFromTheBuffer) {
    // Sized for the longest table name: 6 units of prefix, 11 of number, 7 of suffix and the
    // terminator.
    wchar16 name[25];
    EXPECT_TRUE(FormatText(name, AD_TEXT("Table_%d_Detail"), INT32_MIN));
    wchar16 small[20];
    EXPECT_FALSE(FormatText(small, AD_TEXT("Table_%d_Detail"), INT32_MIN));
    // "Table_-99999_Detail" has 19 units and fits the array of 20 exactly. It also shows that a
    // buffer can be used again after a failure.
    EXPECT_TRUE(FormatText(small, AD_TEXT("Table_%d_Detail"), -99999));
    EXPECT_EQ(Narrow(small), "Table_-99999_Detail");
}

}  // namespace
