// The statement cache of one connection: the prepared statements of the
// module's statements (appdetail/hostkit/module_protocol.h), kept once their
// recordsets are gone and reused for the next statement of the same kind on
// the same table.
//
// What it caches: exactly the texts the recognizer takes for one of the
// module's statements. Such a statement is compiled once per kind and table
// from the contract's pieces, with ?1 where the ID stands and ?2 where the
// lookup's language literal stands (a probe, which has neither, is its own
// text), and the ID and language are bound (the language as the module
// sent it, its doubled quotes one). Every other text is none of the
// cache's business: Acquire answers an Own lease and the caller compiles the
// text for its one call and finalizes it after. So does a module statement
// whose template does not compile (a negative detail table number), and
// every statement when the cache is off (capacity 0) or out of memory.
//
// Finding a statement costs no look at the text: the caller has recognized
// it (one pass), and the entry of its kind and table is the one used last
// for that kind, else one of the few others.
//
// A statement belongs to one user at a time: Acquire hands it out of the
// cache and Return brings it back, so an open recordset's statement never
// serves a second query. Threads: Acquire, GiveWay, SetCapacity and
// Statistics are for the connection's thread; Return may come on any
// thread (a recordset's last Release may). The entries' idle lists and use
// counts are guarded by a std::mutex, held for a few pointer moves; its lock
// cannot fail on a mutex that lives and that the caller does not hold, so
// every member stays noexcept.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "appdetail/hostkit/module_protocol.h"
#include "appdetail/hostkit/sqlite_handles.h"
#include "appdetail/hostkit/statement_cache_statistics.h"
#include "statement_cache/prepared_statement.h"

namespace appdetail::hostkit {

// The statements of one kind on one table: those idle (most recently kept
// first, through PreparedStatement::nextIdle), and how many there are, idle
// or handed out. It goes with the last of them.
struct CachedEntry {
    StatementKind kind;
    int32_t table;
    PreparedStatement* idle = nullptr;
    uint32_t uses = 0;
};

// Where a query's statement came from.
enum class StatementSource {
    Hit,   // an idle statement of its entry
    Miss,  // compiled now for its entry
    Own,   // none from the cache: the query compiles its own text
};

// A statement Acquire hands out, and where it came from. A statement is
// given back with Return; an Own lease carries none.
struct StatementLease {
    PreparedStatement* statement = nullptr;
    StatementSource source = StatementSource::Own;
};

class StatementCache {
public:
    StatementCache(sqlite3* connection, uint32_t capacity) noexcept : connection_(connection), capacity_(capacity) {}
    ~StatementCache();
    StatementCache(const StatementCache&) = delete;
    StatementCache& operator=(const StatementCache&) = delete;

    // True unless the capacity is 0: only then is a recognized statement
    // worth asking for.
    bool on() const noexcept { return capacity_ != 0; }

    // The statement for the module's `statement` (null: a text of no
    // module statement) with its parameters bound, from an idle one of its
    // entry (Hit) or compiled for it (Miss); an Own lease when the text runs
    // uncached (see above). The query is counted by the lease's source.
    // Nothing is written to the connection's error state.
    StatementLease Acquire(const ModuleStatement* statement) noexcept;

    // A Hit or Miss whose first step failed (its statement already given
    // back): the query runs from its own text after all, and counts so.
    void GiveWay(const StatementLease& failed) noexcept;

    // Takes back a statement Acquire or Adopt handed out: an entry's
    // statement is reset and kept as the most recently used (the least
    // recently kept beyond the capacity are finalized); any other, and one
    // whose latest step failed, is finalized. Null is ignored.
    void Return(PreparedStatement* statement) noexcept;

    // Wraps a statement compiled from a query's own text, to be finalized
    // when it comes back; null (the statement finalized) without memory.
    static PreparedStatement* Adopt(Statement statement) noexcept;

    // 0 finalizes every idle statement and keeps none from then on.
    void SetCapacity(uint32_t capacity) noexcept;
    StatementCacheStatistics Statistics() const noexcept;

private:
    StatementLease Lease(PreparedStatement* statement, StatementSource source) noexcept;
    uint64_t& CountOf(StatementSource source) noexcept;

    // With the lock held: the entry of the statement's kind and table, made
    // when there is none, with one more use; null without memory.
    CachedEntry* UseEntry(const ModuleStatement& statement) noexcept;
    // The entry's statement, compiled from the contract's pieces; null when
    // it does not compile.
    PreparedStatement* Compile(CachedEntry* entry) noexcept;
    // Finalizes a statement that is not kept, dropping its entry's use.
    void Discard(PreparedStatement* statement) noexcept;
    // With the lock held: one use fewer; an entry left unused is removed.
    void DropUse(CachedEntry* entry) noexcept;
    // With the lock held: finalizes the least recently kept statements
    // beyond the capacity.
    void Trim() noexcept;

    sqlite3* connection_;
    uint32_t capacity_;
    std::vector<std::unique_ptr<CachedEntry>> entries_;
    CachedEntry* latest_[kStatementKinds] = {};  // the entry each kind used last
    uint32_t idle_ = 0;
    uint64_t clock_ = 0;  // counts the statements kept
    mutable std::mutex lock_;
    StatementCacheStatistics counts_{};
};

}  // namespace appdetail::hostkit
