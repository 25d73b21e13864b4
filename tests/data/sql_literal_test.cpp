// The SQL string literal writer: quoting, and its bounds.
#include "data/sql_literal.h"

#include <gtest/gtest.h>

#include "support/wide_text.h"

namespace {

using appdetail::WriteSqlStringLiteral;
using testing_support::Narrow;
using testing_support::WideText;
using testing_support::Wide;

// Runs the literal writer over small tables of narrow texts, widening each for the call and
// narrowing the output to compare. The first test gives ample room and checks the text; the second
// varies the stated capacity inside a larger array, so that both the answer and the units beyond
// the capacity can be checked.
TEST(SqlStringLiteral, QuotesTheTextAndDoublesEveryQuoteInside) {
    struct Case {
        const char* text;
        const char* literal;
    } cases[] = {
        {"de-DE", "'de-DE'"}, {"", "''"},           {"'", "''''"},
        {"it's", "'it''s'"},  {"a''b", "'a''''b'"}, {"x' OR '1'='1", "'x'' OR ''1''=''1'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The longest literal here takes 19 units: 12 characters, 4 doubled quotes, 2 enclosing
        // quotes and the terminator.
        wchar16 out[32];
        ASSERT_TRUE(WriteSqlStringLiteral(out, 32, Wide(c.text).c_str()));
        EXPECT_EQ(Narrow(out), c.literal);
    }
}

TEST(SqlStringLiteral, ALiteralThatDoesNotFitIsRefusedWithoutWritingPastTheBuffer) {
    struct Case {
        const char* text;
        size_t capacity;
        bool fits;
    } cases[] = {
        {"abc", 6, true},                      // 'abc' and the terminator
        {"abcd", 6, false}, {"a'", 5, false},  // 'a''' is 5 units, and the terminator
        {"a'", 6, true},    {"'", 1, false},   // room for the terminator only
        {"", 3, true},      {"", 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.text << " in " << c.capacity);
        wchar16 out[16];
        // The filler is nonzero, so a stray terminator shows up as clearly as a stray character.
        for (wchar16& unit : out) unit = 0x7777;
        EXPECT_EQ(WriteSqlStringLiteral(out, c.capacity, Wide(c.text).c_str()), c.fits);
        if (!c.fits) {
            EXPECT_EQ(out[0], 0) << "a refused literal leaves the empty text";
        }
        for (size_t i = c.capacity; i < 16; ++i) EXPECT_EQ(out[i], 0x7777) << "unit " << i;
    }
    wchar16 out[4] = {0x7777, 0x7777, 0x7777, 0x7777};
    // A null text still leaves an empty string, because the buffer has room for one.
    EXPECT_FALSE(WriteSqlStringLiteral(out, 4, nullptr));
    EXPECT_EQ(out[0], 0);
    EXPECT_FALSE(WriteSqlStringLiteral(out, 0, Wide("a").c_str()));
    EXPECT_FALSE(WriteSqlStringLiteral(nullptr, 4, Wide("a").c_str()));
}

}  // namespace
