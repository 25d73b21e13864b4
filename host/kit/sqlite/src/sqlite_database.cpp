#include "appdetail/hostkit/sqlite_database.h"

#include <sqlite3.h>

#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <utility>

#if defined(_WIN32)
#include <windows.h>
#endif

#include "appdetail/hostkit/sqlite_recordset.h"
#include "appdetail/hostkit/system_error.h"
#include "appdetail/hostkit/text.h"
#include "connection_state.h"
#include "statement_cache/prepared_statement.h"
#include "statement_cache/statement_cache.h"

namespace appdetail::hostkit {

static_assert(kHeapOnly<SqliteDatabase> && kHeapOnly<SqliteRecordset>, "made by Create alone, gone by Release alone");

namespace {

// How many steps of SQLite's machine run between two looks at the clock: a
// few microseconds' work, so that a time limit is kept closely.
constexpr int kProgressSteps = 1000;

// SQLite reads "file:..." as a URI when its build allows URIs, and
// ":memory:" as no file at all; "./" in front makes either a plain name.
std::string PlainPath(const char* path) {
    const std::string plain = path;
    if (plain.rfind("file:", 0) == 0 || plain == ":memory:") return "./" + plain;
    return plain;
}

int OpenFlags(OpenMode mode) {
    switch (mode) {
        case OpenMode::ReadOnly: return SQLITE_OPEN_READONLY;
        case OpenMode::ReadWrite: return SQLITE_OPEN_READWRITE;
        case OpenMode::Create: return SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    }
    return SQLITE_OPEN_READONLY;
}

// The system's words for the error number SQLite kept: errno off Windows,
// GetLastError() on Windows.
std::string SystemErrorText(int system) {
#if defined(_WIN32)
    return WindowsErrorText(static_cast<unsigned long>(system));
#else
    return std::strerror(system);
#endif
}

// SQLite's reason for a failed open, with the system's when there is one
// ("No such file or directory", "Permission denied", "Is a directory").
std::string OpenReason(sqlite3* connection, int code) {
    std::string reason = connection != nullptr ? sqlite3_errmsg(connection) : sqlite3_errstr(code);
    int system = connection != nullptr ? sqlite3_system_errno(connection) : 0;
    if (system != 0) reason += " (" + SystemErrorText(system) + ")";
    return reason;
}

// A PRAGMA's one integer answer, or -1.
sqlite3_int64 PragmaNumber(sqlite3* connection, const char* pragma) {
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(connection, pragma, -1, &raw, nullptr) != SQLITE_OK) return -1;
    const Statement statement(raw);
    return raw != nullptr && sqlite3_step(raw) == SQLITE_ROW ? sqlite3_column_int64(raw, 0) : -1;
}

// What SQLite's page cache takes per page beyond the page itself (its
// header and the B-tree's page state), rounded up.
constexpr sqlite3_int64 kPageCacheOverheadBytes = 256;
// SQLite's default cache, in KiB (cache_size -2000).
constexpr sqlite3_int64 kDefaultPageCacheKib = 2000;

// The page cache sized for the whole file within the heap limit
// (kPageCacheRoomPages). Without an answer from the file it stays as it is.
void SizePageCache(sqlite3* connection) {
    sqlite3_exec(connection, "PRAGMA mmap_size = 0", nullptr, nullptr, nullptr);
    const sqlite3_int64 pages = PragmaNumber(connection, "PRAGMA page_count");
    const sqlite3_int64 pageSize = PragmaNumber(connection, "PRAGMA page_size");
    if (pages < 0 || pageSize <= 0) return;
    const sqlite3_int64 limit = sqlite3_hard_heap_limit64(-1);
    const sqlite3_int64 budget = limit > 0 ? limit / 2 : static_cast<sqlite3_int64>(kPageCacheBytesWithoutHeapLimit);
    const sqlite3_int64 perPage = pageSize + kPageCacheOverheadBytes;
    sqlite3_int64 wanted = pages + kPageCacheRoomPages;
    if (wanted > budget / perPage) wanted = budget / perPage;
    if (wanted * perPage <= kDefaultPageCacheKib * 1024) return;
    const std::string pragma = "PRAGMA cache_size = " + std::to_string(wanted);
    sqlite3_exec(connection, pragma.c_str(), nullptr, nullptr, nullptr);
}

HRESULT Refuse(std::string* error, HRESULT code, const std::string& text) {
    if (error != nullptr) *error = text;
    return code;
}

}  // namespace

