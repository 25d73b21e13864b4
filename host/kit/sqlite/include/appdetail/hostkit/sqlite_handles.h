// Owning handles over SQLite's connection and statement objects. They keep
// <sqlite3.h> out of every public header: the two types are only declared
// here, and the closing functions are defined in the kit.
//
// Both are std::unique_ptr with a closing deleter: one owner, movable, not
// copyable, and the destructor never throws.
#pragma once

#include <memory>

struct sqlite3;
struct sqlite3_stmt;

namespace appdetail::hostkit {

// Closes with sqlite3_close_v2, which defers the close until the last
// statement of the connection is finalized; the kit finalizes every statement
// first anyway (a recordset holds a reference on its database).
struct ConnectionCloser {
    void operator()(sqlite3* connection) const noexcept;
};

// Finalizes the statement.
struct StatementFinalizer {
    void operator()(sqlite3_stmt* statement) const noexcept;
};

// Gives back memory taken from SQLite's heap (sqlite3_malloc64).
struct SqliteMemoryFreer {
    void operator()(void* memory) const noexcept;
};

using Connection = std::unique_ptr<sqlite3, ConnectionCloser>;
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

}  // namespace appdetail::hostkit
