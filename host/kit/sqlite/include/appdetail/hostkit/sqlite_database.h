// SqliteDatabase: the host's catalogue connection, IHostDatabase over one
// SQLite connection. Hand it to the module with IServiceContext::SetDatabase
// (which adopts the reference you pass) and read recordsets from it yourself
// through the same interface.
//
//   SqliteDatabase* db = nullptr;
//   std::string error;
//   if (SqliteDatabase::OpenFile("catalogue.db", OpenMode::ReadOnly, &db, &error) < 0) { report error }
//   context->SetDatabase(db);   // the module now owns that reference
//
// Ownership: every SqliteDatabase starts with one reference, its opener's.
// Each recordset it hands out holds one more reference on it, so the
// connection closes when the last reference of either kind is gone, whatever
// the order of the releases.
//
// Threads: AddRef and Release (of the database and of its recordsets) may
// come on any thread; a recordset's last Release hands its statement back to
// the statement cache under a lock that never fails. Every other method of
// the database and of its recordsets is for one thread at a time (one
// connection, no locking): the thread that runs the module's query.
//
// Services on several threads may share one SqliteDatabase when the host
// holds one lock of its own around every call that reaches it (a query,
// GetPackages, the read transaction); the releases of the module's records,
// collections and services may run outside that lock. Or give each thread a
// connection of its own: connections to one file need no lock between them.
//
// No method throws: the interface methods and the C++ extras alike answer
// allocation failure with a result (E_OUTOFMEMORY where nothing more
// specific applies).
//
// Statement cache (on by default, kDefaultStatementCacheCapacity statements):
// ExecuteQuery keeps the statements of the module's statements
// (module_protocol.h) once their recordsets are gone, one compiled statement
// per kind and table with the ID and language bound as parameters, and
// reuses them for later statements of the same kind on the same table: the
// module's pattern (the same few queries, one ID apart) then compiles each
// query once. Every other text is compiled for its call and finalized after
// it, as every text is with the cache off. Answers, results and error texts
// are the same either way (an error inside a later row names the statement
// with its ID and language filled back in). An open recordset's statement
// is never shared. The idle statements are reset, so they hold no lock on a
// catalogue file; each costs a few kilobytes. SetStatementCacheCapacity(0)
// turns the cache off.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "appdetail/host_database.h"
#include "appdetail/hostkit/host_database_base.h"
#include "appdetail/hostkit/ref_counted_object.h"
#include "appdetail/hostkit/result_codes.h"
#include "appdetail/hostkit/sqlite_handles.h"
#include "appdetail/hostkit/statement_cache_statistics.h"
#include "appdetail/hostkit/statement_event.h"
#include "appdetail/hostkit/text.h"

