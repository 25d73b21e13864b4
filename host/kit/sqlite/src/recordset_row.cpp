// SqliteRecordset::Row: the state of the row a recordset stands on.
#include <sqlite3.h>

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

void SqliteRecordset::Row::Next() noexcept {
    std::memset(types_, kUnread, columns_);
    asks = 0;
    textIndex = -1;
}

}  // namespace appdetail::hostkit
