// The program's JSON output: one document per run, its keys in a fixed
// order. Record values use the names of the interfaces' values
// (ApplicationID, Name, ..., DetailURL; Language, ..., ConfigString), in the
// order of the field tables (appdetail/hostkit/record_fields.h); an absent
// value is null. The document's own keys are lower camel case.
#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "query/query_result.h"

namespace appdetail::host {

using Json = nlohmann::ordered_json;

// The first key of every document the program writes, "schemaVersion": the
// version of the JSON Schemas in host/program/schemas. Raised with any change
// of a document's keys or value types, and the schemas with it.
// 3: the missing data carries "names" (what each missing ID stands for).
constexpr int kJsonSchemaVersion = 3;
// report decode without --db: its document as it was before "names".
constexpr int kReportDecodeWithoutNamesSchemaVersion = 2;
// The query document of a run with a list of languages (--lang de-AT,de):
// it carries "fallbackLanguages", "fallback" and the records'
// "textLanguages" as well. A run in one language writes the document of
// kJsonSchemaVersion, unchanged.
constexpr int kFallbackJsonSchemaVersion = 4;

// {"schemaVersion", "catalogue", "language", "clientTag", "requested",
//  "found", "records", "requestId", "missingData", "postedReport",
//  "unanswered", "unreadableValues", "incompletePackages", "failures",
//  "timedOut", "readError", "result"}. A non-finite ReleaseDateValue or Price
// is the string "Infinity", "-Infinity" or "NaN", so that it differs from an
// absent null. A record ends with what of it could not be read, from its
// account (`accounts[i]` for `records[i]`; none: all read): "unreadable"
// when some value could not be, and with its packages "packagesIncomplete".
Json QueryJson(const QueryOutcome& outcome, const std::vector<ApplicationValues>& records,
               const std::vector<RecordAccount>& accounts = {});

// Writes JsonText(QueryJson(outcome, records)) to `out` as the query runs,
// byte for byte, one record at a time.
std::unique_ptr<QueryWriter> JsonQueryWriter(std::ostream& out);

// {"requestId", "clientTag", "language", "applications", "strings",
//  "messages", "bytes"}, and "names" when the missing data has them.
Json MissingDataJson(const MissingData& missing);
// {"detailTable", "tableExists", "applications": [{"id", "hasRow"}],
//  "strings": [{"id", "references": [{"application", "field"}],
//  "moreReferences"}], "unnamedApplications", "unnamedStrings"}.
Json MissingNamesJson(const MissingNames& names);

// The document as text, indented, with a final newline; never fails on
// text: bytes that are not UTF-8 become U+FFFD.
std::string JsonText(const Json& document);

// {"name": "S_DATA_MISSING", "code": "0x02000001", "success": true}.
Json ResultJson(HRESULT result);

}  // namespace appdetail::host
