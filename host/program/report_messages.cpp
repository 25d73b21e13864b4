/*
 * Converts missing-data messages between posted form, saved file bytes and joined per-request
 * results. Writing puts the raw messages one after another; reading loads the whole file, cuts it
 * apart by the length found at each message's start, and decodes piece by piece. Posted messages
 * can also be decoded directly, without a file. Both ways yield the same kind of DecodedMessage
 * list, which JoinMessages folds into one entry per run of equal requests.
 */
#include "report_messages.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "appdetail/report_format.h"
#include "errors.h"

namespace appdetail::host {
namespace {

using hostkit::ToUtf8;

std::string Where(size_t index, size_t offset) {
    // The index is 0-based but printed from 1, so the first message of a file reads as message 1
    // (offset 0).
    return "message " + std::to_string(index + 1) + " (offset " + std::to_string(offset) + "): ";
}

bool SameRequest(const MissingData& joined, const hostkit::DecodedReport& report, const std::string& language) {
    // A change of language alone is enough to end a run.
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

bool DecodeReportBytes(const uint8_t* bytes, size_t length, std::vector<DecodedMessage>* messages,
                       std::string* error) {
    // Collected apart from *messages, which is assigned only after the last message decodes; on
    // failure the caller's list is unchanged.
    std::vector<DecodedMessage> decoded;
    for (size_t offset = 0; offset < length;) {
        // A header whose payload length overshoots the file is handed to the
        // decoder as it stands, which names the mismatch.
        const size_t size = hostkit::ReportMessageLength(bytes + offset, length - offset);
        DecodedMessage message;
        std::string why;
        if (!hostkit::DecodeReport(bytes + offset, size, &message.report, &why)) {
            // decoded.size() is the index of the message that failed, as only decoded ones were
            // added. error may be null.
            if (error != nullptr) *error = Where(decoded.size(), offset) + why;
            return false;
        }
        message.offset = offset;
        message.length = size;
        decoded.push_back(std::move(message));
        offset += size;
    }
    *messages = std::move(decoded);
    return true;
}

void WriteReportFile(const std::string& path, const std::vector<hostkit::PostedMessage>& posted) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) throw RuntimeFailure("cannot write the report file '" + path + "': " + std::strerror(errno));
    for (const hostkit::PostedMessage& message : posted)
        out.write(reinterpret_cast<const char*>(message.message.data()),
                  static_cast<std::streamsize>(message.message.size()));
    // Buffered bytes may fail only when flushed, so the stream is closed before its state is
    // tested; an earlier failed write shows there too.
    out.close();
    if (!out) throw RuntimeFailure("cannot write the report file '" + path + "'");
}

std::vector<DecodedMessage> ReadReportFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw RuntimeFailure("cannot open the report file '" + path + "': " + std::strerror(errno));
    // The extra parentheses keep this from being parsed as a function declaration. The iterators
    // take raw bytes, whitespace included.
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw RuntimeFailure("cannot read the report file '" + path + "'");
    std::vector<DecodedMessage> messages;
    std::string error;
    if (!DecodeReportBytes(bytes.data(), bytes.size(), &messages, &error))
        throw RuntimeFailure("the report file '" + path + "' is malformed: " + error);
    return messages;
}

std::vector<MissingData> JoinMessages(const std::vector<DecodedMessage>& messages) {
    std::vector<MissingData> joined;
    for (const DecodedMessage& message : messages) {
        const hostkit::DecodedReport& report = message.report;
        // Every section of a well-formed message carries the same language.
        const std::string language = report.sections.empty() ? std::string() : ToUtf8(report.sections[0].language);
        // Compared with the last entry only: a request that returns after another one starts a
        // second entry.
        if (joined.empty() || !SameRequest(joined.back(), report, language)) {
            MissingData next;
            next.requestId = report.requestId;
            next.clientTag = report.clientTag;
            next.language = language;
            joined.push_back(std::move(next));
        }
        MissingData& into = joined.back();
        for (const hostkit::DecodedSection& section : report.sections) {
            // The two kinds of ID stay in separate lists, each in the order of the sections.
            std::vector<int32_t>& ids = section.tag == kReportTagApplications ? into.applications : into.strings;
            ids.insert(ids.end(), section.ids.begin(), section.ids.end());
        }
        ++into.messages;
        // Counts whole messages, headers included: lengths 64 and 40 add up to 104.
        into.bytes += message.length;
    }
    return joined;
}

}  // namespace appdetail::host
