// The query command: loads the module, configures an application detail
// service with the catalogue and a recording sink, asks for the IDs, and
// reads every record and message into a QueryOutcome.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "query_result.h"

namespace appdetail::host {

struct QueryOptions {
    std::string modulePath;     // the module to load
    std::string cataloguePath;  // empty: the built-in sample
    std::string language = "en-US";
    int32_t detailTableNumber = 1000;
    uint32_t clientTag = 0;
    bool packages = false;
    bool traceSql = false;      // every statement and its result to `diagnostics`
    std::string saveReport;     // when not empty, the posted messages go to this file
    std::vector<int32_t> ids;
};

// A language a query can carry: up to 31 UTF-16 units, so that it and its
// terminator fit the request's 32. Throws UsageError otherwise.
void CheckLanguage(const std::string& language);

// Runs the query. `diagnostics` receives the SQL trace and warnings (such as
// a catalogue without the detail table). Throws RuntimeFailure for what the
// program cannot work around: the module, the catalogue, a failed call.
QueryOutcome RunQuery(const QueryOptions& options, std::ostream& diagnostics);

}  // namespace appdetail::host
