#include "query/query.h"

#include <algorithm>
#include <deque>
#include <functional>
#include <limits>
#include <optional>

#include "appdetail/appdetail.h"
#include "appdetail/hostkit/catalogue.h"
#include "appdetail/hostkit/language_fallback.h"
#include "appdetail/hostkit/module_loader.h"
#include "appdetail/hostkit/recording_sink.h"
#include "appdetail/hostkit/shared_database.h"
#include "appdetail/hostkit/text.h"
#include "appdetail/ref_ptr.h"
#include "catalogue/catalogue.h"
#include "cli/errors.h"
#include "cli/messages.h"
#include "cli/progress.h"
#include "cli/result_names.h"
#include "cli/visible_text.h"
#include "files/output_file.h"
#include "query/id_accounting.h"
#include "query/language_list.h"
#include "query/record_reading.h"
#include "query/statement_trace.h"
#include "report/missing_names.h"
#include "report/report_messages.h"

namespace appdetail::host {
namespace {

using hostkit::RecordingSink;
using hostkit::ShareDatabase;
using hostkit::SqliteDatabase;

// Taken from the request struct itself, so the check in CheckLanguage follows the array's real
// size.
constexpr size_t kLanguageUnits = sizeof(DetailQueryRequest::language) / sizeof(wchar16);

// Accepts S_OK alone, so a success code such as S_FALSE throws too. The query call is not checked
// this way, because S_DATA_MISSING is an answer to go on with.
void Require(HRESULT result, const char* call) {
    if (result != S_OK) throw RuntimeFailure(std::string(call) + " answered " + DescribeResult(result));
}

// The copy has no bound of its own: the language must have passed CheckLanguage first. The zeroed
// request supplies the terminator, so "en-US" fills five units and a zero follows.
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
    // A report split over three messages under one request comes out as one entry, so a second
    // entry means a second request.
    const std::vector<MissingData> joined = JoinMessages(DecodePostedMessages(sink.Messages()));
    if (joined.size() > 1) throw RuntimeFailure("the module posted messages for more than one request");
    // Both sides are truth values and must agree. Messages beside any result but S_DATA_MISSING
    // give false against true, and S_DATA_MISSING without a message gives true against false;
    // either throws.
    if (joined.empty() != (outcome.result != S_DATA_MISSING))
        throw RuntimeFailure("the module answered " + DescribeResult(outcome.result) + " but posted " +
                             std::to_string(sink.MessageCount()) + " messages");
    if (joined.empty()) return std::nullopt;
    if (!SameGuid(joined[0].requestId, outcome.requestId))
        throw RuntimeFailure("the report's request GUID differs from the one the query gave back");
    return joined[0];
}

// The queries in --lang's later languages (hostkit::LanguageFallbackQuery),
// each with its own sink and its own accounting, so that what each posts
// and what each statement did stay apart from the first language's.
class LaterLanguages {
public:
    using HookOf = std::function<hostkit::StatementHook(IdAccounting*)>;

    LaterLanguages(const std::vector<std::string>& languages, const QueryOptions& options, bool tableExists)
        : options_(options), tableExists_(tableExists) {
        for (const std::string& language : languages) wide_.push_back(hostkit::ToUtf16(language));
    }

