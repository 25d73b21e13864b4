// Text from outside shown so that it cannot forge a line, and the UTF-8
// check every argument passes before anything runs.
#include "cli/visible_text.h"

#include <gtest/gtest.h>

namespace {

using appdetail::host::IsUtf8;
using appdetail::host::Quoted;
using appdetail::host::VisibleText;

TEST(VisibleText, ShowsEveryControlCharacterAsAnEscape) {
    const struct {
        std::string text;
        const char* shown;
    } cases[] = {
        {"Quill Notes", "Quill Notes"},
        {"Zoë 東京 🎵", "Zoë 東京 🎵"},
        {"one\ntwo", "one\\ntwo"},
        {"a\rb\tc", "a\\rb\\tc"},
        {"\x1b[31mred", "\\e[31mred"},
        {std::string("30\0"
                     "01",
                     5),
         "30\\u{0000}01"},
        {"\x7f", "\\u{007F}"},
        {"\xc2\x85", "\\u{0085}"},      // NEL, a C1 control
        {"\xe2\x80\xa8", "\\u{2028}"},  // line separator
        {"\xef\xbb\xbf"
         "3001",
         "\\u{FEFF}3001"},  // byte order mark
        {"\xe2\x80\xae"
         "txt",
         "\\u{202E}txt"},  // right-to-left override
        {"\xff"
         "a",
         "\\x{FF}a"},
        {"\xc3", "\\x{C3}"},                        // cut short
        {"\xed\xa0\x80", "\\x{ED}\\x{A0}\\x{80}"},  // a surrogate
        {"\xc0\xaf", "\\x{C0}\\x{AF}"},             // overlong
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        EXPECT_EQ(VisibleText(c.text), c.shown);
    }
}

TEST(VisibleText, CutsAfterTheGivenNumberOfCharacters) {
    EXPECT_EQ(VisibleText(std::string(10'000'000, 'x'), 40), std::string(40, 'x') + "...");
    EXPECT_EQ(VisibleText("éééé", 2), "éé...");
    EXPECT_EQ(VisibleText("\n\n\n", 2), "\\n\\n...");
    EXPECT_EQ(VisibleText("abc", 3), "abc") << "no mark when nothing is cut";
}

// A message is made visible once more as a whole when it is written
// (cli/messages.h): what is visible already must come through unchanged.
TEST(VisibleText, LeavesVisibleTextAsItIs) {
    for (const std::string text : {"evil\\nname\\e[31m", "\\x{FF}\\u{2028}", "C:\\Users\\x", "Zoë 東京 🎵"})
        EXPECT_EQ(VisibleText(text), text);
    const std::string hostile = "a\n\x1b[31m\r\x01\xc2\x9b\xe2\x80\xa8\xe2\x80\xae\xff";
    EXPECT_EQ(VisibleText(VisibleText(hostile)), VisibleText(hostile));
}

TEST(Quoted, QuotesTheVisibleFormCutWhereAsked) {
    EXPECT_EQ(Quoted("cat.db"), "'cat.db'");
    EXPECT_EQ(Quoted(""), "''");
    EXPECT_EQ(Quoted("evil\nappdetail-host: forged\x1b[31m"), "'evil\\nappdetail-host: forged\\e[31m'");
    EXPECT_EQ(Quoted(std::string(100, 'x'), 40), "'" + std::string(40, 'x') + "...'");
}

TEST(IsUtf8, AcceptsWellFormedTextOnly) {
    EXPECT_TRUE(IsUtf8(""));
    EXPECT_TRUE(IsUtf8("de-DE"));
    EXPECT_TRUE(IsUtf8("Zoë 東京 🎵 \xf4\x8f\xbf\xbf"));  // U+10FFFF
    for (const char* bad : {"\xff", "\xc3", "\xc0\x80", "\xed\xa0\x80", "\xf4\x90\x80\x80", "a\x80"}) {
        SCOPED_TRACE(VisibleText(bad));
        EXPECT_FALSE(IsUtf8(bad));
    }
}

}  // namespace
