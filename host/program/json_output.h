// The program's JSON output: one document per run, its keys in a fixed
// order. Record values use the names of the interfaces' values
// (ApplicationID, Name, ..., DetailURL; Language, ..., ConfigString); an
// absent value is null. The document's own keys are lower camel case.
#pragma once

#include <vector>

#include <nlohmann/json.hpp>

#include "query_result.h"

namespace appdetail::host {

using Json = nlohmann::ordered_json;

// {"catalogue", "language", "clientTag", "requested", "found", "records",
//  "requestId", "missingData", "result"}.
Json QueryJson(const QueryOutcome& outcome);

// {"requestId", "clientTag", "language", "applications", "strings",
//  "messages", "bytes"}.
Json MissingDataJson(const MissingData& missing);

// {"name": "S_DATA_MISSING", "code": "0x02000001", "success": true}.
Json ResultJson(HRESULT result);

}  // namespace appdetail::host
