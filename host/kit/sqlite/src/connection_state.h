// What one connection shares with its recordsets: the statement cache, the
// latest failure text, the time limit and the statement behind date texts.
// SqliteDatabase owns it; each recordset reaches it while it holds its
// reference on the database.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

#include "appdetail/hostkit/sqlite_handles.h"
#include "appdetail/hostkit/text.h"
#include "statement_cache.h"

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
    void ClearError() noexcept { lastError_.clear(); }
    // Records a failure text (the error is lost quietly without memory).
    void SetError(const char* text) noexcept;
    // "statement <what>: <SQLite's message> [<its code>] in: <sql>".
    void SetSqliteError(const char* what, const char* sql) noexcept;
    void SetSqliteError(const char* what, const wchar16* sql) noexcept;

    // 0 removes the bound.
    void SetTimeLimit(uint32_t milliseconds) noexcept;
    uint32_t timeLimit() const noexcept { return timeLimit_; }
    bool TimeLimitReached() const noexcept {
        return timeLimit_ != 0 && std::chrono::steady_clock::now() >= deadline_;
    }

    // Julian day of a date text, by SQLite's julianday(); false when SQLite
    // does not read the text as a date.
    bool JulianDay(const wchar16* text, size_t units, double* day) noexcept;

private:
    sqlite3* connection_;
    StatementCache cache_;  // declared first among the statements' owners
    std::string lastError_;
    Statement julianDay_;  // "SELECT julianday(?1)", compiled at its first use
    uint32_t timeLimit_ = 0;  // milliseconds; 0: none
    std::chrono::steady_clock::time_point deadline_{};
};

}  // namespace appdetail::hostkit
