// What a connection's statement cache reports (SqliteDatabase::CacheStatistics)
// and the bound it starts with.
#pragma once

#include <cstdint>

namespace appdetail::hostkit {

// Idle statements a connection keeps unless told otherwise: far more than the
// module's five statements on a few tables.
constexpr uint32_t kDefaultStatementCacheCapacity = 64;

// What the statement cache did since the connection was opened. Every
// ExecuteQuery that gets as far as compiling counts once in one of the three.
struct StatementCacheStatistics {
    uint64_t hits;      // answered by a kept statement
    uint64_t misses;    // a module statement, but compiled: no idle statement of its kind and table
    uint64_t uncached;  // compiled from its own text: the cache is off, the text
                        // is none of the module's statements, or a kept statement failed its first step
    uint32_t idle;      // statements kept now
    uint32_t capacity;  // the most it keeps; 0 when off
};

}  // namespace appdetail::hostkit
