#include "statement_cache/statement_cache.h"

#include <sqlite3.h>

#include <algorithm>
#include <new>
#include <string>

namespace appdetail::hostkit {
namespace {

// The text compiled for an entry: the statement's text with ?1 where its ID
// stands and ?2 where its language literal stands.
WideText TemplateText(const StatementForm& form, int32_t table) {
    WideText text(form.head);
    for (const char unit : TableName(form.family, table)) text += static_cast<wchar16>(unit);
    text += form.afterTable;
    if (form.idName != nullptr) text += AD_TEXT("?1");
    text += form.afterId;
    if (form.hasLanguage) text += AD_TEXT("?2");
    return text;
}

int Parameters(const StatementForm& form) noexcept {
    return (form.idName != nullptr ? 1 : 0) + (form.hasLanguage ? 1 : 0);
}

bool SameLanguage(const StatementLanguage& a, const StatementLanguage& b) noexcept {
    return a.view() == b.view();
}

// Binds the statement's ID and language, skipping those bound to the same
// value last time.
bool BindParameters(PreparedStatement& prepared, const ModuleStatement& statement) noexcept {
    const StatementForm& form = FormOf(statement.kind);
    sqlite3_stmt* raw = prepared.statement.get();
    if (form.idName != nullptr && !(prepared.idBound && prepared.id == statement.id)) {
        prepared.idBound = false;  // unknown until the bind succeeds
        if (sqlite3_bind_int64(raw, 1, statement.id) != SQLITE_OK) return false;
        prepared.id = statement.id;
        prepared.idBound = true;
    }
    if (form.hasLanguage && !(prepared.languageBound && SameLanguage(prepared.language, statement.language))) {
        prepared.languageBound = false;
        prepared.language = statement.language;
        // Bound from the statement's own copy, which lives as long as the binding.
        if (sqlite3_bind_text16(raw, 2, prepared.language.units,
                                static_cast<int>(prepared.language.length * sizeof(wchar16)),
                                SQLITE_STATIC) != SQLITE_OK)
            return false;
        prepared.languageBound = true;
    }
    return true;
}

}  // namespace

StatementCache::~StatementCache() {
    // Every statement is idle by now: the connection closes only once its
    // recordsets are gone.
    for (const std::unique_ptr<CachedEntry>& entry : entries_) {
        while (PreparedStatement* statement = entry->idle) {
            entry->idle = statement->nextIdle;
            delete statement;
        }
    }
}

StatementLease StatementCache::Acquire(const ModuleStatement* statement) noexcept {
    // SetCapacity, the only writer, runs on this thread: no lock needed.
    if (statement == nullptr || capacity_ == 0) return Lease(nullptr, StatementSource::Own);
    CachedEntry* entry = nullptr;
    PreparedStatement* prepared = nullptr;
    {
        std::lock_guard<std::mutex> hold(lock_);
        entry = UseEntry(*statement);
        if (entry == nullptr) return Lease(nullptr, StatementSource::Own);
        prepared = entry->idle;
        if (prepared != nullptr) {
            // The idle statement's use is the one just taken.
            entry->idle = prepared->nextIdle;
            prepared->nextIdle = nullptr;
            --idle_;
            --entry->uses;
        }
    }
    const StatementSource source = prepared != nullptr ? StatementSource::Hit : StatementSource::Miss;
    if (prepared == nullptr) {
        prepared = Compile(entry);
        if (prepared == nullptr) {
            std::lock_guard<std::mutex> hold(lock_);
            DropUse(entry);
            return Lease(nullptr, StatementSource::Own);
        }
    }
    if (!BindParameters(*prepared, *statement)) {
        Discard(prepared);
        return Lease(nullptr, StatementSource::Own);
    }
    return Lease(prepared, source);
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

CachedEntry* StatementCache::UseEntry(const ModuleStatement& statement) noexcept {
    CachedEntry*& latest = latest_[static_cast<size_t>(statement.kind)];
    if (latest == nullptr || latest->table != statement.table) {
        latest = nullptr;
        for (const std::unique_ptr<CachedEntry>& entry : entries_) {
            if (entry->kind == statement.kind && entry->table == statement.table) {
                latest = entry.get();
                break;
            }
        }
        if (latest == nullptr) {
            try {
                entries_.push_back(std::make_unique<CachedEntry>(CachedEntry{statement.kind, statement.table}));
            } catch (...) {
                return nullptr;
            }
            latest = entries_.back().get();
        }
    }
    ++latest->uses;
    return latest;
}

PreparedStatement* StatementCache::Compile(CachedEntry* entry) noexcept {
    const StatementForm& form = FormOf(entry->kind);
    sqlite3_stmt* raw = nullptr;
    const void* tail = nullptr;
    int code = SQLITE_ERROR;
    try {
        const WideText text = TemplateText(form, entry->table);
        code = sqlite3_prepare16_v2(connection_, text.c_str(), -1, &raw, &tail);
    } catch (...) {
        return nullptr;
    }
    Statement compiled(raw);
    // A template that does not compile leaves the text to compile as it stands.
    if (code != SQLITE_OK || raw == nullptr || sqlite3_bind_parameter_count(raw) != Parameters(form)) return nullptr;
    PreparedStatement* statement = new (std::nothrow) PreparedStatement;
    if (statement == nullptr) return nullptr;
    statement->statement = std::move(compiled);
    statement->origin = entry;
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
    // for the next use, which binds only the parameters that changed.
    if (statement->origin != nullptr && sqlite3_reset(statement->statement.get()) == SQLITE_OK) {
        std::lock_guard<std::mutex> hold(lock_);
        if (capacity_ > 0) {
            CachedEntry* entry = statement->origin;
            statement->nextIdle = entry->idle;
            statement->keptAt = ++clock_;
            entry->idle = statement;
            ++idle_;
            Trim();
            return;
        }
    }
    Discard(statement);
}

void StatementCache::Discard(PreparedStatement* statement) noexcept {
    if (statement->origin != nullptr) {
        std::lock_guard<std::mutex> hold(lock_);
        DropUse(statement->origin);
    }
    delete statement;  // finalizes it
}

void StatementCache::DropUse(CachedEntry* entry) noexcept {
    if (--entry->uses != 0) return;
    CachedEntry*& latest = latest_[static_cast<size_t>(entry->kind)];
    if (latest == entry) latest = nullptr;
    const auto found = std::find_if(entries_.begin(), entries_.end(),
                                    [entry](const std::unique_ptr<CachedEntry>& e) { return e.get() == entry; });
    std::swap(*found, entries_.back());
    entries_.pop_back();
}

void StatementCache::SetCapacity(uint32_t capacity) noexcept {
    std::lock_guard<std::mutex> hold(lock_);
    capacity_ = capacity;
    Trim();
}

StatementCacheStatistics StatementCache::Statistics() const noexcept {
    StatementCacheStatistics counts = counts_;
    std::lock_guard<std::mutex> hold(lock_);
    counts.idle = idle_;
    counts.capacity = capacity_;
    return counts;
}

void StatementCache::Trim() noexcept {
    // Rare (more statements idle than the capacity), and over a bounded
    // number of them: a search for the oldest costs less than keeping every
    // idle statement in one more list on every use.
    while (idle_ > capacity_) {
        PreparedStatement** oldest = nullptr;
        for (const std::unique_ptr<CachedEntry>& entry : entries_) {
            for (PreparedStatement** link = &entry->idle; *link != nullptr; link = &(*link)->nextIdle) {
                if (oldest == nullptr || (*link)->keptAt < (*oldest)->keptAt) oldest = link;
            }
        }
        PreparedStatement* statement = *oldest;
        *oldest = statement->nextIdle;
        --idle_;
        // An idle statement holds one use of its entry.
        DropUse(statement->origin);
        delete statement;  // finalized under the lock: brief, and rare
    }
}

}  // namespace appdetail::hostkit
