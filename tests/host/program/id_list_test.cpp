// Application IDs from arguments and from ID lists.
#include "id_list.h"

#include <gtest/gtest.h>

#include <sstream>

#include "errors.h"

namespace {

using appdetail::host::ParseApplicationId;
using appdetail::host::ReadIdLines;
using appdetail::host::UsageError;

// Checks that the text of an ID is read strictly and that a list of IDs is read line by line.
// Parsing takes signed decimal text within 32 bits, ignores blanks around it and throws UsageError
// for the other inputs tried. The list reader appends to the caller's vector and puts the source
// name and line number before the same complaint.
TEST(ParseApplicationId, TakesSigned32BitDecimal) {
    const struct {
        const char* text;
        int32_t id;
    } cases[] = {
        {"3001", 3001}, {"0", 0}, {"-7", -7}, {"+42", 42}, {" 12 ", 12}, {"2147483647", 2147483647},
        {"-2147483648", INT32_MIN}, {"007", 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseApplicationId(c.text), c.id);
    }
}

// 2147483648 and -2147483649 lie one past each end of the range, so a silent wrap or clamp would
// show here.
TEST(ParseApplicationId, RefusesAnythingElseNamingTheText) {
    for (const char* text : {"", " ", "abc", "12abc", "1.5", "0x10", "2147483648", "-2147483649", "+-5", "++5",
                             "--5", "1 2", "\xD9\xA3"}) {
        SCOPED_TRACE(text);
        try {
            ParseApplicationId(text);
            ADD_FAILURE() << "accepted";
        } catch (const UsageError& e) {
            EXPECT_NE(std::string(e.what()).find(std::string("'") + text + "'"), std::string::npos) << e.what();
        }
    }
}

TEST(ReadIdLines, SkipsBlankAndCommentLinesAndAppends) {
    std::istringstream in("3001\n\n   \n# header\n\t3002\r\n-3\n3004");
    // The 1 already there has to stay in front of the IDs read.
    std::vector<int32_t> ids = {1};
    ReadIdLines(in, "list", &ids);
    EXPECT_EQ(ids, (std::vector<int32_t>{1, 3001, 3002, -3, 3004}));
}

TEST(ReadIdLines, NamesTheSourceAndLineOfABadId) {
    std::istringstream in("3001\n# fine\n30O1\n");
    std::vector<int32_t> ids;
    try {
        ReadIdLines(in, "ids.txt", &ids);
        ADD_FAILURE() << "accepted";
    } catch (const UsageError& e) {
        EXPECT_EQ(std::string(e.what()), "ids.txt:3: application ID '30O1' is not a decimal integer from -2147483648 to 2147483647");
    }
}

}  // namespace
