/*
 * Hands out prepared statements by the template of their SQL text and keeps idle ones for reuse,
 * counting each request as a hit, a miss or uncached. Acquire finds the template, takes or
 * compiles a statement and binds the literals; Return keeps it or discards it. A slot in known_
 * holds one use of its template, as does every statement compiled from it, idle or handed out, and
 * the template is freed with its last use. An idle statement stands in two lists, its template's
 * and one across all templates. The busy_ flag guards the lists and use counts, but known_ and
 * shape_ change without it, so Acquire calls must not overlap.
 */
#include "statement_cache/statement_cache.h"

#include <sqlite3.h>

#include <algorithm>
#include <new>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

namespace appdetail::hostkit {
namespace {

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
        // The kind is compared as well, since text from an earlier bind stays in the record after
        // the parameter has taken an integer.
        if (bound.kind == Kind::Text && units == bound.text) continue;
        bound.kind = Kind::None;
        try {
            bound.text.assign(units);
        } catch (...) {
            return false;
        }
        if (sqlite3_bind_text16(raw, parameter, units.data(), static_cast<int>(units.size() * sizeof(wchar16)),
                                SQLITE_TRANSIENT) != SQLITE_OK)
            return false;
        bound.kind = Kind::Text;
    }
    return true;
}

}  // namespace

StatementCache::Hold::Hold(const StatementCache& cache) noexcept : flag_(cache.busy_) {
    // Held for a few pointer moves: another thread waits its turn briefly.
    while (flag_.test_and_set(std::memory_order_acquire)) std::this_thread::yield();
}

StatementCache::Hold::~Hold() {
    flag_.clear(std::memory_order_release);
}

StatementCache::~StatementCache() {
    // Every statement is idle by now: the connection closes only once its
    // recordsets are gone.
    while (oldest_ != nullptr) {
        PreparedStatement* statement = oldest_;
        // The templates' lists and use counts are not kept up here: templates_ is destroyed after
        // this body and frees its templates whatever their counts.
        oldest_ = statement->newer;
        delete statement;
    }
}

StatementLease StatementCache::Acquire(const wchar16* sql) noexcept {
    // Cleared first, so that an earlier query's recognition is not taken for this one's; only a
    // match with a known shape marked module sets it again.
    recognizedValid_ = false;
    // SetCapacity, the only writer, runs on this thread: no lock needed.
    if (capacity_ == 0) return Lease(nullptr, StatementSource::Own);
    CachedTemplate* made = nullptr;
    try {
        made = Recognize(sql);
    } catch (...) {
        return Lease(nullptr, StatementSource::Own);
    }
    if (made == nullptr) return Lease(nullptr, StatementSource::Own);
    PreparedStatement* statement = TakeIdle(made);
    const StatementSource source = statement != nullptr ? StatementSource::Hit : StatementSource::Miss;
    if (statement == nullptr) statement = CompileTemplate(made);
    if (statement == nullptr) return Lease(nullptr, StatementSource::Own);
    if (!BindLiterals(*statement, shape_, literal_)) {
        // A plain delete would leave the statement's use of its template counted, and the template
        // would then stay until the cache itself goes.
        Discard(statement);
        return Lease(nullptr, StatementSource::Own);
    }
    return Lease(statement, source);
}

// Moves a request already counted as a hit or a miss over to uncached and keeps the sum: 4 hits
// and 1 uncached become 3 and 2. An Own lease was counted there from the start.
void StatementCache::GiveWay(const StatementLease& failed) noexcept {
    if (failed.source == StatementSource::Own) return;
    --CountOf(failed.source);
    ++CountOf(StatementSource::Own);
}

StatementLease StatementCache::Lease(PreparedStatement* statement, StatementSource source) noexcept {
    ++CountOf(source);
    return StatementLease{statement, source};
}

uint64_t& StatementCache::CountOf(StatementSource source) noexcept {
    switch (source) {
        case StatementSource::Hit: return counts_.hits;
        case StatementSource::Miss: return counts_.misses;
        case StatementSource::Own: break;
    }
    return counts_.uncached;
}

CachedTemplate* StatementCache::Recognize(const wchar16* sql) {
    if (sql == nullptr) return nullptr;
    const size_t units = std::char_traits<wchar16>::length(sql);
    for (size_t i = 0; i < knownCount_; ++i) {
        if (!MatchTemplateShape(sql, units, known_[i].shape, shape_.literals, &recognized_)) continue;
        // Read before the rotation, after which index i may name another shape.
        recognizedValid_ = known_[i].shape.module;
        // The latest first: the next query is most likely of its shape.
        std::rotate(known_, known_ + i, known_ + i + 1);
        return known_[0].made;
    }
    if (!MakeStatementTemplate(sql, shape_)) return nullptr;
    // The shape and the template are made before known_ is touched: either step may throw, and the
    // known shapes then stay as they were.
    TemplateShape shape;
    RecordTemplateShape(sql, shape_, shape);
    CachedTemplate* made = UseTemplate();
    // The new shape takes the place of the one matched longest ago.
    if (knownCount_ < kKnownShapes) ++knownCount_;
    std::rotate(known_, known_ + knownCount_ - 1, known_ + knownCount_);
    Known& known = known_[0];
    // The slot's former template loses the use this slot held. The new use was taken first, so if
    // both are the same template its count cannot reach zero in between.
    if (known.made != nullptr) {
        Hold hold(*this);
        DropUse(known.made);
    }
    known.shape = std::move(shape);
    known.made = made;
    return made;
}

