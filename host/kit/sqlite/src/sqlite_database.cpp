#include "appdetail/hostkit/sqlite_database.h"

#include <sqlite3.h>

#include <cstring>
#include <mutex>
#include <new>
#include <utility>

#include "appdetail/hostkit/sqlite_recordset.h"
#include "appdetail/hostkit/text.h"
#include "statement_cache.h"
#include "statement_template.h"

namespace appdetail::hostkit {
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

// SQLite's reason for a failed open, with the system's when there is one
// ("No such file or directory", "Permission denied", "Is a directory").
std::string OpenReason(sqlite3* connection, int code) {
    std::string reason = connection != nullptr ? sqlite3_errmsg(connection) : sqlite3_errstr(code);
    int system = connection != nullptr ? sqlite3_system_errno(connection) : 0;
    if (system != 0) reason += std::string(" (") + std::strerror(system) + ")";
    return reason;
}

HRESULT Refuse(std::string* error, HRESULT code, const std::string& text) {
    if (error != nullptr) *error = text;
    return code;
}

// Binds a template's literals to its statement's parameters.
bool BindLiterals(sqlite3_stmt* statement, const StatementTemplate& shape, WideText& text) noexcept {
    int parameter = 0;
    for (const TemplateLiteral& literal : shape.literals) {
        ++parameter;
        int code = SQLITE_OK;
        if (literal.kind == TemplateLiteral::Kind::Integer) {
            code = sqlite3_bind_int64(statement, parameter, literal.integer);
        } else {
            const wchar16* units = literal.text;
            size_t count = literal.units;
            if (literal.doubledQuotes) {
                try {
                    LiteralText(literal, text);
                } catch (...) {
                    return false;
                }
                units = text.data();
                count = text.size();
            }
            code = sqlite3_bind_text16(statement, parameter, units, static_cast<int>(count * sizeof(wchar16)),
                                       SQLITE_TRANSIENT);
        }
        if (code != SQLITE_OK) return false;
    }
    return true;
}

}  // namespace

struct SqliteDatabase::Prepared {
    // A recordset may give its statement back on any thread, while this
    // connection runs a query on another: the cache takes a lock.
    std::mutex lock;
    StatementCache cache{kDefaultStatementCacheCapacity};
    StatementTemplate shape;  // the latest query's template; its storage is reused
    WideText literal;         // a text literal with '' while it is bound
    Statement julianDay;      // "SELECT julianday(?1)", compiled at its first use
    StatementCacheStatistics counts{};
};

SqliteDatabase::SqliteDatabase(Connection connection, std::unique_ptr<Prepared> prepared) noexcept
    : connection_(std::move(connection)), prepared_(std::move(prepared)) {}

SqliteDatabase::~SqliteDatabase() = default;

HRESULT SqliteDatabase::Adopt(Connection connection, SqliteDatabase** database, std::string* error) noexcept {
    sqlite3_busy_timeout(connection.get(), static_cast<int>(kDefaultBusyTimeoutMilliseconds));
    sqlite3_extended_result_codes(connection.get(), 1);
    std::unique_ptr<Prepared> prepared(new (std::nothrow) Prepared);
    SqliteDatabase* made =
        prepared ? new (std::nothrow) SqliteDatabase(std::move(connection), std::move(prepared)) : nullptr;
    if (made == nullptr) {
        try {
            return Refuse(error, E_OUTOFMEMORY, "no memory for the database object");
        } catch (...) {
            return E_OUTOFMEMORY;
        }
    }
    *database = made;
    return S_OK;
}

