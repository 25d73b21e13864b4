// SqliteRecordset::Row: the state of the row a recordset stands on.
#include <sqlite3.h>

#include <cstdint>
#include <cstring>
#include <new>

#include "appdetail/hostkit/sqlite_recordset.h"

namespace appdetail::hostkit {
bool SqliteRecordset::Row::Open(size_t columns) noexcept {
    types_ = inline_;
    values_ = inlineValues_;
    if (columns > kInlineColumns) {
        if (columns > wideColumns_) {
            wideColumns_ = 0;
            wide_.reset(new (std::nothrow) signed char[columns]);
            wideValues_.reset(new (std::nothrow) sqlite3_value*[columns]);
            if (!wide_ || !wideValues_) return false;
            wideColumns_ = columns;
        }
        types_ = wide_.get();
        values_ = wideValues_.get();
    }
    columns_ = columns;
    Next();
    return true;
}

wchar16* SqliteRecordset::Row::TextRoom(size_t units) noexcept {
    if (units > textRoomUnits_) {
        // Twice the room the last text needed, so that a walk over growing
        // texts asks SQLite's heap a few times only.
        // Counted in 64 bits: a 32-bit size_t would wrap past 2^31 units.
        const uint64_t room = units < uint64_t{textRoomUnits_} * 2 ? uint64_t{textRoomUnits_} * 2 : units;
        textRoom_.reset();
        textRoomUnits_ = 0;
        uint64_t taken = room;
        textRoom_.reset(static_cast<wchar16*>(sqlite3_malloc64(taken * sizeof(wchar16))));
        if (!textRoom_ && room > units) {
            taken = units;
            textRoom_.reset(static_cast<wchar16*>(sqlite3_malloc64(taken * sizeof(wchar16))));
        }
        if (!textRoom_) return nullptr;
        textRoomUnits_ = static_cast<size_t>(taken);
    }
    return textRoom_.get();
}

void SqliteRecordset::Row::ShrinkTextRoom() noexcept {
    // Texts of a few kilobytes, most catalogue texts, keep their room.
    constexpr size_t kKeptUnits = 4096;
    if (textRoomUnits_ > kKeptUnits) {
        textRoom_.reset();
        textRoomUnits_ = 0;
    }
}

void SqliteRecordset::Row::Next() noexcept {
    std::memset(types_, kUnread, columns_);
    asks = 0;
    textIndex = -1;
}

}  // namespace appdetail::hostkit
