/*
 * Runs a catalogue query from open to last release, gathers what came back into a SessionOutcome,
 * and compares one outcome with another. RunSession opens the file and passes the connection to
 * RunSessionOn, which wraps it in a WatchedDatabase and lets Query drive the service; ReadReports
 * then turns the sink's messages into missing IDs. Broken contracts are collected as text, not
 * asserted, so one outcome can carry several. Classify starts from those texts and walks the
 * requested IDs with one cursor into the records and another into the missing IDs, leaving the
 * values to RecordJudge.
 */
#include "catalogue_session.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <type_traits>

#include "appdetail/hostkit/catalogue.h"
#include "appdetail/hostkit/record_fields.h"
#include "appdetail/hostkit/recording_sink.h"
#include "appdetail/hostkit/report_decoder.h"
#include "appdetail/hostkit/sample_catalogue.h"
#include "appdetail/hostkit/sqlite_database.h"
#include "appdetail/hostkit/text.h"
#include "appdetail/interfaces.h"
#include "watched_database.h"

namespace reliability {

using appdetail::hostkit::OpenMode;
using appdetail::hostkit::SqliteDatabase;

std::string MakeSampleCatalogue(const std::string& path, const char* journalMode, int pageSize) {
    // The side files go with the database: SQLite could otherwise take a leftover journal or log
    // for part of the new file. The results are ignored because the files may not exist.
    std::remove(path.c_str());
    std::remove((path + "-journal").c_str());
    std::remove((path + "-wal").c_str());
    std::remove((path + "-shm").c_str());
    SqliteDatabase* database = nullptr;
    std::string error;
    if (SqliteDatabase::OpenFile(path.c_str(), OpenMode::Create, &database, &error) < 0) return error;
    const std::string script = (pageSize > 0 ? "PRAGMA page_size = " + std::to_string(pageSize) + ";" : "") +
                               "PRAGMA journal_mode = " + journalMode + ";" + appdetail::hostkit::CatalogueSchemaSql() +
                               appdetail::hostkit::SampleCatalogueSql();
    // The error text is read before the release, while the connection that holds it still exists.
    if (database->ExecuteScript(script.c_str()) < 0) error = database->LastError();
    database->Release();
    return error;
}

namespace {

// Appends the IDs in posting order and keeps that order, since Classify matches missing
// applications by position. A message that does not decode becomes a contract fault and the later
// ones are still read.
void ReadReports(const appdetail::hostkit::RecordingSink& sink, SessionOutcome* outcome) {
    for (const appdetail::hostkit::PostedMessage& posted : sink.Messages()) {
        appdetail::hostkit::DecodedReport report;
        std::string error;
        if (!appdetail::hostkit::DecodePostedReport(posted, &report, &error)) {
            outcome->contractFaults.push_back("a posted report does not decode: " + error);
            continue;
        }
        for (const appdetail::hostkit::DecodedSection& section : report.sections) {
            // A section with a tag other than kReportTagApplications is counted as strings.
            std::vector<int32_t>& into =
                section.tag == kReportTagApplications ? outcome->missingApplications : outcome->missingStrings;
            into.insert(into.end(), section.ids.begin(), section.ids.end());
        }
    }
}

// The service, its query and the walk. With `serialize`, the query and the
// walk (every call that reaches the database) hold it, and the transaction
// with them; the releases come after, outside it.
void Query(CreateServiceObjectFunction factory, WatchedDatabase* database, const SessionRequest& request,
           appdetail::hostkit::RecordingSink* sink, std::mutex* serialize, SessionOutcome* outcome) {
    IApplicationDetailService* service = nullptr;
    if (factory(&IID_IApplicationDetailService, reinterpret_cast<void**>(&service)) < 0 || service == nullptr) {
        outcome->contractFaults.push_back("the module made no service");
        return;
    }
    // A service without this interface is recorded as a fault, yet the query below is still made,
    // without a database or sink set here.
    IServiceContext* context = nullptr;
    if (service->QueryInterface(IID_IServiceContext, reinterpret_cast<void**>(&context)) == S_OK) {
        database->AddRef();  // SetDatabase adopts it
        context->SetDatabase(database);
        context->SetNotificationSink(sink);
        context->SetDetailTableNumber(appdetail::hostkit::kSampleDetailTableNumber);
        context->Release();
    } else {
        outcome->contractFaults.push_back("the service has no IServiceContext");
    }

    DetailQueryRequest query{};
    const appdetail::hostkit::WideText language = appdetail::hostkit::ToUtf16(request.language);
    // The extra unit carries the terminator: "de-DE" copies six units. The request's language has
    // to fit the field together with that terminator.
    std::memcpy(query.language, language.c_str(), (language.size() + 1) * sizeof(wchar16));
    IRecordCollection* collection = nullptr;
    GUID requestId{};
    {
        // Made without a mutex, the lock owns nothing, so a null `serialize` means no locking.
        // Otherwise it is held to the end of this block, past the end of the transaction.
        std::unique_lock<std::mutex> hold;
        if (serialize != nullptr) hold = std::unique_lock<std::mutex>(*serialize);
        // The transaction calls go straight to the kit and so bypass the watcher. That is why
        // their failures are noted by hand, here and at the end; without that, a loss they caused
        // would look like one with no kit failure.
        SqliteDatabase* kit = database->kit();
        // A host that cannot begin its transaction still asks; the kit's
        // failure is kept like any other.
        const bool inTransaction = request.readTransaction && kit->BeginReadTransaction() == S_OK;
        if (request.readTransaction && !inTransaction) database->NoteFailure("BeginReadTransaction", E_FAIL);
        outcome->result = service->QueryApplicationDetails(
            query, request.ids.data(), static_cast<uint32_t>(request.ids.size()), &collection, &requestId);
        // Tests the pointer, not the result, so a collection handed out by a failed query is also
        // walked before it is reported below.
        if (collection != nullptr) {
            appdetail::hostkit::ReadFault fault;
            // The walk copies the values out, so judging them later needs neither the collection
            // nor the database.
            outcome->records =
                appdetail::hostkit::ReadApplications<appdetail::hostkit::WideText>(collection, true, &fault);
            if (fault.happened())
                outcome->contractFaults.push_back("reading the records: " + fault.method + " " + fault.text);
        }
        // Checked once the walk is over and before the transaction ends, while the lock still
        // keeps other sessions off the connection.
        if (database->openRecordsets() != 0) outcome->contractFaults.push_back("recordsets left open after the walk");
        if (inTransaction && kit->EndReadTransaction() < 0) database->NoteFailure("EndReadTransaction", E_FAIL);
    }
    service->Release();  // the records keep the database while they live
    if (outcome->result < 0 && collection != nullptr)
        outcome->contractFaults.push_back("a failed query gave a collection");
    // Released after the service, so the records are made to outlive the object that produced
    // them.
    if (collection != nullptr) collection->Release();
}

}  // namespace

SessionOutcome RunSessionOn(CreateServiceObjectFunction factory, SqliteDatabase* kit, const SessionRequest& request,
                            std::mutex* serialize) {
    SessionOutcome outcome;
    outcome.opened = true;
    // The watcher takes over one reference. This one is for it, so the caller's own stays valid
    // after the session.
    kit->AddRef();
    WatchedDatabase* database = new WatchedDatabase(kit);
    appdetail::hostkit::RecordingSink* sink = appdetail::hostkit::RecordingSink::Create();
    Query(factory, database, request, sink, serialize, &outcome);
    // The counts and texts are copied out now, because the release below may destroy the watcher.
    outcome.kitFailures = database->failureCount();
    outcome.failureTexts = database->Failures();
    outcome.statements = database->Statements();
    if (database->mostOpenAtOnce() > 2) outcome.contractFaults.push_back("more than two recordsets open at once");
    // Release answers the references left. The count starts at 1, rises to 2 for SetDatabase, and
    // is back at 1 once the module has let go, so this call must answer 0.
    if (database->Release() != 0) outcome.contractFaults.push_back("the module kept a database reference");
    // Reads the messages while this function still holds the sink; the release after it may
    // destroy them.
    ReadReports(*sink, &outcome);
    if (sink->Release() != 0) outcome.contractFaults.push_back("the module kept a sink reference");
    return outcome;
}

SessionOutcome RunSession(CreateServiceObjectFunction factory, const std::string& path, const SessionRequest& request) {
    SqliteDatabase* kit = nullptr;
    std::string openError;
    const HRESULT opened = SqliteDatabase::OpenFile(path.c_str(), OpenMode::ReadOnly, &kit, &openError);
    // A refused open ends the session here with `opened` still false, which tells Classify to
    // judge the refusal alone.
    if (opened < 0) {
        SessionOutcome outcome;
        outcome.openError = openError;
        if (kit != nullptr) outcome.contractFaults.push_back("a refused open gave a database");
        if (outcome.openError.empty()) outcome.contractFaults.push_back("a refused open said nothing");
        return outcome;
    }
    kit->SetBusyTimeout(request.busyTimeoutMilliseconds);
    SessionOutcome outcome = RunSessionOn(factory, kit, request, nullptr);
    // Every recordset gone, the opener's reference is the last.
    if (kit->Release() != 0) outcome.contractFaults.push_back("a kit recordset kept its database");
    return outcome;
}

namespace {

// Judges every value and package of one found record against the healthy one.
class RecordJudge {
public:
    // `failed` speaks for the whole run, not for this record. `violations` is borrowed and must
    // outlive the judge.
    RecordJudge(int32_t id, bool failed, std::vector<std::string>* violations)
        : id_(id), failed_(failed), violations_(violations) {}

