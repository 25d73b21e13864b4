#include "query/query.h"

#include <algorithm>
#include <deque>
#include <functional>
#include <limits>
#include <optional>

#include "appdetail/appdetail.h"
#include "appdetail/hostkit/catalogue.h"
#include "appdetail/hostkit/module_loader.h"
#include "appdetail/hostkit/recording_sink.h"
#include "appdetail/hostkit/shared_database.h"
#include "appdetail/hostkit/text.h"
#include "catalogue/catalogue.h"
#include "cli/messages.h"
#include "cli/errors.h"
#include "appdetail/ref_ptr.h"
#include "appdetail/hostkit/language_fallback.h"
#include "query/id_accounting.h"
#include "query/language_list.h"
#include "query/statement_trace.h"
#include "query/record_reading.h"
#include "report/report_messages.h"
#include "cli/result_names.h"
#include "files/output_file.h"
#include "cli/visible_text.h"

namespace appdetail::host {
namespace {

using hostkit::RecordingSink;
using hostkit::ShareDatabase;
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
            step.query = {options_.cataloguePath, options_.detailTableNumber, hostkit::ToUtf8(answer.language),
                          options_.clientTag,     answer.ids.size(),          options_.timeLimitSeconds, {}};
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
    if (hostkit::ToUtf16(language).size() >= kLanguageUnits)
        throw UsageError("language " + Quoted(language, 40) + " is too long: at most " +
                         std::to_string(kLanguageUnits - 1) + " UTF-16 units");
}

QueryOutcome RunQuery(const QueryOptions& options, std::ostream& diagnostics, QueryWriter& writer) {
    const std::vector<std::string> languages = LanguageList(options.language);
    if (options.ids.size() > std::numeric_limits<uint32_t>::max()) throw UsageError("too many IDs for one query");
    if (options.saveReport == "-") throw UsageError("--save-report takes a file name, not '-' (standard output)");
    std::optional<OutputFile> report;
    if (!options.saveReport.empty())
        report.emplace(options.saveReport, "report file", options.replaceReport,
                       std::vector<InputName>{{InputRole::Catalogue, options.cataloguePath},
                                              {InputRole::IdList, options.idsFile}});

    QueryOutcome outcome;
    outcome.query = {options.cataloguePath, options.detailTableNumber, languages[0], options.clientTag,
                     options.ids.size(), options.timeLimitSeconds,
                     std::vector<std::string>(languages.begin() + 1, languages.end())};

    // Declared first, so unloaded last: every module object is gone by then.
    const hostkit::LoadedModule module(options.modulePath);
    if (!module.loaded()) throw RuntimeFailure(VisibleText(module.error()));
    LimitSqliteMemory(options.sqliteMemoryMiB);
    hostkit::ConnectionSettings settings;
    settings.busyTimeoutMilliseconds = options.busyTimeoutMilliseconds;
    settings.timeLimitMilliseconds = options.timeLimitSeconds * 1000;
    settings.valueLengthLimit = options.valueLengthLimit;
    settings.valueMemoryLimit = uint64_t{options.sqliteMemoryMiB} * 1024 * 1024;
    RefPtr<SqliteDatabase> database = OpenCatalogue(options.cataloguePath, options.detailTableNumber, settings);
    if (database->BeginReadTransaction() < 0)
        throw RuntimeFailure("cannot start reading the catalogue: " + database->LastError());
    // Looked up in the query's own read: what the module's probe must find.
    const std::string detailTable = hostkit::DetailTableName(options.detailTableNumber);
    // A file without a single table (a zero-byte one too) is no catalogue
    // lacking everything: its "missing" IDs would be a wrong answer.
    if (!options.cataloguePath.empty() && HoldsNoTable(database.get()))
        throw RuntimeFailure("the catalogue " + Quoted(options.cataloguePath) +
                             " holds no table at all (an empty file or database), so it is no catalogue; "
                             "nothing was queried" + std::string(report ? " and no report saved" : ""));
    const bool tableExists = HasTable(database.get(), hostkit::DetailProbe(options.detailTableNumber));
    if (const std::string otherCase = tableExists ? std::string() : TableInOtherCase(database.get(), detailTable);
        !otherCase.empty())
        WriteMessage(diagnostics, "warning: the catalogue has no table " + detailTable + ", only " +
                                      VisibleText(otherCase) +
                                      ", which the module does not find (it compares table names exactly), so every "
                                      "ID is reported missing (rename the table to " + detailTable + ")");
    else if (!tableExists)
        WriteMessage(diagnostics, "warning: the catalogue has no table " + detailTable +
                                      ", so every ID is reported missing (see: appdetail-host catalogue check)");

    RefPtr<RecordingSink> sink = RefPtr<RecordingSink>::adopt(RecordingSink::Create());
    if (!sink) throw RuntimeFailure("no memory for the notification sink");

    RefPtr<IApplicationDetailService> service;
    Require(module.factory()(&IID_IApplicationDetailService, service.put_void()), "CreateServiceObject");
    RefPtr<IServiceContext> context;
    Require(service->QueryInterface(IID_IServiceContext, context.put_void()), "QueryInterface(IServiceContext)");
    Require(ShareDatabase(context.get(), database.get()), "SetDatabase");
    Require(context->SetNotificationSink(sink.get()), "SetNotificationSink");
    Require(context->SetDetailTableNumber(options.detailTableNumber), "SetDetailTableNumber");
    Require(context->SetClientTag(options.clientTag), "SetClientTag");

    IdAccounting accounting(options.ids, options.detailTableNumber, tableExists);
    const auto hookOf = [&](IdAccounting* account) {
        return [&diagnostics, &options, account](const hostkit::StatementEvent& event) {
            account->Note(event);
            if (options.traceSql) TraceStatement(diagnostics, event);
        };
    };
    database->SetStatementHook(hookOf(&accounting));

    RefPtr<IRecordCollection> collection;
    std::optional<LaterLanguages> later;
    if (languages.size() == 1) {
        outcome.result = service->QueryApplicationDetails(MakeRequest(options.language), options.ids.data(),
                                                          static_cast<uint32_t>(options.ids.size()), collection.put(),
                                                          &outcome.requestId);
    } else {
        later.emplace(languages, options, tableExists);
        later->Run(service.get(), context.get(), database.get(), hookOf, &outcome);
        database->SetStatementHook(hookOf(&accounting));
        collection = RefPtr<IRecordCollection>::copy(later->query.FirstCollection());
    }
    if (FAILED(outcome.result))
        throw RuntimeFailure("QueryApplicationDetails answered " + DescribeResult(outcome.result));
    uint32_t index = 0;
    StreamApplications(
        collection.get(), options.packages,
        [&](uint32_t count) {
            outcome.found = count;
            accounting.QueryAnswered(count);
            writer.Begin(outcome.query, count);
        },
        [&](const ApplicationValues& record) {
            RecordAccount account = accounting.RecordRead(record);
            if (!later) return writer.Record(record, account);
            ApplicationValues completed = record;
            later->Complete(index++, account, &completed);
            writer.Record(completed, account);
        });
    database->SetStatementHook({});
    // A language whose query reported something missing may be one the
    // catalogue holds in another case or as its base language: looked up
    // in the same read, within the time limit, so that a query that lacked
    // nothing costs no statement more.
    for (size_t k = 0; k < languages.size(); ++k) {
        const HRESULT result = k == 0 ? outcome.result : later && k < later->query.Answers().size()
                                                             ? later->query.Answers()[k].result
                                                             : S_OK;
        if (result != S_DATA_MISSING) continue;
        if (const std::string hint = LanguageHint(database.get(), languages[k], languages); !hint.empty())
            WriteMessage(diagnostics, hint);
    }
    database->SetTimeLimit(0);

    collection.reset();
    context.reset();
    service.reset();  // gives back the service's references on the database and the sink
    // The records are read whole by now: a failing end of the read is told
    // in the document, which still ends whole.
    if (database->EndReadTransaction() < 0)
        outcome.readError = "cannot end reading the catalogue: " + database->LastError();

    accounting.Finish(CollectMissingData(*sink.get(), outcome), &outcome);
    if (later) later->Finish(&outcome);
    // A report that lists IDs whose statements failed as missing would be a
    // wrong answer sent onwards: it is shown, never saved. Nor is any report
    // of a run that fails (exit 1): it would say nothing of what went wrong.
    if (report && !outcome.Whole()) {
        // A report the module posted wrongly already says it is not saved.
        if (!outcome.postedReport)
            WriteMessage(diagnostics, "the report file " + Quoted(report->path()) +
                                          " is not saved, since the run failed; nothing was written");
    } else if (report) {
        std::string bytes;
        for (const hostkit::PostedMessage& message : sink->Messages())
            bytes.append(reinterpret_cast<const char*>(message.message.data()), message.message.size());
        report->Write(bytes);
    }
    return outcome;
}

}  // namespace appdetail::host