// A shape pushed out of known_ and met again finds its old template here as long as some
// statement, idle or handed out, still uses it.
CachedTemplate* StatementCache::UseTemplate() {
    Hold hold(*this);
    auto found = templates_.find(std::basic_string_view<wchar16>(shape_.key));
    if (found == templates_.end()) {
        auto made = std::make_unique<CachedTemplate>();
        made->key = shape_.key;
        const std::basic_string_view<wchar16> key(made->key);  // the map's key lives in the template
        found = templates_.emplace(key, std::move(made)).first;
    }
    ++found->second->uses;
    return found->second.get();
}

// Takes the head of the template's list, the statement kept latest, so nothing is searched. The
// template's use count stays as it is, because the statement holds its use while handed out too.
PreparedStatement* StatementCache::TakeIdle(CachedTemplate* made) noexcept {
    Hold hold(*this);
    PreparedStatement* statement = made->idle;
    if (statement == nullptr) return nullptr;
    made->idle = statement->nextOfTemplate;
    statement->nextOfTemplate = nullptr;
    (statement->newer != nullptr ? statement->newer->older : newest_) = statement->older;
    (statement->older != nullptr ? statement->older->newer : oldest_) = statement->newer;
    statement->newer = statement->older = nullptr;
    --idle_;
    return statement;
}

PreparedStatement* StatementCache::CompileTemplate(CachedTemplate* made) noexcept {
    sqlite3_stmt* raw = nullptr;
    const void* tail = nullptr;
    const int code = sqlite3_prepare16_v2(connection_, made->key.c_str(), -1, &raw, &tail);
    Statement compiled(raw);
    // A template that does not compile, or whose parameters are not the
    // literals taken out, leaves the text to compile as it stands.
    if (code != SQLITE_OK || raw == nullptr ||
        sqlite3_bind_parameter_count(raw) != static_cast<int>(shape_.literals.size()))
        return nullptr;
    if (tail != nullptr && *static_cast<const wchar16*>(tail) != 0) return nullptr;
    PreparedStatement* statement = new (std::nothrow) PreparedStatement;
    if (statement == nullptr) return nullptr;
    statement->statement = std::move(compiled);
    statement->origin = made;
    // The use is counted only now, so the early returns above have none to give back; until here
    // the slot in known_ keeps the template alive.
    Hold hold(*this);
    ++made->uses;
    return statement;
}

// origin stays null, so Return passes the statement on to Discard without resetting or keeping it.
PreparedStatement* StatementCache::Adopt(Statement statement) noexcept {
    PreparedStatement* adopted = new (std::nothrow) PreparedStatement;
    if (adopted != nullptr) adopted->statement = std::move(statement);
    return adopted;
}

void StatementCache::Return(PreparedStatement* statement) noexcept {
    if (statement == nullptr) return;
    // A statement whose latest step failed is not kept. The bindings stay
    // for the next use, which binds only the literals that changed.
    if (statement->origin != nullptr && sqlite3_reset(statement->statement.get()) == SQLITE_OK) {
        // The lock ends with this block: Discard below may take it again, and a second Hold on the
        // same thread would wait forever.
        Hold hold(*this);
        if (capacity_ > 0) {
            Keep(statement);
            Trim();
            return;
        }
    }
    Discard(statement);
}

void StatementCache::Discard(PreparedStatement* statement) noexcept {
    if (statement->origin != nullptr) {
        Hold hold(*this);
        DropUse(statement->origin);
    }
    delete statement;  // finalizes it
}

// The caller holds the lock. This may free the template, so made must not be touched afterwards
// unless another use is known to remain.
void StatementCache::DropUse(CachedTemplate* made) noexcept {
    if (--made->uses != 0) return;
    // Found first: the map's key is the template's own text.
    templates_.erase(templates_.find(std::basic_string_view<wchar16>(made->key)));
}

// The caller holds the lock. Both lists grow at their newest end, which leaves the template's list
// running from the latest kept to the earliest.
void StatementCache::Keep(PreparedStatement* statement) noexcept {
    CachedTemplate* made = statement->origin;
    statement->nextOfTemplate = made->idle;
    made->idle = statement;
    statement->older = newest_;
    statement->newer = nullptr;
    if (newest_ != nullptr) newest_->newer = statement;
    newest_ = statement;
    if (oldest_ == nullptr) oldest_ = statement;
    ++idle_;
}

// A lower capacity takes effect at once: with 5 idle statements and a new capacity of 2, the three
// kept longest ago are finalized.
void StatementCache::SetCapacity(uint32_t capacity) noexcept {
    Hold hold(*this);
    capacity_ = capacity;
    Trim();
}

StatementCacheStatistics StatementCache::Statistics() const noexcept {
    StatementCacheStatistics counts = counts_;
    Hold hold(*this);
    // Read under the lock together with the capacity, so the idle count reported does not exceed
    // the capacity beside it.
    counts.idle = idle_;
    counts.capacity = capacity_;
    return counts;
}

void StatementCache::Trim() noexcept {
    while (idle_ > capacity_) {
        PreparedStatement* statement = oldest_;
        CachedTemplate* made = statement->origin;
        // The template's list is linked one way, so the walk carries the address of the pointer to
        // change, and the head needs no case of its own. It ends because an idle statement is
        // always in its template's list.
        PreparedStatement** link = &made->idle;
        while (*link != statement) link = &(*link)->nextOfTemplate;
        *link = statement->nextOfTemplate;
        oldest_ = statement->newer;
        (oldest_ != nullptr ? oldest_->older : newest_) = nullptr;
        --idle_;
        // Comes after the unlinking: if this was the last use, the template goes, and with it the
        // idle field that link may point to.
        DropUse(made);
        delete statement;  // finalized under the lock: brief, and rare
    }
}

}  // namespace appdetail::hostkit