    // Runs the chain; the first answer's result and GUID go to `outcome`.
    void Run(IApplicationDetailService* service, IServiceContext* context, SqliteDatabase* database,
             const HookOf& hookOf, QueryOutcome* outcome) {
        hostkit::FallbackCallbacks<std::string> callbacks;
        callbacks.asking = [&](size_t language, const std::vector<int32_t>& ids) {
            if (language == 0) return;
            sinks_.push_back(RefPtr<RecordingSink>::adopt(RecordingSink::Create()));
            if (!sinks_.back()) throw RuntimeFailure("no memory for the notification sink");
            Require(context->SetNotificationSink(sinks_.back().get()), "SetNotificationSink");
            ids_.push_back(ids);
            accountings_.emplace_back(ids_.back(), options_.detailTableNumber, tableExists_);
            database->SetStatementHook(hookOf(&accountings_.back()));
        };
        callbacks.answered = [&](size_t language, const hostkit::LanguageAnswer& answer) {
            if (language == 0) {
                outcome->result = answer.result;
                outcome->requestId = answer.requestId;
            } else if (SUCCEEDED(answer.result)) {
                accountings_.back().QueryAnswered(answer.records);
            }
        };
        callbacks.read = [&](size_t, const ApplicationValues& record) { accountings_.back().RecordRead(record); };
        hostkit::ReadFault fault;
        query.Run(service, wide_, options_.ids, callbacks, &fault);
        ThrowReadFault(fault);
        for (const hostkit::LanguageAnswer& answer : query.Answers())
            if (FAILED(answer.result))
                throw RuntimeFailure("QueryApplicationDetails in " + Quoted(hostkit::ToUtf8(answer.language), 40) +
                                     " answered " + DescribeResult(answer.result));
    }

    // A record of the first answer with the texts later languages gave it;
    // one with an unreadable text keeps it absent (it is not missing).
    void Complete(uint32_t index, RecordAccount& account, ApplicationValues* record) const {
        for (const UnreadableValue& value : account.unreadable)
            if (value.column.empty()) return;
        query.Complete(index, record, &account.textOrigins);
    }

    // Each later query's own outcome, in order, into outcome->fallback.
    void Finish(QueryOutcome* outcome) {
        const std::vector<hostkit::LanguageAnswer>& answers = query.Answers();
        for (size_t k = 1; k < answers.size(); ++k) {
            const hostkit::LanguageAnswer& answer = answers[k];
            QueryOutcome step;
            step.query = {options_.cataloguePath,
                          options_.detailTableNumber,
                          hostkit::ToUtf8(answer.language),
                          options_.clientTag,
                          answer.ids.size(),
                          options_.timeLimitSeconds,
                          {}};
            step.result = answer.result;
            step.requestId = answer.requestId;
            step.found = answer.records;
            step.textsTaken = answer.textsTaken;
            accountings_[k - 1].Finish(CollectMissingData(*sinks_[k - 1].get(), step), &step);
            outcome->fallback.push_back(std::move(step));
        }
    }

    hostkit::LanguageFallbackQuery<std::string> query;

private:
    const QueryOptions& options_;
    bool tableExists_;
    std::vector<hostkit::WideText> wide_;
    std::vector<RefPtr<RecordingSink>> sinks_;
    std::deque<std::vector<int32_t>> ids_;  // what each accounting reads: kept in place
    std::deque<IdAccounting> accountings_;
};

}  // namespace

void CheckLanguage(const std::string& language) {
    // Counted in UTF-16 units after conversion, so a character outside the basic plane costs two.
    // With 32 units of room, 31 pass and 32 throw, which keeps one for the terminator.
    if (hostkit::ToUtf16(language).size() >= kLanguageUnits)
        throw UsageError("language " + Quoted(language, 40) + " is too long: at most " +
                         std::to_string(kLanguageUnits - 1) + " UTF-16 units");
}

