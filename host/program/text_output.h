// The program's output for people: one aligned block per record, then the
// missing-data report, then the result.
#pragma once

#include <ostream>
#include <vector>

#include "query_result.h"

namespace appdetail::host {

void WriteQueryText(std::ostream& out, const QueryOutcome& outcome);

// One block per request that the messages report on.
void WriteMissingDataText(std::ostream& out, const MissingData& missing);

}  // namespace appdetail::host
