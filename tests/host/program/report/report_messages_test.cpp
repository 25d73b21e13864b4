// Saved report files: messages back to back, split by their payload length,
// each decoded, and consecutive messages of one request joined.
#include "report/report_messages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "appdetail/report_format.h"
#include "cli/errors.h"
#include "program_runner.h"
#include "report/report_file.h"

namespace {

using appdetail::host::DecodedMessage;
using appdetail::host::JoinMessages;
using appdetail::host::MissingData;
using appdetail::host::ReadReportStream;
using appdetail::host::RuntimeFailure;
using Bytes = std::vector<uint8_t>;

// The IDs to be listed under one tag. Message writes them raw, four bytes each, in the order given
// here.
struct Section {
    uint32_t tag;
    std::vector<int32_t> ids;
};

// A well-formed message in language "en-US" (the build is little-endian,
// as the layout is).
Bytes Message(uint32_t guidData1, uint32_t clientTag, const std::vector<Section>& sections) {
    // The payload is built before the message header because payloadLength must state its final
    // size.
    Bytes body;
    for (const Section& section : sections) {
        ReportSectionHeader header{};
        header.tag = section.tag;
        const char language[] = "en-US";
        // The bound i + 1 leaves out the closing NUL of the char array. The rest of the field is
        // zero already, since header{} clears the whole struct, so the reader still finds an ended
        // string.
        for (size_t i = 0; i + 1 < sizeof language; ++i) header.language[i] = static_cast<wchar16>(language[i]);
        header.count = static_cast<uint32_t>(section.ids.size());
        const uint8_t* raw = reinterpret_cast<const uint8_t*>(&header);
        body.insert(body.end(), raw, raw + sizeof header);
        const uint8_t* ids = reinterpret_cast<const uint8_t*>(section.ids.data());
        body.insert(body.end(), ids, ids + 4 * section.ids.size());
    }
    ReportHeader header{};
    header.requestId.Data1 = guidData1;
    header.clientTag = clientTag;
    // The length counts the sections only, not the message header. For kFirst the sections take 28
    // + 8 and 28 + 4 bytes, so the field says 68 while the whole message has 24 + 68 = 92 bytes.
    header.payloadLength = static_cast<uint32_t>(body.size());
    // Copied in place: GCC 12 for i686 takes an insert of the header's bytes
    // for a read past it (-Warray-bounds).
    Bytes out(sizeof header + body.size());
    std::memcpy(out.data(), &header, sizeof header);
    std::copy(body.begin(), body.end(), out.begin() + sizeof header);
    return out;
}

// Reads `bytes` as a saved report file named 'r.bin'.
std::vector<DecodedMessage> ReadSaved(const Bytes& bytes) {
    std::FILE* file = std::tmpfile();
    if (file == nullptr) throw RuntimeFailure("no temporary file");
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    // A stream that was just written must be repositioned before it is read, and the reader has to
    // start at byte 0.
    std::rewind(file);
    try {
        std::vector<DecodedMessage> messages = ReadReportStream(file, "'r.bin'");
        std::fclose(file);
        return messages;
    } catch (...) {
        // The stream is closed on this path too, then the exception goes on unchanged, because the
        // fault test compares its text.
        std::fclose(file);
        throw;
    }
}

Bytes Joined(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

// Sizes that the tests below rely on: kFirst has 92 bytes, kSecond 24 + 28 + 8 = 60 and kOther 24
// + 28 + 4 = 56. Joined in this order, they start at offsets 0, 92 and 152.
const Bytes kFirst = Message(1, 7, {{kReportTagApplications, {42, 43}}, {kReportTagStrings, {5}}});
const Bytes kSecond = Message(1, 7, {{kReportTagStrings, {6, 7}}});
const Bytes kOther = Message(2, 7, {{kReportTagApplications, {99}}});

TEST(SavedReport, SplitsMessagesByTheirPayloadLength) {
    const std::vector<DecodedMessage> messages = ReadSaved(Joined({kFirst, kSecond, kOther}));
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[0].offset, 0u);
    EXPECT_EQ(messages[0].length, kFirst.size());
    EXPECT_EQ(messages[1].offset, kFirst.size());
    EXPECT_EQ(messages[2].offset, kFirst.size() + kSecond.size());
    EXPECT_EQ(messages[2].report.requestId.Data1, 2u);

    // kFirst and kSecond share GUID 1, so they become one entry with the strings 5, 6, 7 and 92 +
    // 60 = 152 bytes. kOther has the same client tag but GUID 2, which shows that the tag alone
    // does not join messages.
    const std::vector<MissingData> joined = JoinMessages(messages);
    ASSERT_EQ(joined.size(), 2u) << "a new GUID starts a new request";
    EXPECT_EQ(joined[0].applications, (std::vector<int32_t>{42, 43}));
    EXPECT_EQ(joined[0].strings, (std::vector<int32_t>{5, 6, 7}));
    EXPECT_EQ(joined[0].messages, 2u);
    EXPECT_EQ(joined[0].bytes, kFirst.size() + kSecond.size());
    EXPECT_EQ(joined[0].clientTag, 7u);
    EXPECT_EQ(joined[0].language, "en-US");
    EXPECT_EQ(joined[1].applications, (std::vector<int32_t>{99}));
    EXPECT_TRUE(joined[1].strings.empty());
}

TEST(SavedReport, NoBytesAreNoMessages) {
    // An empty file is a valid report with no messages, not a header cut short.
    const std::vector<DecodedMessage> messages = ReadSaved(Bytes());
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(JoinMessages(messages).empty());
}

TEST(SavedReport, NamesTheMessageOffsetAndFault) {
    Bytes shortPayload = kFirst;
    // Byte 20 is the low byte of payloadLength. It goes from 68 to 64, so no borrow reaches the
    // next byte, and the last section's ID now lies outside the stated payload.
    shortPayload[20] = static_cast<uint8_t>(shortPayload[20] - 4);  // one ID less than the sections hold
    Bytes badTag = kSecond;
    // Byte 24 is the first one after the message header, so this changes the low byte of the first
    // section's tag.
    badTag[24] = 0x01;
    // Offsets in the expected texts count from the start of the file for a message, but from the
    // start of the message for a section. That is why the bad tag is at message offset 92 and
    // section offset 24.
    const struct {
        const char* label;
        Bytes bytes;
        const char* error;
    } cases[] = {
        {"a header cut short", Bytes(kFirst.begin(), kFirst.begin() + 10), "message 1 (offset 0): header cut short"},
        {"a message cut short", Bytes(kFirst.begin(), kFirst.end() - 1),
         "message 1 (offset 0): the payload length field says 68 bytes, but 67 follow the header"},
        {"garbage after a good message", Joined({kFirst, Bytes(5, 0xAB)}),
         "message 2 (offset 92): header cut short: 5 bytes"},
        {"a payload length one ID short", Joined({shortPayload, kSecond}), "message 1 (offset 0): "},
        {"an unknown tag in the second message", Joined({kFirst, badTag}),
         "message 2 (offset 92): section 1 (offset 24): unknown tag"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // If nothing is thrown, this text stays and the search below fails, so a malformed file
        // that is accepted cannot pass.
        std::string error = "no failure";
        try {
            ReadSaved(c.bytes);
        } catch (const RuntimeFailure& e) {
            error = e.what();
        }
        EXPECT_NE(error.find(std::string("the report file 'r.bin' is malformed: ") + c.error), std::string::npos)
            << error;
    }
}

}  // namespace