namespace appdetail::hostkit {

enum class OpenMode {
    ReadOnly,   // queries only: nothing in the catalogue can change
    ReadWrite,  // an existing catalogue that statements may change
    Create,     // read-write; a missing file is made as an empty catalogue
};

// How long a statement waits for a lock another connection holds on the
// catalogue file: long enough for a writer's short transaction to end.
constexpr uint32_t kDefaultBusyTimeoutMilliseconds = 5000;

// The longest value (text or BLOB, in bytes) a connection reads unless told
// otherwise: far beyond any real catalogue text, far below what would
// exhaust a 32-bit program's memory once converted.
constexpr uint32_t kDefaultValueLengthLimit = 16u * 1024 * 1024;

// The page cache of a connection to a catalogue file (OpenFile) is sized for
// the whole file, so that a query reads each page of it from the file at
// most once: as many pages as the file has at the open, and
// kPageCacheRoomPages more for a file that grows, but never more memory than
// half of SQLite's heap limit (sqlite3_hard_heap_limit64) takes, or
// kPageCacheBytesWithoutHeapLimit where the program set none; never less
// than SQLite's default. The cache fills only as pages are read. Reads stay
// reads into that cache: memory-mapped I/O stays off (mmap_size 0), as
// SQLite advises for files of unknown origin.
constexpr uint32_t kPageCacheRoomPages = 64;
constexpr uint64_t kPageCacheBytesWithoutHeapLimit = 256u * 1024 * 1024;

// How a connection treats its file from the first read on. Every catalogue
// file is taken for untrusted input, as SQLite advises for files of unknown
// origin: defensive mode (no statement can corrupt the file), an untrusted
// schema (a view or trigger may call no function with side effects), and a
// bound on the length of every value (longer ones fail the statement that
// meets them, "string or blob too big").
struct ConnectionSettings {
    uint32_t busyTimeoutMilliseconds = kDefaultBusyTimeoutMilliseconds;
    uint32_t timeLimitMilliseconds = 0;                    // 0: none (SetTimeLimit)
    uint32_t valueLengthLimit = kDefaultValueLengthLimit;  // bytes (SetValueLengthLimit)
    uint64_t valueMemoryLimit = 0;                         // bytes; 0: none (SetValueMemoryLimit)
};

class SqliteRecordset;
class ConnectionState;

class SqliteDatabase final : public RefCountedObject<SqliteDatabase, HostDatabaseBase> {
public:
    // Opens the catalogue file at `path` (UTF-8), always as a plain path:
    // "file:x.db" names a file of that name, never a URI, and ":memory:" a
    // file too.
    //   On success: S_OK, *database holds one reference, the caller's.
    //   E_POINTER     null path or null database address.
    //   E_HOSTKIT_OPEN the path is empty, the file is missing (ReadOnly, ReadWrite), cannot be
    //                 opened or read, or is not an SQLite database. The file
    //                 is checked with a real read of its table list, since
    //                 SQLite reads nothing at open. *error (when not null)
    //                 then names the path and SQLite's reason.
    //   E_OUTOFMEMORY no memory for the object.
    // On failure *database is null. A zero-byte file is an empty catalogue to
    // SQLite, and opens as one. Statements wait up to
    // kDefaultBusyTimeoutMilliseconds for a lock another connection holds on
    // the file before failing as "locked" (SetBusyTimeout).
    static HRESULT OpenFile(const char* path, OpenMode mode, SqliteDatabase** database, std::string* error) noexcept;
    // The same, with `settings` in force before the file is first read (the
    // plain form takes the defaults).
    static HRESULT OpenFile(const char* path, OpenMode mode, const ConnectionSettings& settings,
                            SqliteDatabase** database, std::string* error) noexcept;

    // Builds a private in-memory catalogue by running `script` (UTF-8, any
    // number of statements). With OpenMode::ReadOnly the connection is made
    // query-only once the script has run; ReadWrite and Create leave it
    // writable. Results as OpenFile; a script that fails gives
    // E_HOSTKIT_OPEN with SQLite's message in *error.
    static HRESULT OpenMemory(const char* script, OpenMode mode, SqliteDatabase** database,
                              std::string* error) noexcept;

    // Slots 0 and 1, AddRef and Release (RefCountedObject): each answers the
    // new count; the object goes at 0.
    // Slots 2 to 8: not used by the module; each answers E_NOTIMPL (HostDatabaseBase).

    // Slot 9: compiles `sql` (one statement, UTF-16, NUL-terminated), steps it
    // to its first row and stores a SqliteRecordset holding one reference, the
    // caller's, at *recordset. A statement with no row gives a recordset at
    // its end (IsEOF non-zero); a statement that changes the catalogue runs
    // at this first step.
    //   S_OK           a recordset was stored.
    //   E_POINTER      sql or recordset is null; nothing written, no event.
    //   E_INVALIDARG   *recordset was not null on entry: it is left as it
    //                  was, so that no reference the caller holds is lost.
    //   E_HOSTKIT_SQL  the text does not compile, holds no statement, holds
    //                  more than one, or the first step fails (constraint,
    //                  read-only catalogue, ...), or the time limit has run
    //                  out (SetTimeLimit). LastError() tells why.
    //   E_OUTOFMEMORY  no memory for the recordset.
    // On every failure *recordset stays null: the kit never hands a recordset
    // back with a negative result. Any number of recordsets may be open at
    // once; each keeps its own statement.
    HRESULT APPDETAIL_CALL ExecuteQuery(const wchar16* sql, IHostRecordset** recordset) noexcept override;

    // Runs a script of statements (UTF-8) to its end, for tools that create
    // or change a catalogue. S_OK, E_POINTER for null, or E_HOSTKIT_SQL with
    // LastError() set; statements before the failing one stay done.
    HRESULT ExecuteScript(const char* script) noexcept;

    // The text of the latest failure on this connection or its recordsets:
    // SQLite's message with the statement concerned, an unknown column, a
    // value a reader refused. ExecuteQuery and ExecuteScript clear it on
    // entry; a NULL value read is no failure and leaves it alone.
    const std::string& LastError() const noexcept;

