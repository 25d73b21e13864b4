/*
 * Deleters that give SQLite's connections, statements and memory back through its own calls.
 */
#include "appdetail/hostkit/sqlite_handles.h"

#include <sqlite3.h>

namespace appdetail::hostkit {

void ConnectionCloser::operator()(sqlite3* connection) const noexcept {
    // With statements still unfinalized, the close waits for the last one.
    sqlite3_close_v2(connection);
}

void StatementFinalizer::operator()(sqlite3_stmt* statement) const noexcept {
    sqlite3_finalize(statement);
}

void SqliteMemoryFreer::operator()(void* memory) const noexcept {
    sqlite3_free(memory);
}

}  // namespace appdetail::hostkit
