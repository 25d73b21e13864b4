// Where the next message starts in a saved run of report messages.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "appdetail/hostkit/report_decoder.h"

namespace {

using appdetail::hostkit::ReportMessageLength;

// `size` bytes whose header (when there is room for one) announces `payload`.
std::vector<uint8_t> Bytes(size_t size, uint32_t payload) {
    std::vector<uint8_t> bytes(size, 0);
    for (size_t i = 0; i < 4 && 20 + i < size; ++i) bytes[20 + i] = static_cast<uint8_t>(payload >> (8 * i));
    return bytes;
}

TEST(ReportMessageLength, IsTheHeaderAndItsPayloadOrEverythingThatIsLeft) {
    struct Case {
        const char* name;
        size_t size;
        uint32_t payload;
        size_t length;
    };
    const Case cases[] = {
        {"no bytes", 0, 0, 0},
        {"less than a header", 23, 0, 23},
        {"a header alone", 24, 0, 24},
        {"a message and the next", 100, 32, 56},
        {"exactly one message", 56, 32, 56},
        {"a payload longer than the bytes", 40, 32, 40},
        {"the largest announced payload", 60, 0xFFFFFFFFu, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> bytes = Bytes(c.size, c.payload);
        EXPECT_EQ(ReportMessageLength(bytes.data(), bytes.size()), c.length);
    }
}

}  // namespace