HRESULT SqliteDatabase::OpenFile(const char* path, OpenMode mode, SqliteDatabase** database,
                                 std::string* error) noexcept {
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

        SqliteDatabase* made = nullptr;
        HRESULT hr = Adopt(std::move(connection), &made, error);
        if (hr < 0) return hr;
        // SQLite reads nothing at open: a real read shows that the file can be
        // read and is an SQLite database.
        if (made->ExecuteScript("SELECT count(*) FROM sqlite_master") < 0) {
            std::string reason = made->LastError();
            made->Release();
            return Refuse(error, E_HOSTKIT_OPEN, "cannot read catalogue " + quoted + ": " + reason);
        }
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

        SqliteDatabase* made = nullptr;
        HRESULT hr = Adopt(std::move(connection), &made, error);
        if (hr < 0) return hr;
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

ULONG APPDETAIL_CALL SqliteDatabase::AddRef() noexcept {
    return refs_.Increment();
}

ULONG APPDETAIL_CALL SqliteDatabase::Release() noexcept {
    uint32_t left = refs_.Decrement();
    if (left == 0) delete this;
    return left;
}

HRESULT APPDETAIL_CALL SqliteDatabase::ExecuteQuery(const wchar16* sql, IHostRecordset** recordset) noexcept {
    lastError_.clear();
    if (sql == nullptr || recordset == nullptr) {
        SetError("ExecuteQuery: null SQL text or recordset address");
        return E_POINTER;
    }
    HRESULT hr = S_OK;
    SqliteRecordset* made = nullptr;
    if (*recordset != nullptr) {
        SetError("ExecuteQuery: the recordset address must hold null on entry");
        hr = E_INVALIDARG;
    } else if (RefuseAfterTimeLimit(sql)) {
        hr = E_HOSTKIT_SQL;
    } else {
        hr = Run(sql, &made);
    }
    if (made != nullptr) *recordset = made;
    Trace(sql, hr, made != nullptr && made->onRow_);
    return hr;
}

HRESULT SqliteDatabase::Run(const wchar16* sql, SqliteRecordset** made) noexcept {
    Statement statement;
    WideText key;
    ResultColumns columns;
    Source source = Source::Own;
    HRESULT hr = AcquireStatement(sql, &statement, &key, &columns, &source);
    if (hr >= 0) hr = SqliteRecordset::Create(this, std::move(statement), std::move(key), std::move(columns), made);
    if (hr < 0 && source != Source::Own) {
        // The text compiled afresh decides: a schema change since the
        // statement was kept, say, shows as it would without the cache.
        lastError_.clear();
        source = Source::Own;
        hr = Compile(sql, &statement);
        if (hr >= 0) hr = SqliteRecordset::Create(this, std::move(statement), WideText(), ResultColumns(), made);
    }
    StatementCacheStatistics& counts = prepared_->counts;
    ++(source == Source::Hit ? counts.hits : source == Source::Miss ? counts.misses : counts.uncached);
    return hr;
}

HRESULT SqliteDatabase::AcquireStatement(const wchar16* sql, Statement* statement, WideText* key,
                                         ResultColumns* columns, Source* source) noexcept {
    *source = Source::Own;
    if (AcquireCached(sql, statement, key, columns, source)) return S_OK;
    return Compile(sql, statement);
}

bool SqliteDatabase::AcquireCached(const wchar16* sql, Statement* statement, WideText* key, ResultColumns* columns,
                                   Source* source) noexcept {
    {
        std::lock_guard<std::mutex> hold(prepared_->lock);
        if (prepared_->cache.capacity() == 0) return false;
    }
    StatementTemplate& shape = prepared_->shape;
    try {
        if (!MakeStatementTemplate(sql, shape)) return false;
    } catch (...) {
        return false;
    }
    bool taken = false;
    {
        std::lock_guard<std::mutex> hold(prepared_->lock);
        taken = prepared_->cache.Take(shape.key, statement, key, columns);
    }
    if (taken) {
        *source = Source::Hit;
    } else {
        // A template that does not compile (a string literal where SQLite
        // takes a name, "FROM 't'") leaves the text to compile as it stands.
        if (Compile(shape.key.c_str(), statement) < 0 ||
            sqlite3_bind_parameter_count(statement->get()) != static_cast<int>(shape.literals.size())) {
            statement->reset();
            lastError_.clear();
            return false;
        }
        try {
            *key = shape.key;
        } catch (...) {
            statement->reset();
            return false;
        }
        *source = Source::Miss;
    }
    if (!BindLiterals(statement->get(), shape, prepared_->literal)) {
        statement->reset();
        key->clear();
        *columns = ResultColumns();  // they named the statement just given up
        *source = Source::Own;
        return false;
    }
    return true;
}

HRESULT SqliteDatabase::Compile(const wchar16* sql, Statement* statement) noexcept {
    sqlite3_stmt* raw = nullptr;
    const void* tail = nullptr;
    int code = sqlite3_prepare16_v2(connection_.get(), sql, -1, &raw, &tail);
    statement->reset(raw);
    if (code != SQLITE_OK) {
        SetSqliteError("does not compile", sql);
        return E_HOSTKIT_SQL;
    }
    if (raw == nullptr) {
        try {
            SetError(("the text holds no statement: '" + ToUtf8(sql) + "'").c_str());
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
                SetError(("one statement per query, but more follows the first in: " + ToUtf8(sql)).c_str());
            } catch (...) {
            }
            return E_HOSTKIT_SQL;
        }
    }
    return S_OK;
}

