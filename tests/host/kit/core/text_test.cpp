// UTF-8 and UTF-16 conversions, including what becomes U+FFFD.
#include "appdetail/hostkit/text.h"

#include <gtest/gtest.h>

namespace {

using appdetail::hostkit::ToUtf16;
using appdetail::hostkit::ToUtf8;
using appdetail::hostkit::WideLength;
using appdetail::hostkit::WideText;

TEST(Text, WellFormedTextRoundTrips) {
    struct Case {
        const char* utf8;
        WideText utf16;
    } cases[] = {
        {"", AD_TEXT("")},
        {"en-US", AD_TEXT("en-US")},
        {"Gr\xC3\xBC\xC3\x9F"
         "e",
         AD_TEXT("Grüße")},
        {"\xE2\x82\xAC 5", AD_TEXT("€ 5")},
        {"\xF0\x9F\x93\xA6", AD_TEXT("\U0001F4E6")},
        {"\xF4\x8F\xBF\xBF", AD_TEXT("\U0010FFFF")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.utf8);
        EXPECT_EQ(ToUtf16(c.utf8), c.utf16);
        EXPECT_EQ(ToUtf8(c.utf16), c.utf8);
    }
}

TEST(Text, IllFormedUtf8GivesOneReplacementPerBadByte) {
    struct Case {
        const char* label;
        std::string utf8;
        WideText utf16;
    } cases[] = {
        {"lone continuation",
         "a\x80"
         "b",
         AD_TEXT("a\uFFFDb")},
        {"overlong slash", "\xC0\xAF", AD_TEXT("\uFFFD\uFFFD")},
        {"encoded surrogate", "\xED\xA0\x80", AD_TEXT("\uFFFD\uFFFD\uFFFD")},
        {"above U+10FFFF", "\xF4\x90\x80\x80", AD_TEXT("\uFFFD\uFFFD\uFFFD\uFFFD")},
        {"cut at the end", "x\xE2\x82", AD_TEXT("x\uFFFD\uFFFD")},
        {"bad lead byte", "\xFF", AD_TEXT("\uFFFD")},
        {"zero byte kept", std::string("a\0b", 3), WideText(AD_TEXT("a\0b"), 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(ToUtf16(c.utf8), c.utf16);
    }
}

TEST(Text, UnpairedSurrogatesBecomeReplacements) {
    const wchar16 high[] = {'a', 0xD83D, 'b', 0};
    const wchar16 low[] = {0xDCA6, 0};
    const wchar16 highAtEnd[] = {0xD83D, 0};
    EXPECT_EQ(ToUtf8(high),
              "a\xEF\xBF\xBD"
              "b");
    EXPECT_EQ(ToUtf8(low), "\xEF\xBF\xBD");
    EXPECT_EQ(ToUtf8(highAtEnd), "\xEF\xBF\xBD");
}

TEST(Text, NullTextsAreEmpty) {
    EXPECT_EQ(ToUtf8(static_cast<const wchar16*>(nullptr)), "");
    EXPECT_EQ(ToUtf8(nullptr, 5), "");
    EXPECT_EQ(WideLength(nullptr), 0u);
    EXPECT_EQ(WideLength(AD_TEXT("abc")), 3u);
}

}  // namespace

namespace {

// The decoder both the conversion and the host program's visible-text rule
// stand on: what one sequence decodes to, and where each kind of fault is refused.
TEST(Text, DecodeUtf8TakesOneWellFormedSequenceOrNothing) {
    using appdetail::hostkit::DecodeUtf8;
    const struct {
        const char* label;
        std::string text;
        size_t at;
        size_t length;  // 0: refused
        char32_t point;
    } cases[] = {
        {"ASCII", "a", 0, 1, U'a'},
        {"NUL", std::string("\0", 1), 0, 1, 0},
        {"two bytes, the least", "\xC2\x80", 0, 2, 0x80},
        {"three bytes", "x\xE2\x82\xAC", 1, 3, 0x20AC},
        {"four bytes, the most", "\xF4\x8F\xBF\xBF", 0, 4, 0x10FFFF},
        {"lone continuation", "\x80", 0, 0, 0},
        {"overlong two", "\xC1\xBF", 0, 0, 0},
        {"overlong three", "\xE0\x9F\xBF", 0, 0, 0},
        {"overlong four", "\xF0\x8F\xBF\xBF", 0, 0, 0},
        {"surrogate", "\xED\xBF\xBF", 0, 0, 0},
        {"above U+10FFFF", "\xF4\x90\x80\x80", 0, 0, 0},
        {"five-byte lead", "\xF8\x88\x80\x80\x80", 0, 0, 0},
        {"cut short at the end", "ab\xE2\x82", 2, 0, 0},
        {"continuation missing",
         "\xE2"
         "a\xAC",
         0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        char32_t point = 0xDEAD;
        EXPECT_EQ(DecodeUtf8(c.text, c.at, &point), c.length);
        EXPECT_EQ(point, c.length == 0 ? char32_t{0xDEAD} : c.point);
    }
}

}  // namespace
