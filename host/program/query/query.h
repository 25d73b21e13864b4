// The query command: loads the module, configures an application detail
// service with the catalogue and a recording sink, asks for the IDs, hands
// every record to a QueryWriter as it is read, and the rest of the answer
// (messages, accounting) back as a QueryOutcome.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "appdetail/hostkit/catalogue.h"
#include "appdetail/hostkit/sqlite_database.h"
#include "query/query_result.h"
#include "query/sqlite_memory.h"

namespace appdetail::host {

// The time limit of a query, and of a catalogue check, unless one is given.
constexpr uint32_t kDefaultTimeLimitSeconds = 60;

struct QueryOptions {
    std::string modulePath;     // the module to load
    std::string cataloguePath;  // empty: the built-in sample
    std::string language = "en-US";
    int32_t detailTableNumber = hostkit::kSampleDetailTableNumber;
    uint32_t clientTag = 0;
    bool packages = false;
    bool traceSql = false;       // every statement and its result to `diagnostics`
    bool progress = false;       // a progress line on `diagnostics`, a terminal (cli/progress.h)
    std::string saveReport;      // when not empty, the posted messages go to this file
    bool replaceReport = false;  // --force: saveReport may replace an existing file
    std::string idsFile;         // the ID list read, never overwritten
    uint32_t busyTimeoutMilliseconds = hostkit::kDefaultBusyTimeoutMilliseconds;
    uint32_t timeLimitSeconds = kDefaultTimeLimitSeconds;           // 0: none
    uint32_t valueLengthLimit = hostkit::kDefaultValueLengthLimit;  // bytes
    uint32_t sqliteMemoryMiB = kDefaultSqliteMemoryMiB;             // 0: no bound
    std::vector<int32_t> ids;
};

// A language a query can carry: up to 31 UTF-16 units, so that it and its
// terminator fit the request's 32. Throws UsageError otherwise.
void CheckLanguage(const std::string& language);

// Runs the query inside one read transaction, the busy timeout, the time
// limit and the catalogue's limits in force from the first read, hands
// `writer` the head and every record as it is read with its account (Begin,
// Record; End is the caller's), and accounts for every ID (found, missing or
// unanswered: query/id_accounting.h). A failure at the read's end is part of
// the outcome (readError), so the document still ends whole. `diagnostics`
// receives the SQL trace and warnings (such as a catalogue without the
// detail table). The report is saved only when it lists what the catalogue
// truly lacks. Throws UsageError for a report file that may not be written
// (checked before anything runs), RuntimeFailure for what the program
// cannot work around: the module, the catalogue, a failed call.
QueryOutcome RunQuery(const QueryOptions& options, std::ostream& diagnostics, QueryWriter& writer);

}  // namespace appdetail::host
