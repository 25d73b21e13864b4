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
#include "appdetail/hostkit/record_reader.h"

namespace appdetail::host {

// The toolkit's record values, with UTF-8 texts.
using PackageValues = hostkit::PackageValuesOf<std::string>;
using ApplicationValues = hostkit::ApplicationValuesOf<std::string>;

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
};

// Where the records came from and what was asked.
struct QueryDescription {
    std::string cataloguePath;  // empty for the built-in sample
    int32_t detailTableNumber = 0;
    std::string language;
    uint32_t clientTag = 0;
    size_t requested = 0;
    uint32_t timeLimitSeconds = 0;  // 0: none
};

// An ID the query did not answer: its row query failed, so it is neither
// found nor reported missing. `reason` is the kit's error text.
struct UnansweredId {
    int32_t id = 0;
    std::string reason;
};

// A statement other than a row query that failed (a text lookup, a package
// query, a probe), as the SQL trace would show it.
struct FailedStatement {
    std::string sql;
    std::string error;
};

struct QueryOutcome {
    QueryDescription query;
    size_t found = 0;                              // records the collection held, each written as read
    std::vector<std::optional<int32_t>> foundIds;  // their ApplicationIDs, in order, for the accounting
    std::vector<UnansweredId> unanswered;         // in request order
    std::vector<FailedStatement> failedStatements;  // besides the row queries
    bool timedOut = false;                          // the time limit ran out
    GUID requestId = {};                     // as QueryApplicationDetails gave it back
    std::optional<MissingData> missingData;  // empty when no message was posted
    HRESULT result = S_OK;
};

// Where the query command's output goes while the query runs: Begin once the
// module has answered (with the count of records), Record for each record
// as it is read, End with everything else once the query is done. A failure
// in between ends the run with the output cut short (and exit status 1).
class QueryWriter {
public:
    virtual ~QueryWriter() = default;
    virtual void Begin(const QueryDescription& query, size_t found) = 0;
    virtual void Record(const ApplicationValues& record) = 0;
    virtual void End(const QueryOutcome& outcome) = 0;
};

}  // namespace appdetail::host
