#include "query/query.h"

#include <algorithm>
#include <limits>
#include <optional>

#include "appdetail/appdetail.h"
#include "appdetail/hostkit/catalogue.h"
#include "appdetail/hostkit/module_loader.h"
#include "appdetail/hostkit/recording_sink.h"
#include "appdetail/hostkit/text.h"
#include "catalogue/catalogue.h"
#include "cli/messages.h"
#include "cli/progress.h"
#include "cli/errors.h"
#include "appdetail/ref_ptr.h"
#include "query/id_accounting.h"
#include "query/statement_trace.h"
#include "query/record_reading.h"
#include "report/missing_names.h"
#include "report/report_messages.h"
#include "cli/result_names.h"
#include "files/output_file.h"
#include "cli/visible_text.h"

namespace appdetail::host {
namespace {

using hostkit::RecordingSink;
using hostkit::SqliteDatabase;

constexpr size_t kLanguageUnits = sizeof(DetailQueryRequest::language) / sizeof(wchar16);

void Require(HRESULT result, const char* call) {
    if (result != S_OK) throw RuntimeFailure(std::string(call) + " answered " + DescribeResult(result));
}

DetailQueryRequest MakeRequest(const std::string& language) {
    DetailQueryRequest request{};
    const hostkit::WideText units = hostkit::ToUtf16(language);
    std::copy(units.begin(), units.end(), request.language);
    return request;
}

// The messages the sink recorded, checked against the call's answer: a
// message goes out exactly when the result is S_DATA_MISSING, and all of
// them under the request GUID the call gave back.
std::optional<MissingData> CollectMissingData(const RecordingSink& sink, const QueryOutcome& outcome) {
    const std::vector<MissingData> joined = JoinMessages(DecodePostedMessages(sink.Messages()));
    if (joined.size() > 1) throw RuntimeFailure("the module posted messages for more than one request");
    if (joined.empty() != (outcome.result != S_DATA_MISSING))
        throw RuntimeFailure("the module answered " + DescribeResult(outcome.result) + " but posted " +
                             std::to_string(sink.MessageCount()) + " messages");
    if (joined.empty()) return std::nullopt;
    if (!SameGuid(joined[0].requestId, outcome.requestId))
        throw RuntimeFailure("the report's request GUID differs from the one the query gave back");
    return joined[0];
}

}  // namespace

void CheckLanguage(const std::string& language) {
    if (hostkit::ToUtf16(language).size() >= kLanguageUnits)
        throw UsageError("language " + Quoted(language, 40) + " is too long: at most " +
                         std::to_string(kLanguageUnits - 1) + " UTF-16 units");
}

namespace {

// The report file, checked before anything runs; none without --save-report.
std::optional<OutputFile> OpenReportFile(const QueryOptions& options) {
    CheckLanguage(options.language);
    if (options.ids.size() > std::numeric_limits<uint32_t>::max()) throw UsageError("too many IDs for one query");
    if (options.saveReport == "-") throw UsageError("--save-report takes a file name, not '-' (standard output)");
    std::optional<OutputFile> report;
    if (!options.saveReport.empty())
        report.emplace(options.saveReport, "report file", options.replaceReport,
                       std::vector<InputName>{{InputRole::Catalogue, options.cataloguePath},
                                              {InputRole::IdList, options.idsFile}});
    return report;
}

// The catalogue with the query's limits in force, its read begun.
RefPtr<SqliteDatabase> OpenQueryCatalogue(const QueryOptions& options) {
    LimitSqliteMemory(options.sqliteMemoryMiB);
    hostkit::ConnectionSettings settings;
    settings.busyTimeoutMilliseconds = options.busyTimeoutMilliseconds;
    settings.timeLimitMilliseconds = options.timeLimitSeconds * 1000;
    settings.valueLengthLimit = options.valueLengthLimit;
    RefPtr<SqliteDatabase> database = OpenCatalogue(options.cataloguePath, options.detailTableNumber, settings);
    if (database->BeginReadTransaction() < 0)
        throw RuntimeFailure("cannot start reading the catalogue: " + database->LastError());
    return database;
}

// Looked up in the query's own read: what the module's probe must find.
bool HasDetailTable(SqliteDatabase* database, int32_t detailTableNumber, std::ostream& diagnostics) {
    const bool exists = HasTable(database, hostkit::DetailProbe(detailTableNumber));
    if (!exists)
        WriteMessage(diagnostics, "warning: the catalogue has no table " + hostkit::DetailTableName(detailTableNumber) +
                                      ", so every ID is reported missing (see: appdetail-host catalogue check)");
    return exists;
}

// The module's service over `database` and `sink`, configured for the query.
RefPtr<IApplicationDetailService> ConfiguredService(const hostkit::LoadedModule& module, const QueryOptions& options,
                                                    SqliteDatabase* database, RecordingSink* sink) {
    RefPtr<IApplicationDetailService> service;
    Require(module.factory()(&IID_IApplicationDetailService, service.put_void()), "CreateServiceObject");
    RefPtr<IServiceContext> context;
    Require(service->QueryInterface(IID_IServiceContext, context.put_void()), "QueryInterface(IServiceContext)");
    // SetDatabase adopts the reference it is given: hand it one of its own.
    Require(context->SetDatabase(RefPtr<SqliteDatabase>::copy(database).detach()), "SetDatabase");
    Require(context->SetNotificationSink(sink), "SetNotificationSink");
    Require(context->SetDetailTableNumber(options.detailTableNumber), "SetDetailTableNumber");
    Require(context->SetClientTag(options.clientTag), "SetClientTag");
    return service;
}

// The progress line of a query: the IDs answered while the module asks, then
// the records read, unless their output goes to the same terminal.
class QueryProgress {
public:
    QueryProgress(const QueryOptions& options, std::ostream& terminal) {
        if (options.progress) line_.emplace(terminal, "IDs answered", options.ids.size(), SteadyProgressClock());
    }
    bool On() const { return line_.has_value(); }
    void Answered(const IdAccounting& accounting) {
        if (line_) line_->Count(accounting.RowQueries());
    }
    void BeforeTrace() {
        if (line_) line_->Erase();
    }
    void Begin(uint32_t records) {
        if (!line_) return;
        if (IsTerminal(1))
            line_.reset();
        else
            line_->Restart("records read", records);
    }
    void Read(uint64_t records) {
        if (line_) line_->Count(records);
    }
    void End() { line_.reset(); }

private:
    std::optional<ProgressLine> line_;
};

// Asks the module, hands `writer` every record as it is read, and accounts
// for every statement the query and the reading make.
void AskAndRead(const QueryOptions& options, IApplicationDetailService* service, SqliteDatabase* database,
                IdAccounting& accounting, std::ostream& diagnostics, QueryWriter& writer, QueryOutcome& outcome) {
    QueryProgress progress(options, diagnostics);
    RefPtr<IRecordCollection> collection;
    // Whatever ends the reading, the hook goes before what it refers to.
    struct HookRemover {
        SqliteDatabase* database;
        ~HookRemover() { database->SetStatementHook({}); }
    } hookRemover{database};
    // Without the line, the hook is the accounting and the trace alone: the
    // line costs nothing when it is off.
    if (progress.On()) {
        database->SetStatementHook([&](const hostkit::StatementEvent& event) {
            accounting.Note(event);
            progress.Answered(accounting);
            if (options.traceSql) {
                progress.BeforeTrace();
                TraceStatement(diagnostics, event);
            }
        });
    } else {
        database->SetStatementHook([&](const hostkit::StatementEvent& event) {
            accounting.Note(event);
            if (options.traceSql) TraceStatement(diagnostics, event);
        });
    }
    outcome.result = service->QueryApplicationDetails(MakeRequest(options.language), options.ids.data(),
                                                      static_cast<uint32_t>(options.ids.size()), collection.put(),
                                                      &outcome.requestId);
    if (FAILED(outcome.result))
        throw RuntimeFailure("QueryApplicationDetails answered " + DescribeResult(outcome.result));
    uint64_t read = 0;
    StreamApplications(
        collection.get(), options.packages,
        [&](uint32_t count) {
            outcome.found = count;
            accounting.QueryAnswered(count);
            progress.Begin(count);
            writer.Begin(outcome.query, count);
        },
        [&](const ApplicationValues& record) {
            writer.Record(record, accounting.RecordRead(record));
            progress.Read(++read);
        });
    progress.End();
    database->SetTimeLimit(0);
}

// What the missing IDs stand for, read in the query's own transaction from
// the rows that referred to them, within a time limit of its own as long as
// the query's; a failure to name them is a warning, the query's answer stands.
void NameMissing(SqliteDatabase* database, const QueryOptions& options, const IdAccounting& accounting,
                 std::ostream& diagnostics, QueryOutcome& outcome) {
    if (!outcome.missingData) return;
    database->SetTimeLimit(options.timeLimitSeconds * 1000);
    try {
        outcome.missingData->names = NameMissingData(database, options.detailTableNumber, *outcome.missingData,
                                                     &accounting.MissingStringReferrers());
    } catch (const RuntimeFailure& e) {
        WriteMessage(diagnostics, std::string("warning: cannot name what the missing IDs stand for: ") + e.what());
    }
    database->SetTimeLimit(0);
}

// The posted messages as one file, back to back, unless the report lists
// more than the catalogue truly lacks: a report that lists IDs whose
// statements failed as missing would be a wrong answer sent onwards.
void SaveReport(std::optional<OutputFile>& report, const RecordingSink& sink, QueryOutcome& outcome) {
    if (!report || outcome.postedReport) return;
    std::string bytes;
    for (const hostkit::PostedMessage& message : sink.Messages())
        bytes.append(reinterpret_cast<const char*>(message.message.data()), message.message.size());
    report->Write(bytes);
    outcome.savedReport = QueryOutcome::SavedReport{sink.Messages().size(), bytes.size()};
}

}  // namespace

QueryOutcome RunQuery(const QueryOptions& options, std::ostream& diagnostics, QueryWriter& writer) {
    std::optional<OutputFile> report = OpenReportFile(options);
    QueryOutcome outcome;
    outcome.query = {options.cataloguePath, options.detailTableNumber, options.language, options.clientTag,
                     options.ids.size(), options.timeLimitSeconds};

    // Declared first, so unloaded last: every module object is gone by then.
    const hostkit::LoadedModule module(options.modulePath);
    if (!module.loaded()) throw RuntimeFailure(VisibleText(module.error()));
    RefPtr<SqliteDatabase> database = OpenQueryCatalogue(options);
    const bool tableExists = HasDetailTable(database.get(), options.detailTableNumber, diagnostics);
    RefPtr<RecordingSink> sink = RefPtr<RecordingSink>::adopt(RecordingSink::Create());
    if (!sink) throw RuntimeFailure("no memory for the notification sink");
    RefPtr<IApplicationDetailService> service = ConfiguredService(module, options, database.get(), sink.get());

    IdAccounting accounting(options.ids, options.detailTableNumber, tableExists);
    AskAndRead(options, service.get(), database.get(), accounting, diagnostics, writer, outcome);
    service.reset();  // gives back the service's references on the database and the sink
    accounting.Finish(CollectMissingData(*sink.get(), outcome), &outcome);
    NameMissing(database.get(), options, accounting, diagnostics, outcome);
    // The records are read whole by now: a failing end of the read is told
    // in the document, which still ends whole.
    if (database->EndReadTransaction() < 0)
        outcome.readError = "cannot end reading the catalogue: " + database->LastError();
    SaveReport(report, *sink.get(), outcome);
    return outcome;
}

}  // namespace appdetail::host
