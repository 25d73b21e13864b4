#include "statement_cache.h"

#include <utility>

namespace appdetail::hostkit {

bool StatementCache::Take(std::basic_string_view<wchar16> key, Statement* statement, WideText* ownedKey,
                          ResultColumns* columns) noexcept {
    const Index::iterator found = index_.find(key);
    if (found == index_.end()) return false;
    const Entries::iterator entry = found->second;
    index_.erase(found);
    *statement = std::move(entry->statement);
    *ownedKey = std::move(entry->key);
    *columns = std::move(entry->columns);
    entries_.erase(entry);
    return true;
}

void StatementCache::Keep(WideText key, Statement statement, ResultColumns columns) noexcept {
    if (capacity_ == 0) return;  // the statement is finalized on the way out
    try {
        entries_.push_front(Entry{std::move(key), Statement(), std::move(columns)});
    } catch (...) {
        return;
    }
    const Entries::iterator entry = entries_.begin();
    try {
        index_.emplace(std::basic_string_view<wchar16>(entry->key), entry);
    } catch (...) {
        entries_.erase(entry);
        return;
    }
    entry->statement = std::move(statement);
    Trim();
}

void StatementCache::SetCapacity(uint32_t capacity) noexcept {
    capacity_ = capacity;
    Trim();
}

void StatementCache::Forget(Entries::iterator entry) noexcept {
    auto [first, last] = index_.equal_range(std::basic_string_view<wchar16>(entry->key));
    for (; first != last; ++first) {
        if (first->second == entry) {
            index_.erase(first);
            break;
        }
    }
    entries_.erase(entry);  // finalizes the statement
}

void StatementCache::Trim() noexcept {
    while (index_.size() > capacity_) Forget(std::prev(entries_.end()));
}

}  // namespace appdetail::hostkit