void SqliteDatabase::ReturnStatement(Statement statement, WideText key, ResultColumns columns) noexcept {
    if (!statement || key.empty()) return;  // finalized here
    sqlite3_stmt* raw = statement.get();
    // A statement whose latest step failed is not kept. The bindings stay
    // until the next use binds every parameter anew.
    if (sqlite3_reset(raw) != SQLITE_OK) return;
    std::lock_guard<std::mutex> hold(prepared_->lock);
    prepared_->cache.Keep(std::move(key), std::move(statement), std::move(columns));
}

void SqliteDatabase::SetStatementCacheCapacity(uint32_t statements) noexcept {
    std::lock_guard<std::mutex> hold(prepared_->lock);
    prepared_->cache.SetCapacity(statements);
}

StatementCacheStatistics SqliteDatabase::CacheStatistics() const noexcept {
    StatementCacheStatistics counts = prepared_->counts;
    std::lock_guard<std::mutex> hold(prepared_->lock);
    counts.idle = prepared_->cache.idle();
    counts.capacity = prepared_->cache.capacity();
    return counts;
}

bool SqliteDatabase::JulianDay(const wchar16* text, size_t units, double* day) noexcept {
    Statement& held = prepared_->julianDay;
    if (!held) {
        sqlite3_stmt* raw = nullptr;
        if (sqlite3_prepare_v2(connection_.get(), "SELECT julianday(?1)", -1, &raw, nullptr) != SQLITE_OK) return false;
        held.reset(raw);
    }
    sqlite3_stmt* raw = held.get();
    const bool read =
        sqlite3_bind_text16(raw, 1, text, static_cast<int>(units * sizeof(wchar16)), SQLITE_TRANSIENT) == SQLITE_OK &&
        sqlite3_step(raw) == SQLITE_ROW && sqlite3_column_type(raw, 0) != SQLITE_NULL;
    if (read) *day = sqlite3_column_double(raw, 0);
    sqlite3_reset(raw);
    sqlite3_clear_bindings(raw);
    return read;
}

HRESULT SqliteDatabase::ExecuteScript(const char* script) noexcept {
    lastError_.clear();
    if (script == nullptr) {
        SetError("ExecuteScript: null script");
        return E_POINTER;
    }
    char* message = nullptr;
    int code = sqlite3_exec(connection_.get(), script, nullptr, nullptr, &message);
    if (code == SQLITE_OK) return S_OK;
    try {
        const std::string reason = sqlite3_errstr(code);
        const std::string text = message != nullptr ? message : reason;
        SetError((text == reason ? text : text + " [" + reason + "]").c_str());
    } catch (...) {
    }
    sqlite3_free(message);
    return E_HOSTKIT_SQL;
}

