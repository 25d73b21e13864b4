// Saved report files read one message at a time: a bad header fails before
// any payload is read, whatever the file's size, and every error names the
// file.
#include "report/report_file.h"

#include <gtest/gtest.h>

#include <cstring>

#include "appdetail/report_format.h"
#include "cli/errors.h"
#include "program_runner.h"

namespace {

using appdetail::host::DecodedMessage;
using appdetail::host::ReadReportMessages;
using appdetail::host::ReadReportStream;

// One well-formed message: application IDs `ids` in "en".
std::string OneMessage(uint32_t clientTag, const std::vector<int32_t>& ids) {
    // Zeroing the section first leaves NULs after the two letters of the language.
    ReportSectionHeader section{};
    section.tag = kReportTagApplications;
    section.language[0] = 'e';
    section.language[1] = 'n';
    section.count = static_cast<uint32_t>(ids.size());
    ReportHeader header{};
    header.clientTag = clientTag;
    // The length counts what follows the header: the 28 bytes of the section and four for each ID.
    // One ID gives 32, the smallest payload the reader accepts, and a message of 56 bytes with its
    // 24-byte header.
    header.payloadLength = static_cast<uint32_t>(sizeof section + 4 * ids.size());
    std::string bytes(reinterpret_cast<const char*>(&header), sizeof header);
    bytes.append(reinterpret_cast<const char*>(&section), sizeof section);
    bytes.append(reinterpret_cast<const char*>(ids.data()), 4 * ids.size());
    return bytes;
}

std::string Failure(const std::string& bytes) {
    // The stream reads straight from the string, which must outlive it. The cast is needed because
    // fmemopen takes a non-const pointer; mode "rb" never writes through it.
    std::FILE* in = fmemopen(const_cast<char*>(bytes.data()), bytes.size(), "rb");
    std::string message = "no failure";
    try {
        ReadReportStream(in, "'r.bin'");
    } catch (const appdetail::host::RuntimeFailure& e) {
        message = e.what();
    }
    // ReadReportStream leaves the stream open on success and on failure, so closing it stays with
    // the caller.
    std::fclose(in);
    return message;
}

TEST(ReadReportStream, ReadsMessagesInTurn) {
    const std::string bytes = OneMessage(1, {3001, 3002}) + OneMessage(2, {9});
    std::FILE* in = fmemopen(const_cast<char*>(bytes.data()), bytes.size(), "rb");
    const std::vector<DecodedMessage> messages = ReadReportStream(in, "'r.bin'");
    std::fclose(in);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].report.sections[0].ids, (std::vector<int32_t>{3001, 3002}));
    // The first message holds two IDs: 24 + 28 + 8 = 60 bytes, which is where the second begins.
    // Offsets count from the start of the stream.
    EXPECT_EQ(messages[1].offset, 60u);
    EXPECT_EQ(messages[1].length, 56u);
    EXPECT_EQ(messages[1].report.clientTag, 2u);
}

TEST(ReadReportStream, NamesTheFileMessageAndFault) {
    const std::string good = OneMessage(1, {3001});
    std::string huge = good;
    // The length is the last field of the header, bytes 20 to 23. With all bits set it reads
    // 4294967295 in either byte order, and the reader must refuse it from the header alone.
    huge[20] = huge[21] = huge[22] = huge[23] = '\xFF';  // payload length 4 GiB
    const struct {
        std::string bytes;
        const char* message;
    } cases[] = {
        {huge,
         "the report file 'r.bin' is malformed: message 1 (offset 0): the payload length field says "
         "4294967295 bytes; a report's payload is 32 to 65511 bytes"},
        {good + good.substr(0, 10), "message 2 (offset 56): header cut short: 10 bytes, a report starts with 24"},
        {good.substr(0, 40), "message 1 (offset 0): the payload length field says 32 bytes, but 16 follow the header"},
        {good + std::string(24, '\0'), "message 2 (offset 56): the payload length field says 0 bytes"},
    };
    // Messages are numbered from 1, and a fault in the second is reported at offset 56, after one
    // good message. The file's name is checked separately since most expected texts leave it out.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        const std::string message = Failure(c.bytes);
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
        EXPECT_NE(message.find("'r.bin'"), std::string::npos) << message;
    }
}

TEST(ReadReportMessages, AnUnreadablePathSaysWhyWithItsName) {
    host_program_test::ScratchFolder folder;
    const struct {
        std::string path;
        const char* reason;
    } cases[] = {
        {folder.path(), "cannot read the report file '"},
        {folder.File("absent.bin"), "cannot open the report file '"},
    };
    // The two paths fail at different steps: a directory can be opened for reading and fails on
    // the first read, while an absent file fails at the opening. The system's own reason must
    // follow in both cases.
    for (const auto& c : cases) {
        try {
            ReadReportMessages(c.path);
            ADD_FAILURE() << "read " << c.path;
        } catch (const appdetail::host::RuntimeFailure& e) {
            const std::string message = e.what();
            EXPECT_NE(message.find(c.reason + c.path + "'"), std::string::npos) << message;
            EXPECT_NE(message.find(c.path == folder.path() ? "Is a directory" : "No such file or directory"),
                      std::string::npos)
                << message;
        }
    }
    // Ending exactly between messages is no error, even before the first one; ten leftover bytes,
    // as in the test above, are.
    EXPECT_TRUE(ReadReportMessages(folder.Write("empty.bin", "")).empty()) << "an empty file holds no message";
}

}  // namespace
