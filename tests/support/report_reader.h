// Parses a missing-data report message as a test sees it, failing the test
// on any structural fault (lengths, counts, tags, order).
#pragma once

#include <cstdint>
#include <vector>

#include "appdetail/base_types.h"
#include "support/wide_text.h"

namespace testing_support {

struct ParsedSection {
    uint32_t tag = 0;
    WideText language;                // up to the terminator
    std::vector<uint8_t> languageField;  // all 20 bytes
    std::vector<int32_t> ids;
};

struct ParsedReport {
    GUID requestId = {};
    uint32_t clientTag = 0;
    uint32_t payloadLength = 0;
    std::vector<ParsedSection> sections;
    std::vector<int32_t> applications;  // every tag-1001 ID in order
    std::vector<int32_t> strings;       // every tag-1002 ID in order
};

uint32_t ReadLe32(const uint8_t* p);
ParsedReport ParseReport(const std::vector<uint8_t>& message);

}  // namespace testing_support
