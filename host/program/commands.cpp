/*
 * Runs the query, catalogue and report commands and turns their results into exit codes. Results
 * go to `out`, as JSON or text where the command offers both, and trouble goes to `err` in
 * one-line messages. Output is finished and flushed before such a message is printed, so the two
 * stay in order on a shared terminal. File names and failure reasons pass through VisibleText
 * before they enter a line of plain text.
 */
#include "commands.h"

#include "appdetail/hostkit/catalogue.h"
#include "catalogue.h"
#include "errors.h"
#include "json_output.h"
#include "report_file.h"
#include "report_messages.h"
#include "text_output.h"
#include "visible_text.h"

namespace appdetail::host {
namespace {

// One stderr line for a query that left IDs unanswered or had statements
// fail; answers the exit code.
int QueryExitCode(const QueryOutcome& outcome, std::ostream& err) {
    // When both lists hold something, only the unanswered IDs are told; the exit code is the same
    // either way.
    if (outcome.unanswered.empty() && outcome.failedStatements.empty()) return kExitSuccess;
    err << "appdetail-host: ";
    if (!outcome.unanswered.empty()) {
        // With 3 of 10 IDs left when a limit of 30 s ran out, the line ends "3 of 10 IDs
        // unanswered, the time limit of 30 s ran out".
        err << outcome.unanswered.size() << " of " << outcome.query.requested << " IDs unanswered, ";
        if (outcome.timedOut)
            err << "the time limit of " << outcome.query.timeLimitSeconds << " s ran out";
        else
            err << "the first because: " << VisibleText(outcome.unanswered.front().reason, 200);
    } else {
        // The early return above leaves at least one failed statement here, so front() has an
        // element to answer.
        err << outcome.failedStatements.size() << " statements failed, the first because: "
            << VisibleText(outcome.failedStatements.front().error, 200);
    }
    err << "\n";
    return kExitFailure;
}

}  // namespace

int QueryCommand(const QueryOptions& options, bool json, std::ostream& out, std::ostream& err) {
    // Each record goes out as it is read: the program holds one at a time.
    const std::unique_ptr<QueryWriter> writer = json ? JsonQueryWriter(out) : TextQueryWriter(out);
    const QueryOutcome outcome = RunQuery(options, err, *writer);
    // End has to follow the last record and precede the flush, so that the output is complete even
    // when the query is then reported as failed.
    writer->End(outcome);
    out.flush();
    return QueryExitCode(outcome, err);
}

int CatalogueCreateCommand(const std::string& path, int32_t detailTableNumber, bool empty, std::ostream& out) {
    CreateCatalogueFile(path, detailTableNumber, !empty);
    out << (empty ? "Wrote an empty catalogue to " : "Wrote the sample catalogue to ") << VisibleText(path) << " (detail table "
        << hostkit::DetailTableName(detailTableNumber) << ")\n";
    return kExitSuccess;
}

int CatalogueCheckCommand(const std::string& path, int32_t detailTableNumber, uint32_t timeLimitSeconds,
                          std::ostream& out, std::ostream& err) {
    RefPtr<hostkit::SqliteDatabase> database = OpenCatalogue(path, detailTableNumber);
    // A table may be a view over endless generated rows.
    database->SetTimeLimit(timeLimitSeconds * 1000);
    // The time limit must be in force before this reads any table; a limit of 30 s was passed as
    // 30000.
    const std::vector<TableCheck> checks = CheckCatalogue(database.get(), detailTableNumber);
    WriteCatalogueCheck(out, VisibleText(path), checks);
    const std::string missing = MissingParts(checks);
    const std::string unreadable = UnreadableParts(checks);
    if (missing.empty() && unreadable.empty()) {
        out << "Every table and column the module reads is there, and every value can be read.\n";
        return kExitSuccess;
    }
    // Missing and unreadable parts are told apart, so one run can print both lines, after the
    // whole check on `out`.
    out.flush();
    if (!missing.empty())
        err << "appdetail-host: the catalogue '" << VisibleText(path) << "' lacks what the module reads: " << missing
            << "\n";
    if (!unreadable.empty())
        err << "appdetail-host: the catalogue '" << VisibleText(path)
            << "' holds values the module cannot read (they show as absent): " << unreadable << "\n";
    return kExitFailure;
}

int ReportDecodeCommand(const std::string& path, bool json, std::ostream& out) {
    const std::vector<DecodedMessage> messages = ReadReportMessages(path);
    const std::vector<MissingData> requests = JoinMessages(messages);
    size_t bytes = 0;
    // Bytes and messages are counted before joining: messages of 1000 and 200 bytes that join into
    // one report give 2 messages, 1200 bytes and 1 report.
    for (const DecodedMessage& message : messages) bytes += message.length;
    if (json) {
        // Started as an array so that a file without messages gives an empty list, not null.
        Json reports = Json::array();
        for (const MissingData& request : requests) reports.push_back(MissingDataJson(request));
        out << JsonText(Json{{"schemaVersion", kJsonSchemaVersion}, {"file", path}, {"messages", messages.size()},
                             {"bytes", bytes}, {"reports", std::move(reports)}});
        return kExitSuccess;
    }
    out << "Report file " << VisibleText(path) << ": " << messages.size()
        << (messages.size() == 1 ? " message, " : " messages, ") << bytes << " bytes";
    if (messages.empty()) out << " (nothing was missing)";
    out << "\n";
    for (const MissingData& request : requests) {
        out << "\n";
        WriteMissingDataText(out, request);
    }
    return kExitSuccess;
}

}  // namespace appdetail::host
