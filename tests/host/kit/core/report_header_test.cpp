// A report header checked on its own, before a reader takes its payload.
#include <gtest/gtest.h>

#include <cstring>

#include "appdetail/hostkit/report_decoder.h"
#include "appdetail/report_format.h"

namespace {

using appdetail::hostkit::CheckReportHeader;

// The taken rows sit on both bounds and the refused ones just outside them: 31 below 32, and one
// more than the largest. The largest is 65511, which with a 24-byte header makes a message of
// 65535 bytes.
TEST(CheckReportHeader, TakesOnlyPayloadLengthsAMessageCanHave) {
    const struct {
        uint32_t payload;
        bool taken;
    } cases[] = {
        {32, true},  // one section with one ID
        {kMaxReportMessageBytes - sizeof(ReportHeader), true},
        {0, false},
        {31, false},
        {kMaxReportMessageBytes - sizeof(ReportHeader) + 1, false},
        {0xFFFFFFFF, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.payload);
        ReportHeader header{};
        header.clientTag = 7;
        header.payloadLength = c.payload;
        uint8_t bytes[sizeof header];
        std::memcpy(bytes, &header, sizeof header);
        // This value is no payload in the table, so a refused call that still stored the length
        // would show.
        uint32_t payload = 0xdeadbeef;
        std::string error;
        EXPECT_EQ(CheckReportHeader(bytes, &payload, &error), c.taken);
        if (c.taken) {
            EXPECT_EQ(payload, c.payload);
        } else {
            EXPECT_EQ(payload, 0xdeadbeef) << "nothing written";
            // The length is printed unsigned: the last row reads 4294967295, not -1.
            EXPECT_EQ(error, "the payload length field says " + std::to_string(c.payload) +
                                 " bytes; a report's payload is 32 to 65511 bytes");
        }
    }
    // Passing a null error as well shows that the message is optional when the check fails.
    uint32_t payload = 0;
    EXPECT_FALSE(CheckReportHeader(nullptr, &payload, nullptr));
}

}  // namespace
