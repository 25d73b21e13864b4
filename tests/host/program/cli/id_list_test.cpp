// Application IDs from arguments and from ID lists.
#include "cli/id_list.h"

#include <gtest/gtest.h>

#include <sstream>

#include "cli/errors.h"

namespace {

using appdetail::host::ParseApplicationId;
using appdetail::host::ReadIdLines;
using appdetail::host::UsageError;

// Both ends of the 32-bit range are taken, as are spaces around the number and a leading plus. A
// leading zero does not mean octal: "007" is 7.
TEST(ParseApplicationId, TakesSigned32BitDecimal) {
    const struct {
        const char* text;
        int32_t id;
    } cases[] = {
        {"3001", 3001},
        {"0", 0},
        {"-7", -7},
        {"+42", 42},
        {" 12 ", 12},
        {"2147483647", 2147483647},
        {"-2147483648", INT32_MIN},
        {"007", 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseApplicationId(c.text), c.id);
    }
}

TEST(ParseApplicationId, RefusesAnythingElseNamingTheText) {
    // 2147483648 and -2147483649 lie just one beyond each end of the range. The last text is a
    // decimal digit from outside ASCII, which is refused like any letter.
    for (const char* text : {"", " ", "abc", "12abc", "1.5", "0x10", "2147483648", "-2147483649", "+-5", "++5", "--5",
                             "1 2", "\xD9\xA3"}) {
        SCOPED_TRACE(text);
        try {
            ParseApplicationId(text);
            // Reached only when nothing was thrown. Without it, a text wrongly accepted would pass
            // the test unnoticed.
            ADD_FAILURE() << "accepted";
        } catch (const UsageError& e) {
            // The message must quote the text as given, untrimmed: for a single space it has to
            // hold ' ' with the space inside.
            EXPECT_NE(std::string(e.what()).find(std::string("'") + text + "'"), std::string::npos) << e.what();
        }
    }
}

TEST(ReadIdLines, SkipsBlankAndCommentLinesAndAppends) {
    // One list with each shape a line may take: empty, only spaces, a comment, indented by a tab
    // and ended by CR LF, and a last line with no newline.
    std::istringstream in("3001\n\n   \n# header\n\t3002\r\n-3\n3004");
    // The ID already in the vector must stay in front, because ReadIdLines appends and does not
    // clear.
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
        EXPECT_EQ(std::string(e.what()),
                  "ids.txt:3: application ID '30O1' is not a decimal integer from -2147483648 to 2147483647");
    }
}

}  // namespace

namespace {

// What an ID list holds beyond IDs: a BOM, UTF-16, NUL bytes, huge lines.
TEST(ReadIdLines, AcceptsAUtf8ByteOrderMarkAndRefusesUtf16) {
    // The literal is split after the mark because a hex escape takes every hex digit that follows,
    // and would swallow the digits of 3001.
    std::istringstream bom(
        "\xEF\xBB\xBF"
        "3001\n3002\n");
    std::vector<int32_t> ids;
    ReadIdLines(bom, "list", &ids);
    EXPECT_EQ(ids, (std::vector<int32_t>{3001, 3002}));

    // Little-endian with a byte order mark, big-endian with one, and little-endian without, so the
    // mark alone cannot be what gives UTF-16 away. The lengths are given because the texts hold
    // NUL bytes, at which a plain C string would end: the first is 2 bytes of mark and 5
    // characters of 2 bytes, 12 in all.
    for (const std::string& utf16 : {std::string("\xFF\xFE"
                                                 "3\0"
                                                 "0\0"
                                                 "0\0"
                                                 "1\0"
                                                 "\n\0",
                                                 12),
                                     std::string("\xFE\xFF\0"
                                                 "3\0"
                                                 "0",
                                                 6),
                                     std::string("3\0"
                                                 "0\0"
                                                 "0\0"
                                                 "1\0",
                                                 8)}) {
        std::istringstream in(utf16);
        try {
            ReadIdLines(in, "'u16.txt'", &ids);
            ADD_FAILURE() << "accepted";
        } catch (const UsageError& e) {
            // The source name stands as the caller passed it, quotes included. No line number
            // follows, since the encoding of the whole list is at fault.
            EXPECT_EQ(std::string(e.what()),
                      "'u16.txt': the ID list is UTF-16 text; save it as UTF-8 (or ASCII), one ID per line");
        }
    }
}

TEST(ReadIdLines, ShowsABadLineCutAndWithItsControlBytesVisible) {
    const struct {
        std::string list;
        const char* message;
    } cases[] = {
        {std::string("3001\n30\0"
                     "01\n",
                     10),
         "ids:2: application ID '30\\u{0000}01' is not"},
        {"3001\n\xEF\xBB\xBF"
         "3002\n",
         "ids:2: application ID '\\u{FEFF}3002' is not"},
        {"\x1b[2J\n", "ids:1: application ID '\\e[2J' is not"},
        {std::string(10'000'000, '7') + "x\n", nullptr},
    };
    for (const auto& c : cases) {
        std::istringstream in(c.list);
        std::vector<int32_t> ids;
        try {
            ReadIdLines(in, "ids", &ids);
            ADD_FAILURE() << "accepted";
        } catch (const UsageError& e) {
            const std::string message = e.what();
            if (c.message != nullptr) {
                // Only the start is compared, since the rest of the message, which states the
                // allowed range, is the same for every bad ID.
                EXPECT_EQ(message.rfind(c.message, 0), 0u) << message;
            } else {
                // Of the ten million sevens, 40 are quoted and "..." stands for the rest, the
                // final x included.
                EXPECT_EQ(message.rfind("ids:1: application ID '" + std::string(40, '7') + "...' is not", 0), 0u)
                    << message.substr(0, 200);
                // A bound on the whole message, so that the long line cannot come back in a later
                // part of it.
                EXPECT_LT(message.size(), 200u);
            }
        }
    }
}

}  // namespace
