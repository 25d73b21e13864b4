// What one connection shares with its recordsets: the statement cache, the
// latest failure text and reason, the statement hook, the time limit and the
// statement behind date texts.
// SqliteDatabase owns it; each recordset reaches it while it holds its
// reference on the database.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

#include "appdetail/hostkit/sqlite_handles.h"
#include "appdetail/hostkit/statement_event.h"
#include "appdetail/hostkit/text.h"
#include "statement_cache/statement_cache.h"

namespace appdetail::hostkit {

class ConnectionState {
public:
    explicit ConnectionState(sqlite3* connection) noexcept
        : connection_(connection), cache_(connection, kDefaultStatementCacheCapacity) {}
    ConnectionState(const ConnectionState&) = delete;
    ConnectionState& operator=(const ConnectionState&) = delete;

    sqlite3* connection() const noexcept { return connection_; }
    StatementCache& cache() noexcept { return cache_; }

    const std::string& lastError() const noexcept { return lastError_; }
    // The latest failure's reason without the statement's text, and SQLite's
    // extended code for it (0: the kit's own refusal).
    const std::string& lastReason() const noexcept { return lastReason_; }
    int lastCode() const noexcept { return lastCode_; }
    void ClearError() noexcept {
        lastError_.clear();
        lastReason_.clear();
        lastCode_ = 0;
    }
    // Records a failure text, which is its reason too (the error is lost
    // quietly without memory).
    void SetError(const char* text) noexcept;
    // "statement <what>: <reason> in: <sql>", the reason being SQLite's
    // message, its code's text and what it means for a catalogue.
    void SetSqliteError(const char* what, const char* sql) noexcept;
    void SetSqliteError(const char* what, const wchar16* sql) noexcept;
    // A script's failure: SQLite's message (null: its code's text) and code.
    void SetScriptError(const char* message, int code) noexcept;

    // The statement hook (empty: none) and the number of the latest
    // ExecuteQuery, which its recordset's events carry.
    void SetHook(StatementHook hook) noexcept { hook_.swap(hook); }
    bool hooked() const noexcept { return static_cast<bool>(hook_); }
    uint64_t NextStatement() noexcept { return ++statements_; }
    // Hands the hook an event for the latest failure (outcome from its code).
    void Notify(StatementStage stage, uint64_t statement, const ModuleStatement* recognized, const wchar16* sql,
                const wchar16* column, HRESULT result, bool onRow, uint32_t units = 0) noexcept;

    // 0 removes the bound. Once reached, it stays reached (no clock is read
    // again) until the next SetTimeLimit.
    void SetTimeLimit(uint32_t milliseconds) noexcept;
    uint32_t timeLimit() const noexcept { return timeLimit_; }
    bool TimeLimitReached() const noexcept {
        if (timeLimit_ == 0) return false;
        if (!reached_ && std::chrono::steady_clock::now() >= deadline_) reached_ = true;
        return reached_;
    }

    // The wait for another connection's lock (SQLite's busy handler): up to
    // the busy timeout, and never past the time limit. WaitForLock answers
    // true after a short sleep (try again), false to give up; `attempt` is
    // SQLite's count of tries for this lock, 0 first.
    void SetBusyTimeout(uint32_t milliseconds) noexcept { busyTimeout_ = milliseconds; }
    uint32_t busyTimeout() const noexcept { return busyTimeout_; }
    bool WaitForLock(int attempt) noexcept;

    // The bytes of the values handed out (GetString's texts, each as the
    // UTF-16 units and terminator a caller makes room for) since the bound
    // was set (0: none). Charge adds `bytes` and answers true, or, when they
    // would pass the bound, charges nothing and answers false: from then on
    // no statement or step runs, as past the time limit, until the next
    // SetValueMemoryLimit.
    void SetValueMemoryLimit(uint64_t bytes) noexcept;
    uint64_t valueMemoryLimit() const noexcept { return valueMemoryLimit_; }
    uint64_t valuesHandedOut() const noexcept { return valuesHandedOut_; }
    bool Charge(uint64_t bytes) noexcept;
    // The text of the bound's refusal: "the memory limit of 256 MiB for the
    // values handed out ran out".
    std::string ValueMemoryReason() const;
    // A value refused as it would pass the bound.
    void SetValueMemoryError(const wchar16* column) noexcept;

    // Past the time limit or the bound on the values handed out: no
    // statement or step runs. SetStopError records which of the two
    // refused the statement or step `before` (the text `sql`, when given).
    bool Stopped() const noexcept { return valueMemoryReached_ || TimeLimitReached(); }
    void SetStopError(const char* before, const wchar16* sql) noexcept;

    // Read transactions: Begin and End tell the state, so that a failure
    // that made SQLite roll the read back is kept as the reason why.
    void SetInReadTransaction(bool inside) noexcept;
    bool inReadTransaction() const noexcept { return inReadTransaction_; }
    // Empty while the read stands; else the failure that ended it.
    const std::string& rollbackCause() const noexcept { return rollbackCause_; }

    // Julian day of a date text, by SQLite's julianday(); false when SQLite
    // does not read the text as a date.
    bool JulianDay(const wchar16* text, size_t units, double* day) noexcept;

private:
    // SQLite's message with its code's name, what it means, and the rollback
    // it caused kept as such.
    std::string Explain(const std::string& message, int code);

    sqlite3* connection_;
    StatementCache cache_;  // declared first among the statements' owners
    std::string lastError_;
    std::string lastReason_;
    int lastCode_ = 0;
    StatementHook hook_;
    uint64_t statements_ = 0;
    bool inReadTransaction_ = false;
    std::string rollbackCause_;
    Statement julianDay_;     // "SELECT julianday(?1)", compiled at its first use
    uint32_t timeLimit_ = 0;  // milliseconds; 0: none
    std::chrono::steady_clock::time_point deadline_{};
    mutable bool reached_ = false;
    uint64_t valueMemoryLimit_ = 0;  // bytes; 0: none
    uint64_t valuesHandedOut_ = 0;
    bool valueMemoryReached_ = false;
    uint32_t busyTimeout_ = 0;         // milliseconds
    bool busyCutByTimeLimit_ = false;  // the latest wait ended as the time limit ran out
};

}  // namespace appdetail::hostkit
