// Names compared as SQLite compares them: ASCII letters without regard to
// case, every other unit as it is.
#include <gtest/gtest.h>

#include <string>

#include "appdetail/hostkit/text.h"

namespace {

using appdetail::hostkit::SameAsciiName;
using appdetail::hostkit::ToUtf16;

TEST(SameAsciiName, FoldsAsciiLettersOnly) {
    struct Case {
        const char* a;
        const char* b;
        bool same;
    };
    const Case cases[] = {
        {"ApplicationID", "applicationid", true},
        {"Name", "NAME", true},
        {"", "", true},
        {"Name", "Names", false},
        {"Names", "Name", false},
        {"[", "{", false},  // 0x5B and 0x7B: 0x20 apart, but no letters
        {"@", "`", false},
        {"\xC3\x89", "\xC3\xA9", false},  // É and é: not ASCII
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        EXPECT_EQ(SameAsciiName<char>(c.a, c.b), c.same);
        EXPECT_EQ(SameAsciiName<wchar16>(ToUtf16(c.a), ToUtf16(c.b)), c.same);
    }
}

}  // namespace
