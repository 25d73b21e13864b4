// UTF-8 and UTF-16 conversions, including what becomes U+FFFD.
#include "appdetail/hostkit/text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using appdetail::hostkit::ToUtf16;
using appdetail::hostkit::ToUtf8;
using appdetail::hostkit::WideLength;
using appdetail::hostkit::WideText;

// Each pair is checked in both directions. The cases cover one to four UTF-8 bytes per character
// and end with U+10FFFF, the highest code point, which takes a surrogate pair in UTF-16.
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

// The count is per byte, not per broken sequence: ED A0 80 gives three U+FFFD, and the cut E2 82
// gives two, although both bytes began one valid character. The input is a std::string so that the
// zero byte case keeps its full length of 3.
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
    // A high surrogate followed by an ordinary unit: only the surrogate is replaced, and the 'b'
    // after it must survive rather than be consumed as the missing half.
    const wchar16 high[] = {'a', 0xD83D, 'b', 0};
    const wchar16 low[] = {0xDCA6, 0};
    const wchar16 highAtEnd[] = {0xD83D, 0};
    // The expected literal is split because a hex escape takes in every hex digit that follows,
    // and 'b' is one.
    EXPECT_EQ(ToUtf8(high),
              "a\xEF\xBF\xBD"
              "b");
    EXPECT_EQ(ToUtf8(low), "\xEF\xBF\xBD");
    EXPECT_EQ(ToUtf8(highAtEnd), "\xEF\xBF\xBD");
}

// The conversion goes by blocks of ASCII units where it can: every kind of
// unit that is not plain ASCII, at every place of texts around the blocks'
// sizes, comes out as its own bytes among the others, into room that holds
// exactly what MostUtf8Bytes promises.
TEST(Text, WriteUtf8ConvertsEveryUnitWhereverItStands) {
    struct Piece {
        const char* label;
        // Lone surrogates and the zero unit are built by count and value: a universal character
        // name cannot spell a surrogate, and a zero in a literal would end the text early.
        WideText units;
        std::string utf8;
    };
    const Piece pieces[] = {
        {"two bytes", AD_TEXT("\u00FC"), "\xC3\xBC"},
        {"three bytes", AD_TEXT("\u20AC"), "\xE2\x82\xAC"},
        {"a surrogate pair", AD_TEXT("\U0001F4E6"), "\xF0\x9F\x93\xA6"},
        {"a lone high surrogate", WideText(1, 0xD83D), "\xEF\xBF\xBD"},
        {"a lone low surrogate", WideText(1, 0xDCA6), "\xEF\xBF\xBD"},
        {"a zero unit", WideText(1, 0), std::string(1, '\0')},
        {"DEL", AD_TEXT("\x7F"), "\x7F"},
        {"U+0080", AD_TEXT("\u0080"), "\xC2\x80"},
        {"U+FFFF", WideText(1, 0xFFFF), "\xEF\xBF\xBF"},
    };
    // What WriteUtf8 writes into room of exactly MostUtf8Bytes.
    const auto written = [](const WideText& text) {
        // Filled with '?' so that a byte counted in the result but never written shows up in the
        // comparison.
        std::string room(appdetail::hostkit::MostUtf8Bytes(text.size()), '?');
        const char* const end = appdetail::hostkit::WriteUtf8(text.data(), text.size(), &room[0]);
        // WriteUtf8 returns the end of what it wrote; the room beyond it is cut off before
        // comparing.
        room.resize(static_cast<size_t>(end - room.data()));
        return room;
    };
    for (size_t length = 0; length <= 40; ++length) {
        std::string ascii;
        // Neighbouring units differ, so a block that is skipped, repeated or shifted changes the
        // result. The values run from '!' (33) to at most 33 + 89 = 122, 'z', which keeps them all
        // ASCII.
        for (size_t k = 0; k < length; ++k) ascii += static_cast<char>('!' + k % 90);
        const WideText plain = ToUtf16(ascii);
        EXPECT_EQ(written(plain), ascii) << length << " ASCII units";
        for (const Piece& piece : pieces) {
            // `at` may equal `length`, which puts the piece after the last ASCII unit; there
            // `substr(at)` is empty.
            for (size_t at = 0; at <= length; ++at) {
                SCOPED_TRACE(std::string(piece.label) + " at " + std::to_string(at) + " of " + std::to_string(length));
                // The units around the piece are ASCII, so a lone surrogate can never find a
                // partner here.
                const WideText text = plain.substr(0, at) + piece.units + plain.substr(at);
                const std::string expected = ascii.substr(0, at) + piece.utf8 + ascii.substr(at);
                EXPECT_EQ(written(text), expected);
                EXPECT_EQ(ToUtf8(text), expected);
            }
        }
    }
}

TEST(Text, NullTextsAreEmpty) {
    // The cast picks the overload that takes only a pointer. The next call shows that a length
    // given with a null pointer is ignored.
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
    // The overlong cases sit just under each form's least value: C1 BF would be 0x7F, E0 9F BF
    // 0x7FF and F0 8F BF BF 0xFFFF, all of which fit a shorter form. ED BF BF would be U+DFFF, the
    // last surrogate.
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
        // 0xDEAD lies in the surrogate range, so no well-formed sequence can decode to it. Finding
        // it still there after a refusal proves that the output was left alone.
        char32_t point = 0xDEAD;
        EXPECT_EQ(DecodeUtf8(c.text, c.at, &point), c.length);
        EXPECT_EQ(point, c.length == 0 ? char32_t{0xDEAD} : c.point);
    }
}

}  // namespace
