#include "connection_state.h"

#include <sqlite3.h>

#include <algorithm>

namespace appdetail::hostkit {
namespace {

// Whether the catalogue's header marks it as a WAL database (its read and
// write versions, bytes 18 and 19, are 2).
bool InWalMode(sqlite3* connection) {
    sqlite3_file* file = nullptr;
    // The file object stays SQLite's own and is not closed here; its pMethods is null when no file
    // is open behind it.
    if (sqlite3_file_control(connection, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || file == nullptr ||
        file->pMethods == nullptr)
        return false;
    unsigned char versions[2] = {0, 0};
    // Reads straight from the file, past SQLite's pages and locks, so it can answer although the
    // statement itself failed. A file shorter than 20 bytes gives a short read error, hence false.
    return file->pMethods->xRead(file, versions, 2, 18) == SQLITE_OK && versions[0] == 2 && versions[1] == 2;
}

// What a failure means for a catalogue read, where SQLite's words do not say
// what is wrong or what to do; empty where they do.
std::string Meaning(sqlite3* connection, int code) {
    switch (code) {
        case SQLITE_READONLY_ROLLBACK:
            return "the catalogue has a hot journal: a program stopped in the middle of changing it, and the "
                   "journal beside it must be rolled back before it can be read; open it once with write access "
                   "to it and its folder (the sqlite3 shell will do) to roll the change back";
        // The catalogue itself is open: in WAL mode, what SQLite cannot
        // open is its -wal or -shm file.
        case SQLITE_CANTOPEN:
            if (!InWalMode(connection)) return std::string();
            [[fallthrough]];
        case SQLITE_READONLY_CANTINIT:
        case SQLITE_READONLY_RECOVERY:
        case SQLITE_READONLY_CANTLOCK:
        case SQLITE_READONLY_DIRECTORY:
            return "the catalogue is in WAL mode, and SQLite cannot make or use its -wal and -shm files beside it "
                   "(a read-only folder or medium); copy it to a writable folder, or have it converted once with "
                   "PRAGMA journal_mode=DELETE";
        case SQLITE_TOOBIG:
            return "a value is longer than the limit of " +
                   std::to_string(sqlite3_limit(connection, SQLITE_LIMIT_LENGTH, -1)) + " bytes";
        case SQLITE_NOMEM: return "SQLite ran out of memory (its memory limit, or the system's)";
        default: return std::string();
    }
}

}  // namespace

StatementOutcome OutcomeOfSqliteCode(int code) noexcept {
    // The low byte of an extended code is its primary code: SQLITE_BUSY_SNAPSHOT is 517, and 517 &
    // 0xff is 5, SQLITE_BUSY.
    switch (code & 0xff) {
        case SQLITE_OK:
        case SQLITE_ROW:
        case SQLITE_DONE: return StatementOutcome::Ok;
        case SQLITE_INTERRUPT: return StatementOutcome::Interrupted;
        case SQLITE_BUSY:
        case SQLITE_LOCKED: return StatementOutcome::Busy;
        default: return StatementOutcome::Failed;
    }
}

void ConnectionState::SetError(const char* text) noexcept {
    try {
        lastError_ = text;
        lastReason_ = text;
    } catch (...) {
        lastError_.clear();
        lastReason_.clear();
    }
    // With 0, Notify reports Failed instead of an outcome drawn from an earlier SQLite code.
    lastCode_ = 0;
}

std::string ConnectionState::Explain(const std::string& message, int code) {
    const std::string name = sqlite3_errstr(code);
    std::string reason = message == name ? message : message + " [" + name + "]";
    if ((code & 0xff) == SQLITE_INTERRUPT && TimeLimitReached())
        reason += " (the time limit of " + std::to_string(timeLimit_) + " ms ran out)";
    if ((code & 0xff) == SQLITE_BUSY && busyCutByTimeLimit_)
        reason += " (the time limit of " + std::to_string(timeLimit_) + " ms ran out while waiting for the lock)";
    const std::string meaning = Meaning(connection_, code);
    if (!meaning.empty()) reason += ": " + meaning;
    // SQLite ends a transaction itself after some failures (no memory, a
    // full disk, an I/O error): the first such failure is why the read
    // ends, which its COMMIT would not say.
    if (inReadTransaction_ && rollbackCause_.empty() && sqlite3_get_autocommit(connection_) != 0)
        rollbackCause_ = reason;
    return reason;
}

void ConnectionState::SetSqliteError(const char* what, const char* sql) noexcept {
    // Fetched outside the try, so the code is recorded even when there is no memory for the texts,
    // and Notify can still tell Busy from Failed.
    const int code = sqlite3_extended_errcode(connection_);
    try {
        std::string reason = Explain(sqlite3_errmsg(connection_), code);
        lastError_ = std::string("statement ") + what + ": " + reason + " in: " + sql;
        lastReason_ = std::move(reason);
    } catch (...) {
        lastError_.clear();
        lastReason_.clear();
    }
    lastCode_ = code;
}

void ConnectionState::SetScriptError(const char* message, int code) noexcept {
    try {
        // The message is copied, so the caller may free it afterwards.
        lastReason_ = Explain(message != nullptr ? message : sqlite3_errstr(code), code);
        lastError_ = lastReason_;
    } catch (...) {
        lastError_.clear();
        lastReason_.clear();
    }
    lastCode_ = code;
}

void ConnectionState::SetSqliteError(const char* what, const wchar16* sql) noexcept {
    try {
        SetSqliteError(what, ToUtf8(sql).c_str());
    } catch (...) {
        lastError_.clear();
        lastReason_.clear();
    }
}

void ConnectionState::SetValueMemoryLimit(uint64_t bytes) noexcept {
    valueMemoryLimit_ = bytes;
    valuesHandedOut_ = 0;
    valueMemoryReached_ = false;
}

bool ConnectionState::Charge(uint64_t bytes) noexcept {
    if (valueMemoryLimit_ != 0 && (valueMemoryReached_ || bytes > valueMemoryLimit_ - valuesHandedOut_)) {
        valueMemoryReached_ = true;
        return false;
    }
    valuesHandedOut_ += bytes;
    return true;
}

std::string ConnectionState::ValueMemoryReason() const {
    constexpr uint64_t kMiB = 1024 * 1024;
    const std::string limit = valueMemoryLimit_ % kMiB == 0 ? std::to_string(valueMemoryLimit_ / kMiB) + " MiB"
                                                            : std::to_string(valueMemoryLimit_) + " bytes";
    return "the memory limit of " + limit + " for the values handed out ran out";
}

void ConnectionState::SetValueMemoryError(const wchar16* column) noexcept {
    try {
        lastReason_ = "column '" + ToUtf8(column) + "': " + ValueMemoryReason();
        lastError_ = lastReason_;
    } catch (...) {
        lastError_.clear();
        lastReason_.clear();
    }
    lastCode_ = SQLITE_NOMEM;
}

void ConnectionState::SetStopError(const char* before, const wchar16* sql) noexcept {
    try {
        lastReason_ = valueMemoryReached_ ? ValueMemoryReason()
                                          : "the time limit of " + std::to_string(timeLimit_) + " ms ran out";
        lastError_ = lastReason_ + " before " + before;
        if (sql != nullptr) lastError_ += ": " + ToUtf8(sql);
    } catch (...) {
        lastError_.clear();
        lastReason_.clear();
    }
    lastCode_ = valueMemoryReached_ ? SQLITE_NOMEM : SQLITE_INTERRUPT;
}

void ConnectionState::Notify(StatementStage stage, uint64_t statement, const ModuleStatement* recognized,
                             const wchar16* sql, const wchar16* column, HRESULT result, bool onRow,
                             uint32_t units) noexcept {
    if (!hook_) return;
    const StatementOutcome outcome = result >= 0      ? StatementOutcome::Ok
                                     : lastCode_ != 0 ? OutcomeOfSqliteCode(lastCode_)
                                                      : StatementOutcome::Failed;
    const StatementEvent event{stage,
                               outcome,
                               onRow && result >= 0,
                               statement,
                               sql,
                               recognized,
                               column,
                               result,
                               result >= 0 ? 0 : lastCode_,
                               result >= 0 ? "" : lastReason_.c_str(),
                               units};
    try {
        hook_(event);
    } catch (...) {
    }
}

void ConnectionState::SetTimeLimit(uint32_t milliseconds) noexcept {
    timeLimit_ = milliseconds;
    reached_ = false;
    // The clock starts at this call, not at the next statement. For 0 the deadline is already
    // past, but TimeLimitReached tests timeLimit_ first and returns false.
    deadline_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
}

bool ConnectionState::WaitForLock(int attempt) noexcept {
    if (attempt == 0) busyCutByTimeLimit_ = false;
    if (TimeLimitReached()) {
        busyCutByTimeLimit_ = true;
        return false;
    }
    // Short sleeps first, so that a writer's brief transaction costs
    // little; the wait is the sum of the sleeps asked for, as with SQLite's
    // own handler, so that it is the same through any VFS.
    constexpr int64_t kDelays[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};
    constexpr int64_t kTotals[] = {0, 1, 3, 8, 18, 33, 53, 78, 103, 128, 178, 228};
    constexpr int kLast = sizeof(kDelays) / sizeof(kDelays[0]) - 1;
    const int64_t delay = kDelays[attempt < kLast ? attempt : kLast];
    const int64_t waited = attempt < kLast ? kTotals[attempt] : kTotals[kLast] + delay * (attempt - kLast);
    int64_t sleep = std::min(delay, static_cast<int64_t>(busyTimeout_) - waited);
    if (sleep <= 0) return false;
    if (timeLimit_ != 0) {
        // Never asleep past the time limit: the next call then gives up.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - std::chrono::steady_clock::now()).count();
        sleep = std::max<int64_t>(1, std::min<int64_t>(sleep, left + 1));
    }
    sqlite3_vfs* vfs = nullptr;
    if (sqlite3_file_control(connection_, "main", SQLITE_FCNTL_VFS_POINTER, &vfs) != SQLITE_OK || vfs == nullptr)
        vfs = sqlite3_vfs_find(nullptr);
    if (vfs != nullptr) vfs->xSleep(vfs, static_cast<int>(sleep * 1000));
    return true;
}

void ConnectionState::SetInReadTransaction(bool inside) noexcept {
    inReadTransaction_ = inside;
    // Leaving keeps the cause, because EndReadTransaction first leaves the read and then quotes
    // it.
    if (inside) rollbackCause_.clear();
}

bool ConnectionState::JulianDay(const wchar16* text, size_t units, double* day) noexcept {
    // A failed compile leaves julianDay_ empty, so the next call tries again.
    if (!julianDay_) {
        sqlite3_stmt* raw = nullptr;
        if (sqlite3_prepare_v2(connection_, "SELECT julianday(?1)", -1, &raw, nullptr) != SQLITE_OK) return false;
        julianDay_.reset(raw);
    }
    sqlite3_stmt* raw = julianDay_.get();
    // The length is in bytes: the 10 units of "2024-01-01" bind as 20. julianday() gives NULL for
    // a text it cannot read, which sqlite3_column_double would turn into 0.0, so the type is
    // tested first.
    const bool read =
        sqlite3_bind_text16(raw, 1, text, static_cast<int>(units * sizeof(wchar16)), SQLITE_TRANSIENT) == SQLITE_OK &&
        sqlite3_step(raw) == SQLITE_ROW && sqlite3_column_type(raw, 0) != SQLITE_NULL;
    if (read) *day = sqlite3_column_double(raw, 0);
    // Runs after failures too, since SQLite refuses to bind to a statement still in mid-run; the
    // value is read before, as the reset drops the row.
    sqlite3_reset(raw);
    sqlite3_clear_bindings(raw);
    return read;
}

}  // namespace appdetail::hostkit