    // A kit failure excuses an absent value but not a wrong one. If the healthy value is 5, an
    // empty one passes when the run failed, while 6 is a violation either way. A value present
    // where the healthy run has none also counts as differing.
    template <class Type>
    void Value(const char* name, const std::optional<Type>& healthy, const std::optional<Type>& run) {
        if (run == healthy) return;
        if (!run && failed_) return;  // absent after a kit failure
        Violate(std::string(name) + (run ? " differs from the healthy run's" : " absent with no kit failure"));
    }
    // Comparing bits lets a NaN equal the same NaN, which == would refuse, and tells 0.0 from
    // -0.0, which == would not.
    void Doubles(const char* name, const std::optional<double>& healthy, const std::optional<double>& run) {
        auto bits = [](const std::optional<double>& v) -> std::optional<uint64_t> {
            if (!v) return std::nullopt;
            uint64_t b;
            std::memcpy(&b, &*v, sizeof b);
            return b;
        };
        Value(name, bits(healthy), bits(run));
    }
    void Record(const ApplicationValues& healthy, const ApplicationValues& run) {
        Fields(healthy, run, appdetail::hostkit::kApplicationFields<appdetail::hostkit::WideText>, "");
        // With the list refused there are no packages to compare, so the checks below are skipped.
        if (run.packagesResult < 0) {
            if (!failed_) Violate("GetPackages failed with no kit failure");
            return;
        }
        if (run.packages.size() > healthy.packages.size()) Violate("more packages than the catalogue holds");
        if (run.packages.size() < healthy.packages.size() && !failed_) Violate("packages lost with no kit failure");
        // Packages are paired by position, so a short list must be the beginning of the healthy
        // one. With A, B, C healthy and A, C in the run, C is compared with B and its differences
        // are reported even after a kit failure.
        for (size_t i = 0; i < run.packages.size() && i < healthy.packages.size(); ++i) {
            const auto& h = healthy.packages[i];
            const auto& r = run.packages[i];
            Fields(h, r, appdetail::hostkit::kPackageFields<appdetail::hostkit::WideText>, "package ");
        }
    }

private:
    // Every value of `fields`, doubles by their bits.
    template <class Values, class Table>
    void Fields(const Values& healthy, const Values& run, const Table& fields, const std::string& prefix) {
        // The field tables drive the comparison, so a field added to them is judged without a
        // change here. The type is chosen at compile time, since Doubles accepts doubles only.
        appdetail::hostkit::ForEachField(fields, [&](const auto& field) {
            const std::string name = prefix + field.name;
            if constexpr (std::is_same_v<typename std::decay_t<decltype(field)>::ValueType, double>)
                Doubles(name.c_str(), healthy.*field.member, run.*field.member);
            else
                Value(name.c_str(), healthy.*field.member, run.*field.member);
        });
    }

