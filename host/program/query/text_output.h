// The program's output for people: one aligned block per record, then the
// missing-data report, then the result.
#pragma once

#include <memory>
#include <ostream>
#include <vector>

#include "query/query_result.h"

namespace appdetail::host {

// The whole output of a query that found `records` (with their accounts,
// `accounts[i]` for `records[i]`; none: all read), as TextQueryWriter
// writes it piece by piece.
void WriteQueryText(std::ostream& out, const QueryOutcome& outcome, const std::vector<ApplicationValues>& records,
                    const std::vector<RecordAccount>& accounts = {});

// Writes the query's text to `out` as the query runs.
std::unique_ptr<QueryWriter> TextQueryWriter(std::ostream& out);

// One block per request that the messages report on.
void WriteMissingDataText(std::ostream& out, const MissingData& missing);

// The help's lines on how the text output shows a value a record lacks, an
// empty text and a package for every language.
std::string TextOutputAbsenceRules();

}  // namespace appdetail::host