    // Installs the hook that sees every statement's outcome (statement_event.h;
    // an empty one removes it): for a host's accounting and SQL trace. It
    // runs on the calling thread inside ExecuteQuery, MoveNext and the
    // readers; an exception it throws is swallowed.
    void SetStatementHook(StatementHook hook) noexcept;

    // Sets how many idle statements the cache keeps, finalizing the least
    // recently used beyond that; 0 turns the cache off (statements then go
    // when their recordsets go). Statements of open recordsets are not
    // affected until they come back. Never fails.
    void SetStatementCacheCapacity(uint32_t statements) noexcept;
    StatementCacheStatistics CacheStatistics() const noexcept;

    // How long a statement waits for another connection's lock before it
    // fails as "locked"; 0 fails at once. The wait ends when the time limit
    // runs out too (SetTimeLimit), the failure's reason then saying so.
    // Never fails.
    void SetBusyTimeout(uint32_t milliseconds) noexcept;

    // The longest value, in bytes, a statement may read or make (at least 1;
    // kDefaultValueLengthLimit from the open). A statement meeting a longer
    // one fails. Never fails.
    void SetValueLengthLimit(uint32_t bytes) noexcept;

    // One read transaction around a host's query, so that every statement
    // of it sees one state of the catalogue: Begin takes the read lock at
    // once (waiting up to the busy timeout for a writer), and keeps it, so
    // that no writer can commit in between, until End. Either answers S_OK
    // or E_HOSTKIT_SQL with LastError() set; Begin inside a transaction
    // fails. Give every recordset back before End. When SQLite ended the
    // read itself after a failure (no memory, an I/O error), End fails with
    // that failure as the reason.
    HRESULT BeginReadTransaction() noexcept;
    HRESULT EndReadTransaction() noexcept;

    // Bounds the time of everything the connection runs from now on by
    // `milliseconds` (0 removes the bound). Past it, a running statement is
    // interrupted (SQLite's progress handler checks the clock every few
    // thousand steps of its machine), a wait for another connection's lock
    // gives up, and every further ExecuteQuery and MoveNext fails at once
    // with E_HOSTKIT_SQL, LastError() saying that the time limit ran out.
    // Never fails.
    void SetTimeLimit(uint32_t milliseconds) noexcept;
    // True once the time limit set last has run out.
    bool TimeLimitReached() const noexcept;

    // Bounds the memory that what the connection hands out can make its
    // caller hold: the texts of GetString, each counted once per column of
    // a row, at the UTF-16 size with the terminator that the caller makes
    // room for, from now on (0 removes the bound; the count starts again).
    // The text that would pass the bound is refused (E_OUTOFMEMORY, the
    // statement hook told), and from then on every ExecuteQuery and
    // MoveNext fails at once with E_HOSTKIT_SQL, LastError() saying that
    // the memory limit ran out: a host's query stops there, as at its time
    // limit. Never fails.
    void SetValueMemoryLimit(uint64_t bytes) noexcept;
    // The bytes counted since the bound was last set.
    uint64_t ValuesHandedOut() const noexcept;

    // The connection, for tools that need SQLite's own API. Owned by this
    // object; valid while it lives.
    sqlite3* handle() const noexcept { return connection_.get(); }

private:
    friend RefCountedObject;  // the last Release deletes it
    SqliteDatabase(Connection connection, std::unique_ptr<ConnectionState> state) noexcept;
    ~SqliteDatabase();
    // The object over `connection` with one reference, the caller's, its
    // settings in force from the first read, or null without memory (the
    // connection then closes).
    static SqliteDatabase* Create(Connection connection, const ConnectionSettings& settings) noexcept;

    // Makes the recordset over the query's statement: a kept or template
    // statement from the cache, else the text compiled as it stands. A
    // cached statement whose first step fails gives way to the query's own
    // text, so that results and error texts are those of the uncached path.
    // `recognized` is the module's statement the text is, or null.
    HRESULT Run(const wchar16* sql, const ModuleStatement* recognized, uint64_t number,
                SqliteRecordset** made) noexcept;
    HRESULT Compile(const wchar16* sql, Statement* statement) noexcept;
    HRESULT RunOwnText(const wchar16* sql, uint64_t number, SqliteRecordset** made) noexcept;

    static int OnProgress(void* state) noexcept;
    static int OnBusy(void* state, int attempt) noexcept;

    Connection connection_;
    std::unique_ptr<ConnectionState> state_;  // its statements go before the connection
};

}  // namespace appdetail::hostkit
