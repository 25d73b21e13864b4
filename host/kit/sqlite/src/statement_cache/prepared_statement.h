// One prepared statement and what the kit keeps with it between uses: the
// cache entry it belongs to (when the statement cache made it), its result
// column names with the lookups readers made by name, and the parameters
// bound last. The statement cache hands it to one recordset at a time and
// takes it back; the row the recordset stands on is the recordset's own
// (SqliteRecordset::Row).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "appdetail/hostkit/module_protocol.h"
#include "appdetail/hostkit/sqlite_handles.h"
#include "appdetail/hostkit/text.h"

namespace appdetail::hostkit {

struct CachedEntry;  // the statement cache's record of one statement kind on one table
class SqliteRecordset;

// Deletes a recordset object kept with its statement (sqlite_recordset.cpp).
struct SpareRecordset {
    void operator()(SqliteRecordset* recordset) const noexcept;
};

struct PreparedStatement {
    Statement statement;
    CachedEntry* origin = nullptr;  // null for a statement compiled from a query's own text

    // The parameters bound last (a reset keeps them), so that an unchanged
    // one is not bound again: the ID as ?1, a lookup's language as ?2, bound
    // from `language` here, which lives as long as the statement.
    bool idBound = false;
    int32_t id = 0;
    bool languageBound = false;
    StatementLanguage language;

    // Result column names, valid for the compilation that made them (the
    // statement's re-prepare count; "SELECT *" changes with its table).
    std::vector<WideText> names;
    int generation = -1;

    // Names readers asked for on a row, in the order asked, by the address
    // of their text: the module asks for the same names, from the same
    // constants and in the same order, on every row, so the n-th ask of a
    // row is answered by the n-th of the row before. A lookup is checked
    // against the column's name before it answers (unit for unit, which is
    // how such a caller spells it; a name spelt otherwise is searched), so a
    // caller that reuses a buffer for another name is still answered right.
    struct Lookup {
        const wchar16* asked = nullptr;
        const wchar16* name = nullptr;  // names[index], terminated
        size_t units = 0;               // its length
        int index = -1;
    };
    static constexpr size_t kLookups = 64;
    Lookup lookups[kLookups];

    // The entry's idle statements, most recently kept first, and when this
    // one was kept (the cache's clock), so that the least recently kept go
    // first.
    PreparedStatement* nextIdle = nullptr;
    uint64_t keptAt = 0;

    // The object of the statement's latest recordset, kept for its next
    // (a statement of the cache's only); it holds no reference on anything.
    std::unique_ptr<SqliteRecordset, SpareRecordset> spare;

    // Takes the column names from SQLite unless the kept ones are current;
    // false without memory.
    bool NameColumns() noexcept;
    // The index of the first column named `column` (ASCII letters compared
    // without regard to case), or -1; `ask` is how many names were asked for
    // on the row before this one.
    // Inline, as every reader's call asks it: the lookup of the row before
    // answers when the name is the same units as that column's (SameUnits).
    int Find(const wchar16* column, size_t ask) noexcept {
        if (ask < kLookups) {
            const Lookup& slot = lookups[ask];
            if (slot.asked == column && slot.name != nullptr && SameUnits(slot.name, slot.units, column))
                return slot.index;
        }
        return Search(column, ask);
    }

    // Find without the lookup of the row before: the columns in order.
    int Search(const wchar16* column, size_t ask) noexcept;

    // Whether `column` is the `units` units of `name` (which holds no zero)
    // and its terminator. A unit of `column` is read only once the one
    // before it matched, so never past its terminator; four to a step.
    static bool SameUnits(const wchar16* name, size_t units, const wchar16* column) noexcept {
        size_t i = 0;
        for (; i + 4 <= units; i += 4) {
            if (column[i] != name[i] || column[i + 1] != name[i + 1] || column[i + 2] != name[i + 2] ||
                column[i + 3] != name[i + 3])
                return false;
        }
        for (; i < units; ++i)
            if (column[i] != name[i]) return false;
        return column[units] == 0;
    }
};

}  // namespace appdetail::hostkit
