// Texts a host program shows for reports: GUIDs in registry form and a
// decoded report in readable lines.
//
// Like every C++ helper of the kit, these may throw std::bad_alloc.
#pragma once

#include <cstdint>
#include <string>

#include "appdetail/base_types.h"
#include "appdetail/hostkit/report_decoder.h"

namespace appdetail::hostkit {

// "{D85ADC21-E756-420B-9176-168986C7ED51}": upper-case hex, the first three
// groups read as numbers from the GUID's fields, the last two byte by byte.
std::string FormatGuid(const GUID& guid);

// "applications" for 1001, "strings" for 1002, "unknown" otherwise.
const char* ReportTagName(uint32_t tag) noexcept;

// One line for the header, one per section, each ending in a newline:
//   request {…} client tag 7
//     applications (1001) language 'en-US': 42, 43
//     strings (1002) language 'en-US': 5
std::string DescribeReport(const DecodedReport& report);

}  // namespace appdetail::hostkit
