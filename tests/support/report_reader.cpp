/*
 * Decodes a report message through the toolkit and flattens its sections into one ID list per
 * kind. A message that does not decode yields a default ParsedReport along with the test failure.
 */
#include "support/report_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "appdetail/report_format.h"

namespace testing_support {

// Bytes 01 02 00 00 give 0x201, or 513. Widening each byte first keeps the shift by 24 out of
// signed int.
uint32_t ReadLe32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

ParsedReport ParseReport(const std::vector<uint8_t>& message) {
    ParsedReport report;
    appdetail::hostkit::DecodedReport decoded;
    std::string error;
    if (!appdetail::hostkit::DecodeReport(message.data(), message.size(), &decoded, &error)) {
        ADD_FAILURE() << "a malformed report of " << message.size() << " bytes: " << error;
        return report;
    }
    report.requestId = decoded.requestId;
    report.clientTag = decoded.clientTag;
    for (const ParsedSection& section : decoded.sections) {
        auto& all = section.tag == kReportTagApplications ? report.applications : report.strings;
        all.insert(all.end(), section.ids.begin(), section.ids.end());
    }
    // Moved last, because the loop above still reads the sections.
    report.sections = std::move(decoded.sections);
    return report;
}

}  // namespace testing_support
