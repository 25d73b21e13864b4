/*
 * Sorts failed statements by whether they asked for one ID's row, then matches every requested ID
 * with a failure, a record or a missing entry. Note must have seen the query's statements before
 * AccountForIds runs, and in request order, since the lists are walked in step.
 */
#include "id_accounting.h"

#include <charconv>

#include "appdetail/hostkit/text.h"

namespace appdetail::host {

StatementFailures::StatementFailures(const std::string& detailTable)
    : rowQueryPrefix_("SELECT * FROM " + detailTable + " where ApplicationID = ") {}

void StatementFailures::Note(const hostkit::TraceEvent& event) {
    if (event.result >= 0) return;
    std::string sql = hostkit::ToUtf8(event.sql);
    std::string error = event.error != nullptr ? event.error : "";
    if (error.empty()) error = "the statement failed with no error text";
    if (sql.rfind(rowQueryPrefix_, 0) == 0) {
        int32_t id = 0;
        const char* begin = sql.data() + rowQueryPrefix_.size();
        const char* end = sql.data() + sql.size();
        const auto [stop, failed] = std::from_chars(begin, end, id);
        // The rest must be one whole 32-bit number: "3001" is a row query, "3001 OR 1" goes to the
        // others.
        if (failed == std::errc() && stop == end) {
            rowQueries_.push_back({id, std::move(error)});
            return;
        }
    }
    others_.push_back({std::move(sql), std::move(error)});
}

std::vector<UnansweredId> AccountForIds(const std::vector<int32_t>& requested,
                                        const std::vector<std::optional<int32_t>>& found,
                                        const std::vector<int32_t>& missing, const StatementFailures& failures) {
    const std::vector<StatementFailures::RowQuery>& failed = failures.rowQueries();
    std::vector<UnansweredId> unanswered;
    size_t f = 0, r = 0, m = 0;
    for (const int32_t id : requested) {
        // Failures are tried first: an empty record matches any ID, so a failed ID would otherwise
        // use up a later ID's record. Each match consumes one entry, so an ID requested twice
        // needs two.
        if (f < failed.size() && failed[f].id == id) {
            unanswered.push_back({id, failed[f++].error});
        } else if (r < found.size() && (!found[r] || *found[r] == id)) {
            ++r;
        } else if (m < missing.size() && missing[m] == id) {
            ++m;
        } else {
            unanswered.push_back({id, "the module gave neither a record nor a missing-data entry for it"});
        }
    }
    return unanswered;
}

}  // namespace appdetail::host
