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
        {"Gr\xC3\xBC\xC3\x9F" "e", AD_TEXT("Grüße")},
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
        {"lone continuation", "a\x80" "b", AD_TEXT("a\uFFFDb")},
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
    EXPECT_EQ(ToUtf8(high), "a\xEF\xBF\xBD" "b");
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
