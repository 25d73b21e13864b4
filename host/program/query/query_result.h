// What one query brought back, as plain values: the program reads each
// record through the module's interfaces into these and writes it out at
// once (QueryWriter), so that it holds one record at a time beside the
// module's collection. An empty optional is a value the record does not have
// (its getter answered E_FAIL); texts are UTF-8.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "appdetail/base_types.h"
#include "appdetail/hostkit/language_fallback.h"
#include "appdetail/hostkit/record_reader.h"

namespace appdetail::host {

// The toolkit's record values, with UTF-8 texts.
using PackageValues = hostkit::PackageValuesOf<std::string>;
using ApplicationValues = hostkit::ApplicationValuesOf<std::string>;

// What the missing IDs of a report stand for in a catalogue
// (report/missing_names.h).
struct StringReference {
    int32_t application = 0;
    std::string field;  // the detail column: "Name", "Company", "Description"
};
struct NamedString {
    int32_t id = 0;
    std::vector<StringReference> references;  // at most kMostReferences
    uint64_t moreReferences = 0;              // past those
};
struct NamedApplication {
    int32_t id = 0;
    bool hasRow = false;  // the detail table has a row for it (the catalogue changed since)
};
struct MissingNames {
    std::string detailTable;  // "Table_1000_Detail"
    bool tableExists = true;
    std::vector<NamedApplication> applications;  // each ID once, in the report's order
    std::vector<NamedString> strings;            // each ID once, in the report's order
    size_t unnamedApplications = 0;              // past kMostNamedIds
    size_t unnamedStrings = 0;
};

// Everything missing-data messages said about one request: consecutive
// messages under one request GUID and client tag (a report too large for one
// message comes as several) joined in order.
struct MissingData {
    GUID requestId = {};
    uint32_t clientTag = 0;
    std::string language;
    std::vector<int32_t> applications;  // tag 1001 sections, in order
    std::vector<int32_t> strings;       // tag 1002 sections, in order
    size_t messages = 0;
    size_t bytes = 0;
    std::optional<MissingNames> names;  // what the IDs stand for, when a catalogue was at hand
};

// Where the records came from and what was asked.
struct QueryDescription {
    std::string cataloguePath;  // empty for the built-in sample
    int32_t detailTableNumber = 0;
    std::string language;
    uint32_t clientTag = 0;
    size_t requested = 0;
    uint32_t timeLimitSeconds = 0;                    // 0: none
    std::vector<std::string> fallbackLanguages = {};  // --lang's later languages, in order; none for one language
};

// An ID the query did not answer: its probe or row query failed or was
// interrupted, so it is neither found nor reported missing. `reason` indexes
// QueryOutcome::reasons (a bounded table, so that a million IDs cut off by
// the time limit cost a few bytes each).
struct UnansweredId {
    uint32_t position = 0;  // in the request
    int32_t id = 0;
    uint16_t reason = 0;
};

// A value of a record that could not be read: a detail column (a read that
// failed for memory), or a localized text whose lookup failed or was
// interrupted. Never shown as absent data.
struct UnreadableValue {
    std::string column;    // the detail column, or empty for a text
    int32_t stringId = 0;  // the text's string ID (column empty)
    std::string reason;
};

// How far a record's package walk got, when packages were asked for.
enum class PackageWalk : uint8_t {
    Complete,    // every package row read (or the catalogue has no package table)
    Incomplete,  // the walk, its probe or its query failed or was stopped: the list is short or none
};

// What the accounting says of one record as it is read.
struct RecordAccount {
    bool matched = true;    // it answers a requested position
    uint32_t position = 0;  // which one (matched)
    std::vector<UnreadableValue> unreadable;
    PackageWalk packages = PackageWalk::Complete;
    std::string packagesReason;     // Incomplete: why
    bool packagesTimedOut = false;  // Incomplete: the time limit stopped it
    // Texts a later language of --lang gave (TextOrigin::language indexes
    // --lang's list: 1 is QueryDescription::fallbackLanguages[0]).
    std::vector<hostkit::TextOrigin> textOrigins;
};

// Failures met during a query, bounded: counts per statement kind, stage,
// outcome and reason (at most kMostFailureKinds of them, the rest counted
// together), and the first kMostFailureExamples with their statement.
constexpr size_t kMostFailureKinds = 32;
constexpr size_t kMostFailureExamples = 5;
struct FailureCount {
    std::string statement;  // "row query", "localized lookup", ... or "other statement"
    std::string stage;      // "execute", "next row", "value read"
    std::string outcome;    // "failed", "interrupted", "busy"
    std::string reason;
    uint64_t count = 0;
};
struct FailureExample {
    std::string statement;
    std::string sql;  // empty for a later stage of its statement
    std::string stage;
    std::string outcome;
    std::string reason;
};
struct FailureSummary {
    uint64_t total = 0;
    std::vector<FailureCount> counts;
    std::vector<FailureExample> first;
};

// The report the module posted, when it lists more (or other) than the
// catalogue truly lacks: an ID whose statement failed is no missing ID. Such
// a report is shown, never saved.
struct PostedReport {
    std::vector<int32_t> applications;
    std::vector<int32_t> strings;
    std::string why;
};

struct QueryOutcome {
    QueryDescription query;
    size_t found = 0;                      // records the collection held, each written as read
    std::vector<UnansweredId> unanswered;  // in request order
    std::vector<std::string> reasons;      // what UnansweredId::reason indexes
    size_t unreadableValues = 0;           // over every record
    size_t incompletePackages = 0;         // records whose package walk fell short
    FailureSummary failures;
    bool unaccounted = false;                  // a statement failed that no ID or value accounts for
    bool timedOut = false;                     // the time limit ran out and stopped a statement
    GUID requestId = {};                       // as QueryApplicationDetails gave it back
    std::optional<MissingData> missingData;    // what the catalogue truly lacks; empty when nothing
    std::optional<PostedReport> postedReport;  // the module's report, when it says more than missingData
    std::string readError;                     // the read's end failed (COMMIT): why; empty when it did not
    struct SavedReport {
        size_t messages = 0;
        size_t bytes = 0;
    };
    std::optional<SavedReport> savedReport;  // what --save-report wrote; none when nothing was written
    HRESULT result = S_OK;
    // With a list of languages: the query in each later language that was
    // asked, in order, for the records still lacking a text. Its
    // missingData is what that query posted, never part of this one's.
    std::vector<QueryOutcome> fallback;
    size_t textsTaken = 0;  // in a fallback query: the absent texts it filled

    // True when every ID is found or truly missing, every value read, and
    // the read ended well, in every language asked: the run succeeds (exit 0).
    bool Whole() const {
        for (const QueryOutcome& later : fallback)
            if (!later.Whole()) return false;
        return unanswered.empty() && unreadableValues == 0 && incompletePackages == 0 && !unaccounted &&
               !postedReport && readError.empty();
    }
};

// Where the query command's output goes while the query runs: Begin once the
// module has answered (with the count of records), Record for each record
// as it is read, End with everything else once the query is done. A failure
// in between ends the run with the output cut short (and exit status 1).
class QueryWriter {
public:
    virtual ~QueryWriter() = default;
    virtual void Begin(const QueryDescription& query, size_t found) = 0;
    virtual void Record(const ApplicationValues& record, const RecordAccount& account) = 0;
    virtual void End(const QueryOutcome& outcome) = 0;
};

}  // namespace appdetail::host
