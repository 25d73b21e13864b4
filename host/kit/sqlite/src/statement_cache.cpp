/*
 * Serves SQL text with prepared statements whose literals have become parameters, so queries that
 * differ only in their literals share one compilation. Acquire recognizes the text's shape, takes
 * an idle statement with that template key or compiles one, and binds the literals; Return resets
 * it and puts it back. An idle statement stands both in index_, by hash, and in a list ordered by
 * when it was kept, and the busy_ flag guards both. A statement handed out is in neither, so it
 * has one owner until it returns.
 */
#include "statement_cache.h"

#include <sqlite3.h>

#include <algorithm>
#include <functional>
#include <new>
#include <string_view>
#include <thread>
#include <utility>

namespace appdetail::hostkit {
namespace {

size_t HashOf(const WideText& key) noexcept {
    return std::hash<std::basic_string_view<wchar16>>()(std::basic_string_view<wchar16>(key));
}

// Binds the template's literals to the statement's parameters, skipping
// those bound to the same value last time (a reset keeps the bindings).
// `scratch` holds a text literal with its '' made one quote.
bool BindLiterals(PreparedStatement& prepared, const StatementTemplate& shape, WideText& scratch) noexcept {
    using Kind = PreparedStatement::Bound::Kind;
    sqlite3_stmt* raw = prepared.statement.get();
    try {
        prepared.bound.resize(shape.literals.size());
    } catch (...) {
        return false;
    }
    for (size_t i = 0; i < shape.literals.size(); ++i) {
        const TemplateLiteral& literal = shape.literals[i];
        PreparedStatement::Bound& bound = prepared.bound[i];
        // SQLite numbers parameters from 1: literals 5 and 'ab' go to ?1 and ?2, and a next use
        // with 5 and 'cd' binds only ?2.
        const int parameter = static_cast<int>(i + 1);
        if (literal.kind == TemplateLiteral::Kind::Integer) {
            if (bound.kind == Kind::Integer && bound.number == literal.integer) continue;
            bound.kind = Kind::None;  // unknown until the bind succeeds
            if (sqlite3_bind_int64(raw, parameter, literal.integer) != SQLITE_OK) return false;
            bound.kind = Kind::Integer;
            bound.number = literal.integer;
            continue;
        }
        std::basic_string_view<wchar16> units(literal.text, literal.units);
        if (literal.doubledQuotes) {
            try {
                LiteralText(literal, scratch);
            } catch (...) {
                return false;
            }
            units = scratch;
        }
        if (bound.kind == Kind::Text && units == bound.text) continue;
        bound.kind = Kind::None;
        try {
            bound.text.assign(units);
        } catch (...) {
            return false;
        }
        // SQLITE_TRANSIENT makes SQLite copy the text, since units may view scratch, which the
        // next literal with doubled quotes overwrites. The length is in bytes, twice the units.
        if (sqlite3_bind_text16(raw, parameter, units.data(), static_cast<int>(units.size() * sizeof(wchar16)),
                                SQLITE_TRANSIENT) != SQLITE_OK)
            return false;
        bound.kind = Kind::Text;
    }
    return true;
}

}  // namespace

// Not re-entrant: a thread that already holds the flag would spin here forever, so Link, Unlink
// and Trim leave the locking to their callers.
StatementCache::Hold::Hold(const StatementCache& cache) noexcept : flag_(cache.busy_) {
    // Held for a few pointer moves: another thread waits its turn briefly.
    while (flag_.test_and_set(std::memory_order_acquire)) std::this_thread::yield();
}

StatementCache::Hold::~Hold() {
    flag_.clear(std::memory_order_release);
}

StatementCache::~StatementCache() {
    while (oldest_ != nullptr) {
        PreparedStatement* statement = oldest_;
        Unlink(statement);
        delete statement;
    }
}

// Null means there is no statement from a template: the capacity is 0, the text gives no template,
// the template does not compile, or a bind or an allocation failed. hit is written only once a
// template is recognized.
PreparedStatement* StatementCache::Acquire(const wchar16* sql, bool* hit) noexcept {
    {
        Hold hold(*this);
        if (capacity_ == 0) return nullptr;
    }
    const Known* known = nullptr;
    try {
        known = Recognize(sql);
    } catch (...) {
        return nullptr;
    }
    if (known == nullptr) return nullptr;
    PreparedStatement* statement = TakeIdle(known->hash, known->key);
    *hit = statement != nullptr;
    if (statement == nullptr) statement = CompileTemplate(*known);
    if (statement == nullptr) return nullptr;
    if (!BindLiterals(*statement, shape_, literal_)) {
        delete statement;
        return nullptr;
    }
    return statement;
}

// The result points into known_ and holds only until the next call, which may reorder the slots.
// shape_.literals ends up with this text's literals either way, but shape_.key is renewed only for
// a new shape, so the key must come from the result.
const StatementCache::Known* StatementCache::Recognize(const wchar16* sql) {
    for (size_t i = 0; i < knownCount_; ++i) {
        if (!MatchTemplateShape(sql, known_[i].shape, shape_.literals)) continue;
        // The latest first: the next query is most likely of its shape.
        std::rotate(known_, known_ + i, known_ + i + 1);
        return &known_[0];
    }
    if (!MakeStatementTemplate(sql, shape_)) return nullptr;
    // The new shape takes the place of the one matched longest ago.
    if (knownCount_ < kKnownShapes) ++knownCount_;
    // With three shapes known and room for more, slot 3 comes to the front and slots 0 to 2 move
    // back by one; once the array is full, its last slot is reused.
    std::rotate(known_, known_ + knownCount_ - 1, known_ + knownCount_);
    Known& made = known_[0];
    try {
        RecordTemplateShape(sql, shape_, made.shape);
        made.key = shape_.key;
    } catch (...) {
        made.shape.between.clear();  // matches nothing
        throw;
    }
    made.hash = HashOf(made.key);
    return &made;
}

PreparedStatement* StatementCache::TakeIdle(size_t hash, const WideText& key) noexcept {
    Hold hold(*this);
    auto [first, last] = index_.equal_range(hash);
    for (; first != last; ++first) {
        PreparedStatement* statement = first->second;
        // Different keys can share a hash, so the key itself decides.
        if (statement->key != key) continue;
        index_.erase(first);
        Unlink(statement);
        return statement;
    }
    return nullptr;
}

PreparedStatement* StatementCache::CompileTemplate(const Known& known) noexcept {
    sqlite3_stmt* raw = nullptr;
    const void* tail = nullptr;
    const int code = sqlite3_prepare16_v2(connection_, known.key.c_str(), -1, &raw, &tail);
    Statement compiled(raw);
    // A template that does not compile, or whose parameters are not the
    // literals taken out, leaves the text to compile as it stands.
    if (code != SQLITE_OK || raw == nullptr ||
        sqlite3_bind_parameter_count(raw) != static_cast<int>(shape_.literals.size()))
        return nullptr;
    // Only the first statement of a text is compiled, so anything left after it, even one space,
    // turns the template down.
    if (tail != nullptr && *static_cast<const wchar16*>(tail) != 0) return nullptr;
    PreparedStatement* statement = new (std::nothrow) PreparedStatement;
    if (statement == nullptr) return nullptr;
    try {
        statement->key = known.key;
    } catch (...) {
        delete statement;
        return nullptr;
    }
    statement->hash = known.hash;
    statement->statement = std::move(compiled);
    return statement;
}

// The key stays empty, which makes Return delete the statement instead of keeping it. Without
// memory the answer is null and the statement ends with the parameter.
PreparedStatement* StatementCache::Adopt(Statement statement) noexcept {
    PreparedStatement* adopted = new (std::nothrow) PreparedStatement;
    if (adopted != nullptr) adopted->statement = std::move(statement);
    return adopted;
}

void StatementCache::Return(PreparedStatement* statement) noexcept {
    if (statement == nullptr) return;
    // A statement whose latest step failed is not kept. The bindings stay
    // for the next use, which binds only the literals that changed.
    const bool keep = !statement->key.empty() && sqlite3_reset(statement->statement.get()) == SQLITE_OK;
    {
        Hold hold(*this);
        if (keep && capacity_ > 0) {
            try {
                // This is the step that can throw, so it comes before Link: a failure leaves the
                // statement in neither structure and still non-null, to be deleted below.
                index_.emplace(statement->hash, statement);
                Link(statement);
                statement = nullptr;
            } catch (...) {
            }
            Trim();
        }
    }
    delete statement;  // finalizes it; null when kept
}

void StatementCache::SetCapacity(uint32_t capacity) noexcept {
    Hold hold(*this);
    capacity_ = capacity;
    Trim();
}

StatementCacheStatistics StatementCache::Statistics() const noexcept {
    StatementCacheStatistics counts = counts_;
    Hold hold(*this);
    counts.idle = static_cast<uint32_t>(index_.size());
    counts.capacity = capacity_;
    return counts;
}

void StatementCache::Link(PreparedStatement* statement) noexcept {
    statement->older = newest_;
    statement->newer = nullptr;
    if (newest_ != nullptr) newest_->newer = statement;
    newest_ = statement;
    if (oldest_ == nullptr) oldest_ = statement;
}

// A missing neighbour means the statement is at that end, so newest_ or oldest_ moves instead.
// With A, B, C from oldest to newest, removing C makes B the newest and clears its newer.
void StatementCache::Unlink(PreparedStatement* statement) noexcept {
    (statement->newer != nullptr ? statement->newer->older : newest_) = statement->older;
    (statement->older != nullptr ? statement->older->newer : oldest_) = statement->newer;
    statement->newer = statement->older = nullptr;
}

// The caller holds the lock. Several entries may share the hash, so the pointer picks the one to
// erase, and it goes before the delete so that index_ keeps no dead pointer. Capacity 0 empties
// the cache.
void StatementCache::Trim() noexcept {
    while (index_.size() > capacity_) {
        PreparedStatement* statement = oldest_;
        auto [first, last] = index_.equal_range(statement->hash);
        for (; first != last; ++first) {
            if (first->second == statement) {
                index_.erase(first);
                break;
            }
        }
        Unlink(statement);
        delete statement;  // finalized under the lock: brief, and rare
    }
}

}  // namespace appdetail::hostkit
