// A missing-data report message as a test sees it: decoded by the toolkit's
// decoder, which checks every length, count, tag and the order, failing the
// test on the first fault it names.
#pragma once

#include <cstdint>
#include <vector>

#include "appdetail/base_types.h"
#include "appdetail/hostkit/report_decoder.h"
#include "support/wide_text.h"

namespace testing_support {

using ParsedSection = appdetail::hostkit::DecodedSection;

struct ParsedReport {
    GUID requestId = {};
    uint32_t clientTag = 0;
    std::vector<ParsedSection> sections;
    std::vector<int32_t> applications;  // every tag-1001 ID in order
    std::vector<int32_t> strings;       // every tag-1002 ID in order
};

uint32_t ReadLe32(const uint8_t* p);
ParsedReport ParseReport(const std::vector<uint8_t>& message);

}  // namespace testing_support