    void Violate(const std::string& what) { violations_->push_back("ID " + std::to_string(id_) + ": " + what); }

    int32_t id_;
    bool failed_;
    std::vector<std::string>* violations_;
};

bool Contains(const std::vector<int32_t>& list, int32_t id) {
    for (int32_t x : list)
        if (x == id) return true;
    return false;
}

// Judges into a list of its own, so Classify can try a record against an ID without adding to the
// real violations.
std::vector<std::string> Judged(int32_t id, bool failed, const ApplicationValues& healthy,
                                const ApplicationValues& run) {
    std::vector<std::string> violations;
    RecordJudge(id, failed, &violations).Record(healthy, run);
    return violations;
}

// The first match wins, and a record whose ID could not be read matches none. The pointer stays
// good while `outcome.records` is unchanged.
const ApplicationValues* RecordFor(const SessionOutcome& outcome, int32_t id) {
    for (const ApplicationValues& r : outcome.records)
        if (r.applicationId == id) return &r;
    return nullptr;
}

}  // namespace

std::vector<std::string> Classify(const SessionOutcome& healthy, const SessionOutcome& run,
                                  const SessionRequest& request, bool valuesMayDiffer) {
    std::vector<std::string> violations = run.contractFaults;
    if (!run.opened) {
        if (run.openError.empty()) violations.push_back("the open was refused without a reason");
        return violations;
    }
    const bool failed = run.kitFailures > 0;
    // Records and missing IDs come in request order: each requested ID is the
    // next record, the next missing ID, or neither. A record whose ID could
    // not be read stands for the next ID asked whose healthy record it
    // matches; the IDs before it are unanswered.
    size_t r = 0, m = 0;
    // With records 3001, 3008, 3004, 3011 and 9999 missing, the default request moves r to 2, then
    // m to 1 at 9999, where the next record is 3004, then r to 4.
    for (const int32_t id : request.ids) {
        const ApplicationValues* next = r < run.records.size() ? &run.records[r] : nullptr;
        const ApplicationValues* expected = RecordFor(healthy, id);
        if (next != nullptr && next->applicationId == id) {
            ++r;
            if (valuesMayDiffer) continue;
            if (expected == nullptr) {
                violations.push_back("ID " + std::to_string(id) + ": a record the catalogue does not hold");
                continue;
            }
            RecordJudge(id, failed, &violations).Record(*expected, *next);
        } else if (m < run.missingApplications.size() && run.missingApplications[m] == id) {
            ++m;
            if (!valuesMayDiffer && !failed && !Contains(healthy.missingApplications, id))
                violations.push_back("ID " + std::to_string(id) + ": reported missing with no kit failure");
        } else if (next != nullptr && !next->applicationId &&
                   (valuesMayDiffer || (expected != nullptr && Judged(id, failed, *expected, *next).empty()))) {
            // Suppose 3001 is unanswered and the unread record belongs to 3008. At 3001 its values
            // differ and r stays put, so the same record is tried again at 3008 and taken there.
            ++r;
        } else if (!failed) {
            violations.push_back("ID " + std::to_string(id) + ": unanswered with no kit failure");
        }
    }
    // Leftovers reveal duplicates and wrong order. For records 3008, 3001 the first ID finds no
    // match, 3008 is taken, and 3001 is never reached again, so r stops at 1 of 2.
    if (r != run.records.size()) violations.push_back("records beyond those asked, or out of turn");
    if (m != run.missingApplications.size()) violations.push_back("missing IDs beyond those asked, or out of turn");
    // Strings are matched by membership and not by position, unlike the application IDs.
    for (const int32_t string : run.missingStrings) {
        if (!valuesMayDiffer && !failed && !Contains(healthy.missingStrings, string))
            violations.push_back("string " + std::to_string(string) + " reported missing with no kit failure");
    }
    return violations;
}

// Also useful with no violations, when it gives the closing summary alone, such as "(result 0, 4
// records, 0 kit failures)".
std::string Describe(const std::vector<std::string>& violations, const SessionOutcome& run) {
    std::string text;
    for (const std::string& v : violations) text += "  " + v + "\n";
    text += "  (result " + std::to_string(run.result) + ", " + std::to_string(run.records.size()) + " records, " +
            std::to_string(run.kitFailures) + " kit failures";
    if (!run.failureTexts.empty()) text += "; first: " + run.failureTexts.front();
    if (!run.opened) text += "; open refused: " + run.openError;
    return text + ")";
}

}  // namespace reliability
