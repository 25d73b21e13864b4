// A host's whole session over a real catalogue file, through the real module
// and the kit: open the file read-only, one read transaction, a query for
// found and missing IDs with texts, every record's packages, a walk through
// every getter, every reference given back. And the one classifier every
// loop over the real database path judges its runs with.
//
// No gtest here: the catalogue fuzzer runs the same session.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "appdetail/appdetail.h"
#include "appdetail/hostkit/record_reader.h"
#include "appdetail/hostkit/sqlite_database.h"
#include "watched_database.h"

namespace reliability {

using ApplicationValues = appdetail::hostkit::ApplicationValues;

// The session's request: found IDs with packages, one of them without, texts
// missing in its language, and an ID the catalogue lacks.
struct SessionRequest {
    std::vector<int32_t> ids{3001, 3008, 9999, 3004, 3011};
    const char* language = "de-DE";
    // None, so that a lock failed from then on costs no waiting; a host
    // beside a concurrent writer keeps the kit's default.
    uint32_t busyTimeoutMilliseconds = 0;
    bool readTransaction = true;
};

struct SessionOutcome {
    bool opened = false;
    std::string openError;                     // the kit's reason when it refused the file
    HRESULT result = S_OK;                     // QueryApplicationDetails
    std::vector<ApplicationValues> records;    // with their packages
    std::vector<int32_t> missingApplications;  // the posted report's
    std::vector<int32_t> missingStrings;
    // Every statement the module ran, the steps it took on it, and whether
    // the kit answered a failure on it.
    std::vector<StatementRun> statements;
    int kitFailures = 0;  // every failure the kit answered
    std::vector<std::string> failureTexts;
    // Broken contracts, whatever the fault: a recordset or reference left,
    // a getter answering what it may not, a report that does not decode.
    std::vector<std::string> contractFaults;
};

// Creates `path` (replacing it) as the kit's schema and sample in the given
// journal mode ("delete" or "wal") and page size (0: SQLite's default), and
// closes it. Empty on success, else why.
std::string MakeSampleCatalogue(const std::string& path, const char* journalMode, int pageSize = 0);

// The whole session over `path`, with a service from `factory`.
SessionOutcome RunSession(CreateServiceObjectFunction factory, const std::string& path,
                          const SessionRequest& request = {});

// The session over a connection the caller holds, which may be shared by
// several threads: `serialize` (when not null) is held around every call
// that reaches it, the kit's connections being for one thread at a time.
// The request's busy timeout is not applied.
SessionOutcome RunSessionOn(CreateServiceObjectFunction factory, appdetail::hostkit::SqliteDatabase* kit,
                            const SessionRequest& request, std::mutex* serialize);

// Judges `run` against `healthy` (the same session on the same catalogue
// with nothing failing). Allowed, for every requested ID: its right values,
// reported missing, or unanswered (neither) with a kit failure kept; a value
// may be absent, a package list short or refused, and a string reported
// missing, only when the kit answered a failure. A refused open must say why.
// Never a wrong value, an ID answered twice or out of turn, or a broken
// contract. With `valuesMayDiffer` (a corrupted file, whose changed bytes
// SQLite cannot always tell from data) values and missing reports are not
// compared; the accounting and the contracts still are. Answers every
// violation found, none when the run is allowed.
std::vector<std::string> Classify(const SessionOutcome& healthy, const SessionOutcome& run,
                                  const SessionRequest& request = {}, bool valuesMayDiffer = false);

// The violations on one line each, for a failure message.
std::string Describe(const std::vector<std::string>& violations, const SessionOutcome& run);

}  // namespace reliability
