// The statement cache of one connection: the prepared statements of earlier
// queries, kept once their recordsets are gone and reused for later query
// texts of the same shape.
//
// Accepted statement shapes (statement_template.h has the lexer's rules):
//   - Turned into parameters: the integer and string literals of a single
//     SELECT outside its select list and outside ORDER BY, GROUP BY, LIMIT
//     and OFFSET. "... WHERE ApplicationID = 7 AND Language = 'en-US'" is
//     kept as "... WHERE ApplicationID = ?1 AND Language = ?2" with 7 and
//     'en-US' bound; every text that differs from it only there shares it.
//   - Left as written (the statement is still cached, under that spelling):
//     literals in a select list at any depth (an expression's text names its
//     result column), hex, real and blob literals, integers beyond 64 bits,
//     comments and spacing.
//   - Run uncached (Acquire answers null; the caller compiles the text as it
//     stands): anything but a single SELECT (DDL, PRAGMA, DML, WITH, EXPLAIN,
//     a second statement); a literal in ORDER BY, GROUP BY, LIMIT or OFFSET;
//     OVER, FILTER, WINDOW, IS [NOT] DISTINCT FROM; parameters of the text's
//     own; whatever the lexer is unsure of; a template that does not compile
//     (a string literal where SQLite takes a name, "FROM 't'"); the cache
//     turned off (capacity 0); no memory.
//
// A statement belongs to one user at a time: Acquire hands it out of the
// cache and Return brings it back, so an open recordset's statement never
// serves a second query. Threads: Acquire, SetCapacity and Statistics are for
// the connection's thread; Return may come on any thread (a recordset's last
// Release). The idle lists and the templates' use counts are guarded by a
// spin lock that cannot fail, so that every member stays noexcept.
//
// Finding a statement: the query's text is matched against the shapes of
// the last few templates made (kKnownShapes), which leads straight to the
// template's idle statements; a text of no recent shape is lexed and its
// template looked up by its text. A template lives while a statement of it
// (idle or handed out) or a remembered shape uses it.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <unordered_map>

#include "appdetail/hostkit/sqlite_handles.h"
#include "appdetail/hostkit/statement_cache_statistics.h"
#include "appdetail/hostkit/text.h"
#include "statement_cache/prepared_statement.h"
#include "statement_cache/statement_template.h"

namespace appdetail::hostkit {

// One template's record: its text, its idle statements (most recently kept
// first, through nextOfTemplate) and how many statements and known shapes
// use it; it goes when the last of them does.
struct CachedTemplate {
    WideText key;
    PreparedStatement* idle = nullptr;
    uint32_t uses = 0;
};

// Where a query's statement came from.
enum class StatementSource {
    Hit,   // an idle statement of its template
    Miss,  // its template, compiled now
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

    // The statement for `sql` with its literals bound, from an idle one of
    // its template (Hit) or compiled from the template (Miss); an Own lease
    // when the text runs uncached (see above). The query is counted by the
    // lease's source. Nothing is written to the connection's error state.
    StatementLease Acquire(const wchar16* sql) noexcept;

    // A Hit or Miss whose first step failed (its statement already given
    // back): the query runs from its own text after all, and counts so.
    void GiveWay(const StatementLease& failed) noexcept;
    // The module's statement the text given to the latest Acquire is, when
    // its shape told (a known module shape); else null.
    const ModuleStatement* Recognized() const noexcept { return recognizedValid_ ? &recognized_ : nullptr; }

    // Takes back a statement Acquire or Adopt handed out: a template's
    // statement is reset and kept as the most recently used (the least
    // recently used beyond the capacity are finalized); any other, and one
    // whose latest step failed, is finalized. Null is ignored.
    void Return(PreparedStatement* statement) noexcept;

    // Wraps a statement compiled from a query's own text, to be finalized
    // when it comes back; null (the statement finalized) without memory.
    static PreparedStatement* Adopt(Statement statement) noexcept;

    // 0 finalizes every idle statement and keeps none from then on.
    void SetCapacity(uint32_t capacity) noexcept;
    StatementCacheStatistics Statistics() const noexcept;

private:
    // The spin lock over the idle lists and the templates' use counts.
    class Hold {
    public:
        explicit Hold(const StatementCache& cache) noexcept;
        ~Hold();
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

    private:
        std::atomic_flag& flag_;
    };

    // A template seen lately: its shape, and the template it makes. The
    // latest query's text is matched against these before it is lexed, and
    // a match leads straight to the template's idle statements.
    struct Known {
        TemplateShape shape;
        CachedTemplate* made = nullptr;
    };
    static constexpr size_t kKnownShapes = 8;

    // The lease, counted by its source.
    StatementLease Lease(PreparedStatement* statement, StatementSource source) noexcept;
    uint64_t& CountOf(StatementSource source) noexcept;

    // The template of `sql`, its literals in shape_; null when the text runs
    // uncached. May throw std::bad_alloc.
    CachedTemplate* Recognize(const wchar16* sql);
    // The template of key shape_.key, made when there is none, with one more
    // use. May throw std::bad_alloc.
    CachedTemplate* UseTemplate();
    PreparedStatement* TakeIdle(CachedTemplate* made) noexcept;
    PreparedStatement* CompileTemplate(CachedTemplate* made) noexcept;
    // Finalizes a statement that is not kept, dropping its template's use.
    void Discard(PreparedStatement* statement) noexcept;
    // With the lock held: one use fewer; a template left unused is removed.
    void DropUse(CachedTemplate* made) noexcept;
    void Keep(PreparedStatement* statement) noexcept;
    void Trim() noexcept;

    sqlite3* connection_;
    uint32_t capacity_;
    StatementTemplate shape_;  // the latest query's template; its storage is reused
    Known known_[kKnownShapes];
    size_t knownCount_ = 0;  // known_[0] is the latest matched or made
    WideText literal_;       // a text literal with '' while it is bound
    ModuleStatement recognized_;  // the latest text's, when recognizedValid_
    bool recognizedValid_ = false;
    // Templates with a statement (idle or handed out) or a known shape, by key.
    std::unordered_map<std::basic_string_view<wchar16>, std::unique_ptr<CachedTemplate>> templates_;
    PreparedStatement* newest_ = nullptr;  // every idle statement, most recently kept first
    PreparedStatement* oldest_ = nullptr;
    uint32_t idle_ = 0;
    mutable std::atomic_flag busy_ = ATOMIC_FLAG_INIT;
    StatementCacheStatistics counts_{};
};

}  // namespace appdetail::hostkit
