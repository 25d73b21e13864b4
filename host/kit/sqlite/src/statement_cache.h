// The idle prepared statements of one connection, by template text (see
// statement_template.h), least recently kept first to go.
//
// The cache holds only statements nobody uses: Take hands one out, and from
// then on it belongs to its recordset alone until Keep brings it back. So an
// open recordset's statement can never serve a second query; a second use of
// the same text meanwhile takes another idle statement or compiles its own,
// and both come back to the cache side by side.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <list>
#include <string_view>
#include <unordered_map>

#include "appdetail/hostkit/sqlite_handles.h"
#include "appdetail/hostkit/sqlite_recordset.h"
#include "appdetail/hostkit/text.h"

namespace appdetail::hostkit {

class StatementCache {
public:
    explicit StatementCache(uint32_t capacity) noexcept : capacity_(capacity) {}
    StatementCache(const StatementCache&) = delete;
    StatementCache& operator=(const StatementCache&) = delete;

    // Moves an idle statement made from `key`, its key and its columns out
    // of the cache; false (nothing changed) when there is none.
    bool Take(std::basic_string_view<wchar16> key, Statement* statement, WideText* ownedKey,
              ResultColumns* columns) noexcept;

    // Keeps a statement that is reset, as the most recently used; finalizes
    // the least recently used ones beyond the capacity. Without the memory
    // to keep it, it is finalized.
    void Keep(WideText key, Statement statement, ResultColumns columns) noexcept;

    // 0 finalizes every idle statement and keeps none from then on.
    void SetCapacity(uint32_t capacity) noexcept;
    uint32_t capacity() const noexcept { return capacity_; }
    uint32_t idle() const noexcept { return static_cast<uint32_t>(index_.size()); }

private:
    struct Entry {
        WideText key;
        Statement statement;
        ResultColumns columns;
    };
    using Entries = std::list<Entry>;
    using Index = std::unordered_multimap<std::basic_string_view<wchar16>, Entries::iterator>;

    void Forget(Entries::iterator entry) noexcept;
    void Trim() noexcept;

    uint32_t capacity_;
    Entries entries_;  // most recently kept first
    Index index_;      // keys view the entries' own texts
};

}  // namespace appdetail::hostkit
