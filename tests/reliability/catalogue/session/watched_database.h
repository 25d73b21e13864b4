// WatchedDatabase: an IHostDatabase between the module and the kit's
// SqliteDatabase that passes every call through and keeps what a fault loop
// judges by: every failure the kit answered (with its error text), and the
// recordsets still open. A kit fault that hides itself (an error answered as
// success, a failed step answered as the end of the rows) shows as a loss with
// no failure kept, which the session's classifier refuses.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "appdetail/host_database.h"
#include "appdetail/hostkit/host_database_base.h"
#include "appdetail/hostkit/ref_count.h"
#include "appdetail/hostkit/sqlite_database.h"

namespace reliability {

struct StatementRun {
    std::string sql;
    int steps = 1;
    bool failed = false;
};

class WatchedDatabase final : public appdetail::hostkit::HostDatabaseBase {
public:
    // Takes over the caller's reference on `kit`; starts with one reference,
    // the caller's.
    explicit WatchedDatabase(appdetail::hostkit::SqliteDatabase* kit) noexcept;

    ULONG APPDETAIL_CALL AddRef() noexcept override;
    ULONG APPDETAIL_CALL Release() noexcept override;
    HRESULT APPDETAIL_CALL ExecuteQuery(const wchar16* sql, IHostRecordset** recordset) noexcept override;

    // Every failure the kit answered: "<call>: <the kit's error text>". A
    // NULL value read (E_HOSTDB_NULLVALUE) is no failure.
    std::vector<std::string> Failures() const;
    int failureCount() const noexcept { return failureCount_.load(); }
    // Every statement the module ran, in order, with the steps it took (its
    // first and each MoveNext) and whether the kit answered a failure on it:
    // what a corrupt file's oracle replays.
    std::vector<StatementRun> Statements() const;
    void NoteStep(size_t statement) noexcept;

    int openRecordsets() const noexcept { return open_.load(); }
    int mostOpenAtOnce() const noexcept { return mostOpen_.load(); }
    appdetail::hostkit::SqliteDatabase* kit() const noexcept { return kit_; }

    // For the recordsets: a failed call and its text, and a recordset given back.
    void NoteFailure(const char* call, HRESULT result, size_t statement = SIZE_MAX) noexcept;
    void NoteClosed() noexcept { --open_; }

private:
    ~WatchedDatabase();

    appdetail::hostkit::RefCount refs_;
    appdetail::hostkit::SqliteDatabase* kit_;
    mutable std::mutex lock_;  // the failures; recordsets may go on any thread
    std::vector<std::string> failures_;
    std::vector<StatementRun> statements_;
    std::atomic<int> failureCount_{0};
    std::atomic<int> open_{0};
    std::atomic<int> mostOpen_{0};
};

}  // namespace reliability