namespace {

// The report file, checked before anything runs; none without --save-report.
std::optional<OutputFile> OpenReportFile(const QueryOptions& options) {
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
    settings.valueMemoryLimit = uint64_t{options.sqliteMemoryMiB} * 1024 * 1024;
    RefPtr<SqliteDatabase> database = OpenCatalogue(options.cataloguePath, options.detailTableNumber, settings);
    if (database->BeginReadTransaction() < 0)
        throw RuntimeFailure("cannot start reading the catalogue: " + database->LastError());
    return database;
}

// Looked up in the query's own read: whether the module's probe will find
// the detail table, with a warning when it will not. A file without a
// single table (a zero-byte one too) is no catalogue lacking everything:
// its "missing" IDs would be a wrong answer, so it ends the run.
bool HasDetailTable(SqliteDatabase* database, const QueryOptions& options, bool savesReport,
                    std::ostream& diagnostics) {
    if (!options.cataloguePath.empty())
        RefuseTablelessCatalogue(database, options.cataloguePath,
                                 "nothing was queried" + std::string(savesReport ? " and no report saved" : ""));
    const std::string detailTable = hostkit::DetailTableName(options.detailTableNumber);
    const bool exists = HasTable(database, hostkit::DetailProbe(options.detailTableNumber));
    if (exists) return true;
    if (const std::string otherCase = TableInOtherCase(database, detailTable); !otherCase.empty())
        WriteMessage(diagnostics, "warning: the catalogue has no table " + detailTable + ", only " +
                                      VisibleText(otherCase) +
                                      ", which the module does not find (it compares table names exactly), so every "
                                      "ID is reported missing (rename the table to " +
                                      detailTable + ")");
    else
        WriteMessage(diagnostics, "warning: the catalogue has no table " + detailTable +
                                      ", so every ID is reported missing (see: appdetail-host catalogue check)");
    return false;
}

// The module's service over `database` and `sink`, configured for the query.
RefPtr<IApplicationDetailService> ConfiguredService(const hostkit::LoadedModule& module, const QueryOptions& options,
                                                    SqliteDatabase* database, RecordingSink* sink) {
    RefPtr<IApplicationDetailService> service;
    Require(module.factory()(&IID_IApplicationDetailService, service.put_void()), "CreateServiceObject");
    RefPtr<IServiceContext> context;
    Require(service->QueryInterface(IID_IServiceContext, context.put_void()), "QueryInterface(IServiceContext)");
    Require(ShareDatabase(context.get(), database), "SetDatabase");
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

// Asks the module (in each of `languages` in turn when there are several:
// `later` then holds the later ones), hands `writer` every record as it is
// read, and accounts for every statement the query and the reading make.
void AskAndRead(const QueryOptions& options, const std::vector<std::string>& languages, bool tableExists,
                IApplicationDetailService* service, SqliteDatabase* database, IdAccounting& accounting,
                std::optional<LaterLanguages>& later, std::ostream& diagnostics, QueryWriter& writer,
                QueryOutcome& outcome) {
    QueryProgress progress(options, diagnostics);
    RefPtr<IRecordCollection> collection;
    // Whatever ends the reading, the hook goes before what it refers to.
    struct HookRemover {
        SqliteDatabase* database;
        ~HookRemover() { database->SetStatementHook({}); }
    } hookRemover{database};
    // The hook of one accounting: the accounting and the trace alone.
    const auto hookOf = [&diagnostics, &options](IdAccounting* account) -> hostkit::StatementHook {
        return [&diagnostics, &options, account](const hostkit::StatementEvent& event) {
            account->Note(event);
            if (options.traceSql) TraceStatement(diagnostics, event);
        };
    };
    // The first language's, with the progress line when it is on: without
    // it, the line costs nothing.
    const auto firstHook = [&]() -> hostkit::StatementHook {
        if (!progress.On()) return hookOf(&accounting);
        return [&](const hostkit::StatementEvent& event) {
            accounting.Note(event);
            progress.Answered(accounting);
            if (options.traceSql) {
                progress.BeforeTrace();
                TraceStatement(diagnostics, event);
            }
        };
    };
    database->SetStatementHook(firstHook());
    if (languages.size() == 1) {
        outcome.result = service->QueryApplicationDetails(MakeRequest(options.language), options.ids.data(),
                                                          static_cast<uint32_t>(options.ids.size()), collection.put(),
                                                          &outcome.requestId);
    } else {
        RefPtr<IServiceContext> context;
        Require(service->QueryInterface(IID_IServiceContext, context.put_void()), "QueryInterface(IServiceContext)");
        later.emplace(languages, options, tableExists);
        later->Run(service, context.get(), database, hookOf, &outcome);
        database->SetStatementHook(firstHook());
        collection = RefPtr<IRecordCollection>::copy(later->query.FirstCollection());
    }
    if (FAILED(outcome.result))
        throw RuntimeFailure("QueryApplicationDetails answered " + DescribeResult(outcome.result));
    uint64_t read = 0;
    uint32_t index = 0;
    StreamApplications(
        collection.get(), options.packages,
        [&](uint32_t count) {
            outcome.found = count;
            accounting.QueryAnswered(count);
            progress.Begin(count);
            writer.Begin(outcome.query, count);
        },
        [&](const ApplicationValues& record) {
            RecordAccount account = accounting.RecordRead(record);
            progress.Read(++read);
            if (!later) return writer.Record(record, account);
            ApplicationValues completed = record;
            later->Complete(index++, account, &completed);
            writer.Record(completed, account);
        });
    progress.End();
    database->SetStatementHook({});
    // A language whose query reported something missing may be one the
    // catalogue holds in another case or as its base language: looked up
    // in the same read, within the time limit, so that a query that lacked
    // nothing costs no statement more.
    for (size_t k = 0; k < languages.size(); ++k) {
        const HRESULT result = k == 0                                       ? outcome.result
                               : later && k < later->query.Answers().size() ? later->query.Answers()[k].result
                                                                            : S_OK;
        if (result != S_DATA_MISSING) continue;
        if (const std::string hint = LanguageHint(database, languages[k], languages); !hint.empty())
            WriteMessage(diagnostics, hint);
    }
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

// The posted messages as one file, back to back, when the run is whole. A
// report that lists IDs whose statements failed as missing would be a wrong
// answer sent onwards, and the report of any run that fails (exit 1) would
// say nothing of what went wrong: neither is saved.
void SaveReport(std::optional<OutputFile>& report, const RecordingSink& sink, QueryOutcome& outcome,
                std::ostream& diagnostics) {
    if (!report) return;
    if (!outcome.Whole()) {
        // A report the module posted wrongly already says it is not saved.
        if (!outcome.postedReport)
            WriteMessage(diagnostics, "the report file " + Quoted(report->path()) +
                                          " is not saved, since the run failed; nothing was written");
        return;
    }
    std::string bytes;
    for (const hostkit::PostedMessage& message : sink.Messages())
        bytes.append(reinterpret_cast<const char*>(message.message.data()), message.message.size());
    report->Write(bytes);
    outcome.savedReport = QueryOutcome::SavedReport{sink.Messages().size(), bytes.size()};
}

}  // namespace

QueryOutcome RunQuery(const QueryOptions& options, std::ostream& diagnostics, QueryWriter& writer) {
    const std::vector<std::string> languages = LanguageList(options.language);
    std::optional<OutputFile> report = OpenReportFile(options);
    QueryOutcome outcome;
    outcome.query = {options.cataloguePath,
                     options.detailTableNumber,
                     languages[0],
                     options.clientTag,
                     options.ids.size(),
                     options.timeLimitSeconds,
                     std::vector<std::string>(languages.begin() + 1, languages.end())};

    // Declared first, so unloaded last: every module object is gone by then.
    const hostkit::LoadedModule module(options.modulePath);
    if (!module.loaded()) throw RuntimeFailure(VisibleText(module.error()));
    RefPtr<SqliteDatabase> database = OpenQueryCatalogue(options);
    const bool tableExists = HasDetailTable(database.get(), options, report.has_value(), diagnostics);
    RefPtr<RecordingSink> sink = RefPtr<RecordingSink>::adopt(RecordingSink::Create());
    if (!sink) throw RuntimeFailure("no memory for the notification sink");
    RefPtr<IApplicationDetailService> service = ConfiguredService(module, options, database.get(), sink.get());

    IdAccounting accounting(options.ids, options.detailTableNumber, tableExists);
    std::optional<LaterLanguages> later;
    AskAndRead(options, languages, tableExists, service.get(), database.get(), accounting, later, diagnostics, writer,
               outcome);
    service.reset();  // gives back the service's references on the database and the sink
    accounting.Finish(CollectMissingData(*sink.get(), outcome), &outcome);
    if (later) later->Finish(&outcome);
    NameMissing(database.get(), options, accounting, diagnostics, outcome);
    // The records are read whole by now: a failing end of the read is told
    // in the document, which still ends whole.
    if (database->EndReadTransaction() < 0)
        outcome.readError = "cannot end reading the catalogue: " + database->LastError();
    SaveReport(report, *sink.get(), outcome, diagnostics);
    return outcome;
}

}  // namespace appdetail::host
