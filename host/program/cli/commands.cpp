/*
 * Runs the program's sub-commands: each hands the work to the query, catalogue or report code and
 * turns the outcome into an exit code. Failures found by a run that finishes are returned as
 * kExitFailure; those that stop a run leave as exceptions, which nothing here catches. The check
 * and decode commands call LimitSqliteMemory before they open a catalogue and pass the time limit
 * in with the connection settings. A command that writes to `err` after its output flushes `out`
 * first.
 */
#include "cli/commands.h"

#include "appdetail/hostkit/catalogue.h"
#include "catalogue/catalogue.h"
#include "cli/errors.h"
#include "cli/messages.h"
#include "cli/visible_text.h"
#include "query/json_output.h"
#include "query/outcome_line.h"
#include "query/sqlite_memory.h"
#include "query/text_output.h"
#include "report/missing_names.h"
#include "report/report_file.h"
#include "report/report_messages.h"

namespace appdetail::host {
namespace {

// One stderr line for a query not answered whole; answers the exit code.
int QueryExitCode(const QueryOutcome& outcome, std::ostream& err) {
    // An empty text is the sign of success, so line and exit code agree: 1 is returned exactly
    // when a line was written.
    const std::string failure = QueryFailureLine(outcome);
    if (failure.empty()) return kExitSuccess;
    WriteMessage(err, failure);
    return kExitFailure;
}

}  // namespace

int QueryCommand(const QueryOptions& options, bool json, std::ostream& out, std::ostream& err) {
    // Each record goes out as it is read: the program holds one at a time.
    const std::unique_ptr<QueryWriter> writer = json ? JsonQueryWriter(out) : TextQueryWriter(out);
    const QueryOutcome outcome = RunQuery(options, err, *writer);
    // End needs the finished outcome, so it follows RunQuery. The flush after it puts the whole
    // output ahead of the stderr lines when both streams share a terminal.
    writer->End(outcome);
    out.flush();
    // This line appears even when the query then ends with exit code 1: a saved report is
    // announced whatever the outcome.
    if (outcome.savedReport)
        WriteWrote(err, "the missing-data report", options.saveReport,
                   " (" + std::to_string(outcome.savedReport->messages) +
                       (outcome.savedReport->messages == 1 ? " message, " : " messages, ") +
                       std::to_string(outcome.savedReport->bytes) + " bytes)");
    return QueryExitCode(outcome, err);
}

int CatalogueCreateCommand(const std::string& path, int32_t detailTableNumber, bool replace, bool empty,
                           std::ostream& err) {
    // The last argument is the inverse of `empty`: true asks for the sample. If the call throws,
    // the line saying that a file was written is never reached.
    CreateCatalogueFile(path, detailTableNumber, replace, !empty);
    WriteWrote(err, empty ? "an empty catalogue" : "the sample catalogue", path,
               " (detail table " + hostkit::DetailTableName(detailTableNumber) + ")");
    return kExitSuccess;
}

int CatalogueCheckCommand(const std::string& path, int32_t detailTableNumber, uint32_t timeLimitSeconds,
                          std::ostream& out, std::ostream& err, const RowsDone& progress) {
    LimitSqliteMemory(kDefaultSqliteMemoryMiB);
    // A table may be a view over endless generated rows: the limit holds
    // from the first read.
    hostkit::ConnectionSettings settings;
    // Seconds become milliseconds: 30 gives 30000, and 0 stays 0, which means no limit.
    settings.timeLimitMilliseconds = timeLimitSeconds * 1000;
    RefPtr<hostkit::SqliteDatabase> database = OpenCatalogue(path, detailTableNumber, settings);
    const std::vector<TableCheck> checks = CheckCatalogue(database.get(), detailTableNumber, progress);
    WriteCatalogueCheck(out, VisibleText(path), checks);
    const std::string missing = MissingParts(checks);
    const std::string unreadable = UnreadableParts(checks);
    // Missing parts and unreadable values are separate findings: either alone makes the exit code
    // 1, and when both are present each gets its own stderr line.
    if (missing.empty() && unreadable.empty()) {
        out << "Every table and column the module reads is there, and every value can be read.\n";
        return kExitSuccess;
    }
    out.flush();
    if (!missing.empty())
        WriteMessage(err, "the catalogue " + Quoted(path) + " lacks what the module reads: " + missing);
    if (!unreadable.empty())
        WriteMessage(err, "the catalogue " + Quoted(path) +
                              " holds values the module cannot read (they show as absent): " + unreadable);
    return kExitFailure;
}

int ReportDecodeCommand(const std::string& path, bool json, const NamingCatalogue& catalogue, std::ostream& out) {
    const std::vector<DecodedMessage> messages = ReadReportMessages(path);
    // The joined list is what gets named and printed; `messages` is kept beside it for the message
    // and byte counts.
    std::vector<MissingData> requests = JoinMessages(messages);
    if (!catalogue.path.empty()) {
        LimitSqliteMemory(kDefaultSqliteMemoryMiB);
        // A table may be a view over endless rows: the limit holds from the first read.
        hostkit::ConnectionSettings settings;
        settings.timeLimitMilliseconds = catalogue.timeLimitSeconds * 1000;
        RefPtr<hostkit::SqliteDatabase> database = OpenCatalogue(catalogue.path, catalogue.detailTableNumber, settings);
        // One read transaction spans the naming of all requests, so every name comes from the same
        // state of the database. A negative result means that it could not start.
        if (database->BeginReadTransaction() < 0)
            throw RuntimeFailure("cannot start reading the catalogue: " + database->LastError());
        // Has to run before the loop: its text "nothing was named" is true only while no request
        // has been given names.
        RefuseTablelessCatalogue(database.get(), catalogue.path, "nothing was named");
        for (MissingData& request : requests)
            request.names = NameMissingData(database.get(), catalogue.detailTableNumber, request, nullptr);
        database->EndReadTransaction();
    }
    size_t bytes = 0;
    for (const DecodedMessage& message : messages) bytes += message.length;
    if (json) {
        Json reports = Json::array();
        for (const MissingData& request : requests) reports.push_back(MissingDataJson(request));
        // Reports decoded without a catalogue carry a schema version of their own, so a reader of
        // the JSON can tell the two forms apart.
        const int version = catalogue.path.empty() ? kReportDecodeWithoutNamesSchemaVersion : kJsonSchemaVersion;
        out << JsonText(Json{{"schemaVersion", version},
                             {"file", path},
                             {"messages", messages.size()},
                             {"bytes", bytes},
                             {"reports", std::move(reports)}});
        return kExitSuccess;
    }
    // Only a count of 1 takes the singular. A file without messages gives "0 messages, 0 bytes
    // (nothing was missing)" and still exits with 0.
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
