// A VFS that counts the reads of main database files: it wraps SQLite's
// default VFS and becomes the default itself. Each counted read is one read
// the wrapped VFS makes of the file (on Linux one pread system call; with
// memory-mapped I/O off, as the kit keeps it, every page comes in so).
#pragma once

#include <cstdint>

namespace bench {

struct FileReads {
    uint64_t reads;  // xRead calls on main database files since the last reset
    uint64_t bytes;  // bytes they asked for
};

// Registers the counting VFS as the default; false when SQLite refuses.
// Connections opened before keep their VFS.
bool InstallCountingVfs();
FileReads CountedReads();
void ResetCountedReads();

}  // namespace bench
