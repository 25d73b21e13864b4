// The bound on SQLite's memory for the program's whole process: a catalogue
// of a few kilobytes can make SQLite build values of hundreds of megabytes
// (a view), and a 32-bit program runs out of address space long before the
// system would refuse. SQLite's hard heap limit is process-wide (every
// connection of every library in the process shares it), so a program sets
// it for itself; the kit, a library, never does.
#pragma once

#include <cstdint>

namespace appdetail::host {

// Enough for any real catalogue: SQLite's page cache takes a few megabytes,
// and the longest value the kit reads by default (16 MiB) a few times that
// in its UTF-16 form. The query gives the kit the same figure as the bound
// on the texts it hands the module (SqliteDatabase::SetValueMemoryLimit),
// which keeps them all: some 50,000 records of real texts (a few kilobytes
// each in UTF-16), or two records of four 16 MiB texts.
constexpr uint32_t kDefaultSqliteMemoryMiB = 256;

// Past `mebibytes` (0: no bound) SQLite's allocations fail: the statement or
// read that needed them fails for memory, and the accounting says so.
void LimitSqliteMemory(uint32_t mebibytes);

}  // namespace appdetail::host