void SqliteDatabase::SetBusyTimeout(uint32_t milliseconds) noexcept {
    const uint32_t most = static_cast<uint32_t>(INT32_MAX);
    sqlite3_busy_timeout(connection_.get(), static_cast<int>(milliseconds < most ? milliseconds : most));
}

HRESULT SqliteDatabase::BeginReadTransaction() noexcept {
    // BEGIN alone takes no lock; the read that follows takes it now, not at
    // the query's first statement.
    const bool outside = sqlite3_get_autocommit(connection_.get()) != 0;
    const HRESULT hr = ExecuteScript("BEGIN; SELECT count(*) FROM sqlite_master;");
    // A failed read after a BEGIN that worked would leave the transaction
    // open, and with it any lock it holds, for a caller who was told it
    // failed: it goes (never one that was open before), and the read's
    // error stays.
    if (hr < 0 && outside && sqlite3_get_autocommit(connection_.get()) == 0)
        sqlite3_exec(connection_.get(), "ROLLBACK", nullptr, nullptr, nullptr);
    return hr;
}

HRESULT SqliteDatabase::EndReadTransaction() noexcept {
    const HRESULT hr = ExecuteScript("COMMIT;");
    // A read transaction has nothing to keep: one whose COMMIT failed (no
    // memory, say) goes all the same, so that its lock does not outlive it.
    if (hr < 0 && sqlite3_get_autocommit(connection_.get()) == 0)
        sqlite3_exec(connection_.get(), "ROLLBACK", nullptr, nullptr, nullptr);
    return hr;
}

void SqliteDatabase::SetTimeLimit(uint32_t milliseconds) noexcept {
    timeLimit_ = milliseconds;
    deadline_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    sqlite3_progress_handler(connection_.get(), milliseconds == 0 ? 0 : kProgressSteps,
                             milliseconds == 0 ? nullptr : &SqliteDatabase::OnProgress, this);
}

bool SqliteDatabase::TimeLimitReached() const noexcept {
    return timeLimit_ != 0 && std::chrono::steady_clock::now() >= deadline_;
}

int SqliteDatabase::OnProgress(void* database) noexcept {
    return static_cast<SqliteDatabase*>(database)->TimeLimitReached() ? 1 : 0;
}

bool SqliteDatabase::RefuseAfterTimeLimit(const wchar16* sql) noexcept {
    if (!TimeLimitReached()) return false;
    try {
        SetError(("the time limit of " + std::to_string(timeLimit_) + " ms ran out before: " + ToUtf8(sql)).c_str());
    } catch (...) {
        lastError_.clear();
    }
    return true;
}

void SqliteDatabase::SetTraceHook(TraceHook hook) noexcept {
    traceHook_.swap(hook);
}

void SqliteDatabase::SetError(const char* text) noexcept {
    try {
        lastError_ = text;
    } catch (...) {
        lastError_.clear();
    }
}

void SqliteDatabase::SetSqliteError(const char* what, const char* sql) noexcept {
    try {
        sqlite3* connection = connection_.get();
        const int code = sqlite3_extended_errcode(connection);
        std::string text = std::string("statement ") + what + ": " + sqlite3_errmsg(connection) + " [" +
                           sqlite3_errstr(code) + "]";
        if (code == SQLITE_INTERRUPT && TimeLimitReached())
            text += " (the time limit of " + std::to_string(timeLimit_) + " ms ran out)";
        text += std::string(" in: ") + sql;
        SetError(text.c_str());
    } catch (...) {
        lastError_.clear();
    }
}

void SqliteDatabase::SetSqliteError(const char* what, const wchar16* sql) noexcept {
    try {
        SetSqliteError(what, ToUtf8(sql).c_str());
    } catch (...) {
        lastError_.clear();
    }
}

void SqliteDatabase::Trace(const wchar16* sql, HRESULT result, bool onRow) noexcept {
    if (!traceHook_) return;
    try {
        traceHook_(TraceEvent{sql, result, onRow, lastError_.c_str()});
    } catch (...) {
    }
}

}  // namespace appdetail::hostkit
