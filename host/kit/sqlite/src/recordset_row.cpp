// SqliteRecordset::Row: the state of the row a recordset stands on.
#include <sqlite3.h>

#include <new>

#include "appdetail/hostkit/sqlite_recordset.h"

namespace appdetail::hostkit {
namespace {

// Storage class of a column not looked at yet on this row.
constexpr signed char kUnread = -1;

}  // namespace

bool SqliteRecordset::Row::Open(size_t columns) noexcept {
    columns_ = columns;
    if (columns > kInlineColumns) {
        wide_.reset(new (std::nothrow) signed char[columns]);
        if (!wide_) return false;
    }
    Next();
    return true;
}

void SqliteRecordset::Row::Next() noexcept {
    signed char* all = types();
    for (size_t i = 0; i < columns_; ++i) all[i] = kUnread;
    asks = 0;
    textIndex = -1;
}

int SqliteRecordset::Row::TypeOf(sqlite3_stmt* statement, int index) noexcept {
    signed char& type = types()[index];
    // Asked before any reader converts the value, so it is the class the
    // row was stepped to.
    if (type == kUnread) type = static_cast<signed char>(sqlite3_column_type(statement, index));
    return type;
}

}  // namespace appdetail::hostkit
