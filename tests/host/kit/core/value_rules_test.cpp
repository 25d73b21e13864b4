// The rule that keeps texts a reader would cut short or turn into other
// characters, and dates that do not exist, from reaching a host.
#include "appdetail/hostkit/value_rules.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using appdetail::hostkit::FindTextFault;
using appdetail::hostkit::IsImpossibleDate;
using appdetail::hostkit::TextFault;

TEST(ValueRules, TextFaults) {
    const struct {
        std::string bytes;
        TextFault fault;
    } cases[] = {
        {"", TextFault::None},
        {"Quill", TextFault::None},
        {"\xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80", TextFault::None},
        {std::string("Quill\0 (withdrawn)", 18), TextFault::Nul},
        {std::string("\0", 1), TextFault::Nul},
        {"A\xC2\x9B\x9B"
         "B",
         TextFault::NotUtf8},                      // a stray continuation byte
        {"\xC0\xAF", TextFault::NotUtf8},          // an overlong form
        {"\xED\xA0\x80", TextFault::NotUtf8},      // a surrogate
        {"\xF4\x90\x80\x80", TextFault::NotUtf8},  // beyond U+10FFFF
        {"ab\xE6\x97", TextFault::NotUtf8},        // cut short
        {std::string("\xC3\0", 2), TextFault::NotUtf8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(FindTextFault(c.bytes), c.fault);
    }
}

// ASCII is judged eight bytes at a time: a fault, or a valid character that
// is not ASCII, at each place in and across those words, and ASCII texts of
// every length around them.
TEST(ValueRules, TextFaultsAtEveryPlace) {
    const struct {
        std::string piece;
        TextFault fault;
    } pieces[] = {
        {std::string("\0", 1), TextFault::Nul},
        {"\x80", TextFault::NotUtf8},
        {"\xFF", TextFault::NotUtf8},
        {"\xE6\x97", TextFault::NotUtf8},
        {"\xC3\xA9", TextFault::None},
        {"\x7F", TextFault::None},
        {"\x01", TextFault::None},
    };
    for (size_t length = 0; length <= 19; ++length) {
        const std::string ascii(length, 'q');
        EXPECT_EQ(FindTextFault(ascii), TextFault::None) << length;
        for (const auto& p : pieces) {
            for (size_t at = 0; at <= length; ++at) {
                std::string text = ascii;
                text.insert(at, p.piece);
                SCOPED_TRACE(testing::Message() << "length " << length << ", at " << at);
                EXPECT_EQ(FindTextFault(text), p.fault);
            }
        }
    }
}

TEST(ValueRules, ImpossibleDates) {
    const struct {
        const char* text;
        bool impossible;
    } cases[] = {
        {"2023-02-29", true},
        {"2023-04-31", true},
        {"2023-06-31 10:00", true},
        {"2024-02-30", true},
        {"1900-02-29", true},
        {"-0001-02-29", true},
        {"2024-02-29", false},
        {"2000-02-29", false},
        {"-0044-02-29", false},
        {"2023-01-31", false},
        {"2023-12-31T23:59:59Z", false},
        {"2023-04-30", false},
        // Not a calendar date of this shape: julianday() judges those.
        {"2023-13-01", false},
        {"2023-02-32", false},
        {"2023-02-00", false},
        {"12:30", false},
        {"now", false},
        {"2023-2-29", false},
        {"", false},
        {"20230229", false},
        // The hour 24, which julianday() moves to the next day.
        {"24:00", true},
        {"2023-01-31 24:00", true},
        {"2023-01-31T24:00:00", true},
        {"2023-01-31 23:59", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(IsImpossibleDate(c.text), c.impossible);
    }
}

}  // namespace