SqliteDatabase::SqliteDatabase(Connection connection, std::unique_ptr<ConnectionState> state) noexcept
    : connection_(std::move(connection)), state_(std::move(state)) {}

SqliteDatabase::~SqliteDatabase() = default;

SqliteDatabase* SqliteDatabase::Create(Connection connection, const ConnectionSettings& settings) noexcept {
    sqlite3* raw = connection.get();
    sqlite3_extended_result_codes(raw, 1);
    // Files of unknown origin, as SQLite's own advice for them has it: no
    // statement may corrupt the file, and the schema's views and triggers
    // may call no function with side effects.
    sqlite3_db_config(raw, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(raw, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    std::unique_ptr<ConnectionState> state(new (std::nothrow) ConnectionState(raw));
    SqliteDatabase* made = state ? new (std::nothrow) SqliteDatabase(std::move(connection), std::move(state)) : nullptr;
    if (made == nullptr) return nullptr;
    made->SetBusyTimeout(settings.busyTimeoutMilliseconds);
    made->SetValueLengthLimit(settings.valueLengthLimit);
    made->SetTimeLimit(settings.timeLimitMilliseconds);
    made->SetValueMemoryLimit(settings.valueMemoryLimit);
    return made;
}

HRESULT SqliteDatabase::OpenFile(const char* path, OpenMode mode, SqliteDatabase** database,
                                 std::string* error) noexcept {
    return OpenFile(path, mode, ConnectionSettings{}, database, error);
}

HRESULT SqliteDatabase::OpenFile(const char* path, OpenMode mode, const ConnectionSettings& settings,
                                 SqliteDatabase** database, std::string* error) noexcept {
    if (database != nullptr) *database = nullptr;
    try {
        if (path == nullptr || database == nullptr) return Refuse(error, E_POINTER, "null path or database address");
        const std::string quoted = std::string("'") + path + "'";
        // SQLite would open a private temporary database for "".
        if (path[0] == 0) return Refuse(error, E_HOSTKIT_OPEN, "cannot open catalogue '': the path is empty");
        sqlite3* raw = nullptr;
        int code = sqlite3_open_v2(PlainPath(path).c_str(), &raw, OpenFlags(mode), nullptr);
        Connection connection(raw);  // a failed open still hands a handle to close
        if (code != SQLITE_OK)
            return Refuse(error, E_HOSTKIT_OPEN, "cannot open catalogue " + quoted + ": " + OpenReason(raw, code));

        SqliteDatabase* made = Create(std::move(connection), settings);
        if (made == nullptr) return Refuse(error, E_OUTOFMEMORY, "no memory for the database object");
        // SQLite reads nothing at open: a real read shows that the file can be
        // read and is an SQLite database.
        if (made->ExecuteScript("SELECT count(*) FROM sqlite_schema") < 0) {
            std::string reason = made->LastError();
            made->Release();
            return Refuse(error, E_HOSTKIT_OPEN, "cannot read catalogue " + quoted + ": " + reason);
        }
        SizePageCache(made->handle());
        *database = made;
        return S_OK;
    } catch (...) {
        return E_OUTOFMEMORY;
    }
}

HRESULT SqliteDatabase::OpenMemory(const char* script, OpenMode mode, SqliteDatabase** database,
                                   std::string* error) noexcept {
    if (database != nullptr) *database = nullptr;
    try {
        if (script == nullptr || database == nullptr)
            return Refuse(error, E_POINTER, "null script or database address");
        sqlite3* raw = nullptr;
        int code = sqlite3_open_v2(":memory:", &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        Connection connection(raw);
        if (code != SQLITE_OK)
            return Refuse(error, E_HOSTKIT_OPEN, "cannot open an in-memory catalogue: " + OpenReason(raw, code));

        SqliteDatabase* made = Create(std::move(connection), ConnectionSettings{});
        if (made == nullptr) return Refuse(error, E_OUTOFMEMORY, "no memory for the database object");
        if (made->ExecuteScript(script) < 0 ||
            (mode == OpenMode::ReadOnly && made->ExecuteScript("PRAGMA query_only = ON") < 0)) {
            std::string reason = made->LastError();
            made->Release();
            return Refuse(error, E_HOSTKIT_OPEN, "cannot build the in-memory catalogue: " + reason);
        }
        *database = made;
        return S_OK;
    } catch (...) {
        return E_OUTOFMEMORY;
    }
}

HRESULT APPDETAIL_CALL SqliteDatabase::ExecuteQuery(const wchar16* sql, IHostRecordset** recordset) noexcept {
    state_->ClearError();
    if (sql == nullptr || recordset == nullptr) {
        state_->SetError("ExecuteQuery: null SQL text or recordset address");
        return E_POINTER;
    }
    const uint64_t number = state_->NextStatement();
    HRESULT hr = S_OK;
    SqliteRecordset* made = nullptr;
    // Recognized once, in one pass over the text, for the cache, this
    // event and its recordset's later ones; not at all when neither the
    // cache nor a hook would use it.
    std::optional<ModuleStatement> recognized;
    if (state_->hooked() || state_->cache().on()) recognized = RecognizeTerminatedStatement(sql);
    if (*recordset != nullptr) {
        state_->SetError("ExecuteQuery: the recordset address must hold null on entry");
        hr = E_INVALIDARG;
    } else if (state_->Stopped()) {
        // Past the limit no statement reaches SQLite: a refusal costs the
        // same whatever the statement would have done.
        state_->SetStopError("the statement", sql);
        hr = E_HOSTKIT_SQL;
    } else {
        hr = Run(sql, recognized ? &*recognized : nullptr, number, &made);
    }
    if (made != nullptr) *recordset = made;
    if (state_->hooked()) {
        if (made != nullptr) made->recognized_ = recognized;
        state_->Notify(StatementStage::Execute, number, recognized ? &*recognized : nullptr, sql, nullptr, hr,
                       made != nullptr && made->IsEOF() == 0);
    }
    return hr;
}

HRESULT SqliteDatabase::Run(const wchar16* sql, const ModuleStatement* recognized, uint64_t number,
                            SqliteRecordset** made) noexcept {
    StatementCache& cache = state_->cache();
    const StatementLease lease = cache.Acquire(recognized);
    if (lease.statement == nullptr) return RunOwnText(sql, number, made);
    if (SqliteRecordset::Open(this, state_.get(), lease.statement, number, made) >= 0) return S_OK;
    // The text compiled afresh decides: a schema change since the
    // statement was kept, say, shows as it would without the cache.
    state_->ClearError();
    cache.GiveWay(lease);
    return RunOwnText(sql, number, made);
}

HRESULT SqliteDatabase::RunOwnText(const wchar16* sql, uint64_t number, SqliteRecordset** made) noexcept {
    Statement statement;
    HRESULT hr = Compile(sql, &statement);
    if (hr < 0) return hr;
    PreparedStatement* own = StatementCache::Adopt(std::move(statement));
    if (own == nullptr) {
        state_->SetError("no memory for a recordset");
        return E_OUTOFMEMORY;
    }
    return SqliteRecordset::Open(this, state_.get(), own, number, made);
}

HRESULT SqliteDatabase::Compile(const wchar16* sql, Statement* statement) noexcept {
    sqlite3_stmt* raw = nullptr;
    const void* tail = nullptr;
    int code = sqlite3_prepare16_v2(connection_.get(), sql, -1, &raw, &tail);
    statement->reset(raw);
    if (code != SQLITE_OK) {
        state_->SetSqliteError("does not compile", sql);
        return E_HOSTKIT_SQL;
    }
    if (raw == nullptr) {
        try {
            state_->SetError(("the text holds no statement: '" + ToUtf8(sql) + "'").c_str());
        } catch (...) {
        }
        return E_HOSTKIT_SQL;
    }
    // SQLite compiles the first statement only and would drop the rest
    // silently; a text with a second statement is refused instead.
    if (tail != nullptr && *static_cast<const wchar16*>(tail) != 0) {
        sqlite3_stmt* next = nullptr;
        code = sqlite3_prepare16_v2(connection_.get(), tail, -1, &next, nullptr);
        Statement second(next);
        if (code != SQLITE_OK || next != nullptr) {
            statement->reset();
            try {
                state_->SetError(("one statement per query, but more follows the first in: " + ToUtf8(sql)).c_str());
            } catch (...) {
            }
            return E_HOSTKIT_SQL;
        }
    }
    return S_OK;
}

void SqliteDatabase::SetStatementCacheCapacity(uint32_t statements) noexcept {
    state_->cache().SetCapacity(statements);
}

StatementCacheStatistics SqliteDatabase::CacheStatistics() const noexcept {
    return state_->cache().Statistics();
}

const std::string& SqliteDatabase::LastError() const noexcept {
    return state_->lastError();
}

HRESULT SqliteDatabase::ExecuteScript(const char* script) noexcept {
    state_->ClearError();
    if (script == nullptr) {
        state_->SetError("ExecuteScript: null script");
        return E_POINTER;
    }
    char* message = nullptr;
    int code = sqlite3_exec(connection_.get(), script, nullptr, nullptr, &message);
    if (code == SQLITE_OK) return S_OK;
    state_->SetScriptError(message, sqlite3_extended_errcode(connection_.get()));
    sqlite3_free(message);
    return E_HOSTKIT_SQL;
}

void SqliteDatabase::SetBusyTimeout(uint32_t milliseconds) noexcept {
    const uint32_t most = static_cast<uint32_t>(INT32_MAX);
    state_->SetBusyTimeout(milliseconds < most ? milliseconds : most);
    // SQLite's own handler (sqlite3_busy_timeout) would wait out its whole
    // timeout past the time limit.
    sqlite3_busy_handler(connection_.get(), milliseconds == 0 ? nullptr : &SqliteDatabase::OnBusy, state_.get());
}

void SqliteDatabase::SetValueLengthLimit(uint32_t bytes) noexcept {
    const uint32_t most = static_cast<uint32_t>(INT32_MAX);
    sqlite3_limit(connection_.get(), SQLITE_LIMIT_LENGTH,
                  static_cast<int>(bytes == 0     ? 1
                                   : bytes < most ? bytes
                                                  : most));
}

HRESULT SqliteDatabase::BeginReadTransaction() noexcept {
    // BEGIN alone takes no lock; the read that follows takes it now, not at
    // the query's first statement.
    const bool outside = sqlite3_get_autocommit(connection_.get()) != 0;
    const HRESULT hr = ExecuteScript("BEGIN; SELECT count(*) FROM sqlite_schema;");
    // A failed read after a BEGIN that worked would leave the transaction
    // open, and with it any lock it holds, for a caller who was told it
    // failed: it goes (never one that was open before), and the read's
    // error stays.
    if (hr < 0 && outside && sqlite3_get_autocommit(connection_.get()) == 0)
        sqlite3_exec(connection_.get(), "ROLLBACK", nullptr, nullptr, nullptr);
    state_->SetInReadTransaction(hr >= 0);
    return hr;
}

HRESULT SqliteDatabase::EndReadTransaction() noexcept {
    const bool begun = state_->inReadTransaction();
    state_->SetInReadTransaction(false);
    if (begun && sqlite3_get_autocommit(connection_.get()) != 0) {
        // SQLite rolled the read back itself: COMMIT would only say that no
        // transaction is active, not why.
        state_->ClearError();
        try {
            const std::string& cause = state_->rollbackCause();
            state_->SetError(("SQLite ended the read early and rolled it back, after: " +
                              (cause.empty() ? std::string("a failure of an earlier statement") : cause))
                                 .c_str());
        } catch (...) {
        }
        return E_HOSTKIT_SQL;
    }
    const HRESULT hr = ExecuteScript("COMMIT;");
    // A read transaction has nothing to keep: one whose COMMIT failed (no
    // memory, say) goes all the same, so that its lock does not outlive it.
    if (hr < 0 && sqlite3_get_autocommit(connection_.get()) == 0)
        sqlite3_exec(connection_.get(), "ROLLBACK", nullptr, nullptr, nullptr);
    return hr;
}

void SqliteDatabase::SetTimeLimit(uint32_t milliseconds) noexcept {
    state_->SetTimeLimit(milliseconds);
    sqlite3_progress_handler(connection_.get(), milliseconds == 0 ? 0 : kProgressSteps,
                             milliseconds == 0 ? nullptr : &SqliteDatabase::OnProgress, state_.get());
}

bool SqliteDatabase::TimeLimitReached() const noexcept {
    return state_->TimeLimitReached();
}

void SqliteDatabase::SetValueMemoryLimit(uint64_t bytes) noexcept {
    state_->SetValueMemoryLimit(bytes);
}

uint64_t SqliteDatabase::ValuesHandedOut() const noexcept {
    return state_->valuesHandedOut();
}

int SqliteDatabase::OnBusy(void* state, int attempt) noexcept {
    return static_cast<ConnectionState*>(state)->WaitForLock(attempt) ? 1 : 0;
}

int SqliteDatabase::OnProgress(void* state) noexcept {
    return static_cast<ConnectionState*>(state)->TimeLimitReached() ? 1 : 0;
}

void SqliteDatabase::SetStatementHook(StatementHook hook) noexcept {
    state_->SetHook(std::move(hook));
}

}  // namespace appdetail::hostkit
