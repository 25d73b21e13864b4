/*
 * Decodes the messages a sink recorded and merges neighbouring ones that belong to one request.
 * Decoding throws at the first malformed message, so joining works on decoded reports alone.
 * Joining walks the list once and either extends the last entry or opens a new one, which keeps
 * requests and IDs in message order.
 */
#include "report/report_messages.h"

#include "appdetail/report_format.h"
#include "cli/errors.h"

namespace appdetail::host {
namespace {

using hostkit::ToUtf8;

std::string Where(size_t index, size_t offset) {
    return "message " + std::to_string(index + 1) + " (offset " + std::to_string(offset) + "): ";
}

// All three must match; the same GUID and tag in another language opens a new entry.
bool SameRequest(const MissingData& joined, const hostkit::DecodedReport& report, const std::string& language) {
    return SameGuid(joined.requestId, report.requestId) && joined.clientTag == report.clientTag &&
           joined.language == language;
}

}  // namespace

std::vector<DecodedMessage> DecodePostedMessages(const std::vector<hostkit::PostedMessage>& posted) {
    std::vector<DecodedMessage> messages;
    messages.reserve(posted.size());
    for (size_t i = 0; i < posted.size(); ++i) {
        DecodedMessage message;
        std::string error;
        if (!hostkit::DecodePostedReport(posted[i], &message.report, &error))
            throw RuntimeFailure("the module posted a malformed report: " + Where(i, 0) + error);
        message.length = posted[i].message.size();
        messages.push_back(std::move(message));
    }
    return messages;
}

std::vector<MissingData> JoinMessages(const std::vector<DecodedMessage>& messages) {
    std::vector<MissingData> joined;
    for (const DecodedMessage& message : messages) {
        const hostkit::DecodedReport& report = message.report;
        // Every section of a well-formed message carries the same language.
        const std::string language = report.sections.empty() ? std::string() : ToUtf8(report.sections[0].language);
        // Only the last entry is compared, so requests arriving as A, B, A give three entries, not
        // two.
        if (joined.empty() || !SameRequest(joined.back(), report, language)) {
            MissingData next;
            next.requestId = report.requestId;
            next.clientTag = report.clientTag;
            next.language = language;
            joined.push_back(std::move(next));
        }
        MissingData& into = joined.back();
        for (const hostkit::DecodedSection& section : report.sections) {
            // Any tag other than the applications one counts as strings.
            std::vector<int32_t>& ids = section.tag == kReportTagApplications ? into.applications : into.strings;
            ids.insert(ids.end(), section.ids.begin(), section.ids.end());
        }
        // Two messages of one request with IDs 1, 2 and then 3 end as one entry with IDs 1, 2, 3
        // and a message count of 2.
        ++into.messages;
        into.bytes += message.length;
    }
    return joined;
}

}  // namespace appdetail::host
