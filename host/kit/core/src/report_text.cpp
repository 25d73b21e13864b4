#include "appdetail/hostkit/report_text.h"

#include <cstdio>

#include "appdetail/report_format.h"

namespace appdetail::hostkit {

std::string FormatGuid(const GUID& guid) {
    // Two braces, 32 hex digits and 4 hyphens make 38 characters, and the terminator takes the
    // last place.
    char text[39];
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  static_cast<unsigned>(guid.Data1), guid.Data2, guid.Data3, guid.Data4[0], guid.Data4[1],
                  guid.Data4[2], guid.Data4[3], guid.Data4[4], guid.Data4[5], guid.Data4[6], guid.Data4[7]);
    return text;
}

const char* ReportTagName(uint32_t tag) noexcept {
    switch (tag) {
        case kReportTagApplications: return "applications";
        case kReportTagStrings: return "strings";
        default: return "unknown";
    }
}

std::string DescribeReport(const DecodedReport& report) {
    std::string out =
        "request " + FormatGuid(report.requestId) + " client tag " + std::to_string(report.clientTag) + "\n";
    for (const DecodedSection& section : report.sections) {
        out += "  " + std::string(ReportTagName(section.tag)) + " (" + std::to_string(section.tag) + ") language '" +
               ToUtf8(section.language) + "':";
        const char* separator = " ";
        for (int32_t id : section.ids) {
            out += separator + std::to_string(id);
            separator = ", ";
        }
        out += "\n";
    }
    return out;
}

}  // namespace appdetail::hostkit
