// SqliteRecordset::Row: the state of the row a recordset stands on.
#include <sqlite3.h>

#include <cstring>
#include <new>

#include "appdetail/hostkit/sqlite_recordset.h"

namespace appdetail::hostkit {
namespace {

// Storage class of a column not looked at yet on this row.
constexpr signed char kUnread = -1;

}  // namespace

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

int SqliteRecordset::Row::TypeOf(sqlite3_stmt* statement, int index) noexcept {
    signed char& type = types_[index];
    // Asked before any reader converts the value, so it is the class the
    // row was stepped to.
    if (type == kUnread) {
        values_[index] = sqlite3_column_value(statement, index);
        type = static_cast<signed char>(sqlite3_value_type(values_[index]));
    }
    return type;
}

}  // namespace appdetail::hostkit
