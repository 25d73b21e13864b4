// Fuzz target: the host kit's report decoder on any bytes. A refusal names
// its fault and leaves the report as it was. An accepted message must be
// exactly what its decoded value encodes to, and, when it fits one
// envelope, exactly what the module's own SendMissingDataReport posts for
// the same GUID, client tag, language and ID lists: decoder and encoder
// agree byte for byte. Reads outside the bytes are AddressSanitizer's (the
// input is a heap block of exactly its size).
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "appdetail/hostkit/recording_sink.h"
#include "appdetail/hostkit/report_decoder.h"
#include "appdetail/report_format.h"
#include "fuzz_input.h"
#include "services/missing_data_report.h"

namespace {

using appdetail::hostkit::DecodedReport;
using appdetail::hostkit::DecodedSection;
using appdetail_fuzz::Violation;
using Bytes = std::vector<uint8_t>;

void Check(bool holds, const char* what) {
    if (!holds) Violation(what);
}

void Put32(Bytes& out, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

// The message format written straight from its description.
Bytes Encode(const DecodedReport& report) {
    Bytes out(sizeof(GUID));
    std::memcpy(out.data(), &report.requestId, sizeof(GUID));
    Put32(out, report.clientTag);
    size_t payload = 0;
    for (const DecodedSection& section : report.sections)
        payload += sizeof(ReportSectionHeader) + 4 * section.ids.size();
    Put32(out, static_cast<uint32_t>(payload));
    for (const DecodedSection& section : report.sections) {
        Put32(out, section.tag);
        for (size_t i = 0; i < kReportLanguageUnits; ++i) {
            const uint16_t unit = i < section.language.size() ? static_cast<uint16_t>(section.language[i]) : 0;
            out.push_back(static_cast<uint8_t>(unit));
            out.push_back(static_cast<uint8_t>(unit >> 8));
        }
        Put32(out, static_cast<uint32_t>(section.ids.size()));
        for (int32_t id : section.ids) Put32(out, static_cast<uint32_t>(id));
    }
    return out;
}

// What the module posts for the decoded report's lists.
Bytes Posted(const DecodedReport& report) {
    appdetail::Vector<int32_t> applications;
    appdetail::Vector<int32_t> strings;
    if (const DecodedSection* section = report.Find(kReportTagApplications))
        applications.assign(section->ids.begin(), section->ids.end());
    if (const DecodedSection* section = report.Find(kReportTagStrings))
        strings.assign(section->ids.begin(), section->ids.end());
    appdetail::hostkit::WideText language = report.sections.front().language;
    appdetail::hostkit::RecordingSink* sink = appdetail::hostkit::RecordingSink::Create();
    Check(sink != nullptr, "no sink");
    Check(appdetail::SendMissingDataReport(strings, applications, sink, &report.requestId, report.clientTag,
                                           language.c_str()) == 1,
          "the module posted nothing for a report with IDs");
    const std::vector<appdetail::hostkit::PostedMessage> posts = sink->Messages();
    sink->Release();
    Check(posts.size() == 1, "a report that fits one envelope went out as several");
    DecodedReport again;
    Check(appdetail::hostkit::DecodePostedReport(posts[0], &again, nullptr), "the module's own report does not decode");
    return posts[0].message;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const Bytes message(data, data + size);
    DecodedReport report;
    report.clientTag = 0x5EED;
    std::string error;
    if (!appdetail::hostkit::DecodeReport(message.data(), message.size(), &report, &error)) {
        Check(!error.empty(), "a refusal that names no fault");
        Check(report.clientTag == 0x5EED && report.sections.empty(), "a refused message changed the report");
        return 0;
    }
    Check(!report.sections.empty() && report.sections.size() <= 2, "an accepted report with no or too many sections");
    Check(Encode(report) == message, "an accepted message is not what its value encodes to");
    if (size <= kMaxReportMessageBytes)
        Check(Posted(report) == message, "the module posts other bytes for the same report");
    return 0;
}
