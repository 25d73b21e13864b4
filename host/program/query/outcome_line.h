// The one stderr line of a query that is not answered whole.
#pragma once

#include <string>

#include "query/query_result.h"

namespace appdetail::host {

// Empty when the outcome is whole (QueryOutcome::Whole); else what fell
// short, each part once: unanswered IDs (with the first reason, or the time
// limit), unreadable values, incomplete package lists, a report not saved,
// failures no ID accounts for, the read's failed end.
std::string QueryFailureLine(const QueryOutcome& outcome);

}  // namespace appdetail::host
