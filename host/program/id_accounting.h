// Every requested ID is found, reported missing, or unanswered: the module
// puts an ID whose row query failed on no list (a locked or corrupt
// catalogue, an interrupted statement), so the program watches the
// statements and accounts for each ID itself.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "appdetail/hostkit/sqlite_database.h"
#include "query_result.h"

namespace appdetail::host {

// Collects the statements that failed during a query, from the kit's trace
// hook: the row queries of the detail table (one per ID) apart from the rest.
class StatementFailures {
public:
    explicit StatementFailures(const std::string& detailTable);

    void Note(const hostkit::TraceEvent& event);

    struct RowQuery {
        int32_t id;
        std::string error;
    };
    const std::vector<RowQuery>& rowQueries() const { return rowQueries_; }
    // Lookups, package queries, probes: texts a record lacks, or strings
    // reported missing, may come from these.
    const std::vector<FailedStatement>& others() const { return others_; }

private:
    std::string rowQueryPrefix_;
    std::vector<RowQuery> rowQueries_;
    std::vector<FailedStatement> others_;
};

// The requested IDs that are neither found (the ApplicationIDs of the
// records, `found`) nor in `missing`, in request order, each with the
// reason. Records and missing IDs come in request order (the module asks for
// the IDs in turn); a record whose ApplicationID could not be read (empty)
// stands for the ID asked at its place.
std::vector<UnansweredId> AccountForIds(const std::vector<int32_t>& requested,
                                        const std::vector<std::optional<int32_t>>& found,
                                        const std::vector<int32_t>& missing, const StatementFailures& failures);

}  // namespace appdetail::host
