#include "statement_cache/prepared_statement.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>

namespace appdetail::hostkit {
namespace {

// The asked name against a column's: the exact units first (what a caller
// that spells the name as the table does always passes), then ASCII letters
// without regard to case.
bool SameName(const WideText& name, const wchar16* asked) noexcept {
    const size_t units = name.size();
    for (size_t i = 0; i < units; ++i) {
        if (asked[i] != name[i]) return SameAsciiName<wchar16>(name, asked);
    }
    return asked[units] == 0;
}

}  // namespace

bool PreparedStatement::NameColumns() noexcept {
    sqlite3_stmt* raw = statement.get();
    const int now = sqlite3_stmt_status(raw, SQLITE_STMTSTATUS_REPREPARE, 0);
    const size_t count = static_cast<size_t>(sqlite3_column_count(raw));
    if (generation == now && names.size() == count) return true;
    generation = -1;
    std::fill(std::begin(lookups), std::end(lookups), Lookup{});
    try {
        names.clear();
        names.reserve(count);
        for (size_t i = 0; i < count; ++i) {
            // Null only without memory: an empty name kept with the statement
            // would hide that column from every later query using it.
            const void* name = sqlite3_column_name16(raw, static_cast<int>(i));
            if (name == nullptr) {
                names.clear();
                return false;
            }
            names.emplace_back(static_cast<const wchar16*>(name));
        }
    } catch (...) {
        names.clear();
        return false;
    }
    generation = now;
    return true;
}

int PreparedStatement::Search(const wchar16* column, size_t ask) noexcept {
    for (size_t i = 0; i < names.size(); ++i) {
        if (SameName(names[i], column)) {
            // The first column of its name, so the lookup answers for this
            // name as a search from the start would.
            if (ask < kLookups) lookups[ask] = Lookup{column, names[i].c_str(), names[i].size(), static_cast<int>(i)};
            return static_cast<int>(i);
        }
    }
    return -1;
}

}  // namespace appdetail::hostkit
