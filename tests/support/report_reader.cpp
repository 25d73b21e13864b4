#include "support/report_reader.h"

#include <gtest/gtest.h>

#include <cstring>

namespace testing_support {

uint32_t ReadLe32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

ParsedReport ParseReport(const std::vector<uint8_t>& m) {
    ParsedReport report;
    if (m.size() < 24) {
        ADD_FAILURE() << "message of " << m.size() << " bytes is shorter than its header";
        return report;
    }
    std::memcpy(&report.requestId, m.data(), 16);
    report.clientTag = ReadLe32(&m[16]);
    report.payloadLength = ReadLe32(&m[20]);
    EXPECT_EQ(report.payloadLength, m.size() - 24) << "payload length";
    size_t at = 24;
    uint32_t previousTag = 0;
    while (at < m.size()) {
        if (m.size() - at < 28) {
            ADD_FAILURE() << "section header cut short at " << at;
            break;
        }
        ParsedSection s;
        s.tag = ReadLe32(&m[at]);
        s.languageField.assign(&m[at + 4], &m[at + 24]);
        for (size_t u = 0; u < 10; ++u) {
            wchar16 unit = static_cast<wchar16>(m[at + 4 + 2 * u] | m[at + 5 + 2 * u] << 8);
            if (unit == 0) break;
            s.language += unit;
        }
        uint32_t count = ReadLe32(&m[at + 24]);
        EXPECT_TRUE(s.tag == 1001 || s.tag == 1002) << "tag " << s.tag;
        EXPECT_GT(count, 0u) << "a section with no IDs";
        EXPECT_GE(s.tag, previousTag) << "application sections come before string sections";
        previousTag = s.tag;
        at += 28;
        if ((m.size() - at) / 4 < count) {
            ADD_FAILURE() << "section count " << count << " runs past the message";
            break;
        }
        for (uint32_t i = 0; i < count; ++i, at += 4) s.ids.push_back(static_cast<int32_t>(ReadLe32(&m[at])));
        auto& all = s.tag == 1001 ? report.applications : report.strings;
        all.insert(all.end(), s.ids.begin(), s.ids.end());
        report.sections.push_back(std::move(s));
    }
    return report;
}

}  // namespace testing_support
