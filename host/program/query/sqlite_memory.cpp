/*
 * Widens the count before multiplying, so 4096 MiB does not wrap to zero.
 */
#include "query/sqlite_memory.h"

#include <sqlite3.h>

namespace appdetail::host {

void LimitSqliteMemory(uint32_t mebibytes) {
    sqlite3_hard_heap_limit64(static_cast<sqlite3_int64>(mebibytes) * 1024 * 1024);
}

}  // namespace appdetail::host
