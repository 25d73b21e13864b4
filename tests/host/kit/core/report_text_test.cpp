// GUIDs in registry form and the readable form of a decoded report.
#include "appdetail/hostkit/report_text.h"

#include <gtest/gtest.h>

#include "appdetail/interface_ids.h"

namespace {

using appdetail::hostkit::DecodedReport;
using appdetail::hostkit::DescribeReport;
using appdetail::hostkit::FormatGuid;
using appdetail::hostkit::ReportTagName;

// The fourth group is the first two bytes of the GUID's trailing array and the last group the
// other six, which is why C0 00 and then 46 at the end of IID_IUnknown print as C000-000000000046.
// Digits are upper case and leading zeros stay.
TEST(ReportText, GuidsInRegistryForm) {
    EXPECT_EQ(FormatGuid(IID_IServiceContext), "{D85ADC21-E756-420B-9176-168986C7ED51}");
    EXPECT_EQ(FormatGuid(IID_IUnknown), "{00000000-0000-0000-C000-000000000046}");
    EXPECT_EQ(FormatGuid(GUID{}), "{00000000-0000-0000-0000-000000000000}");
    EXPECT_EQ(FormatGuid(GUID{0xFFFFFFFFu, 0xFFFF, 0xFFFF, {255, 255, 255, 255, 255, 255, 255, 255}}),
              "{FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF}");
}

// A tag outside the known ones still gets a printable name, never null.
TEST(ReportText, TagNames) {
    EXPECT_STREQ(ReportTagName(1001), "applications");
    EXPECT_STREQ(ReportTagName(1002), "strings");
    EXPECT_STREQ(ReportTagName(7), "unknown");
}

TEST(ReportText, DescribesEveryFieldOfAReport) {
    DecodedReport report;
    report.requestId = IID_IServiceContext;
    report.clientTag = 7;
    // Two IDs and then one show that the comma stands only between IDs, and -3 that they print as
    // signed numbers.
    report.sections = {{1001, AD_TEXT("en-US"), {42, -3}}, {1002, AD_TEXT("en-US"), {5}}};
    EXPECT_EQ(DescribeReport(report),
              "request {D85ADC21-E756-420B-9176-168986C7ED51} client tag 7\n"
              "  applications (1001) language 'en-US': 42, -3\n"
              "  strings (1002) language 'en-US': 5\n");
}

}  // namespace
