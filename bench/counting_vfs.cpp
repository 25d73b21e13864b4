/*
 * Tallies SQLite's reads of main database files through a hook on the wrapped VFS, in one
 * program-wide counter that callers read and reset.
 */
#include "bench/counting_vfs.h"

#include <sqlite3.h>

#include "wrapping_vfs.h"

namespace bench {
namespace {

using appdetail::hostkit::wrapping_vfs::FileContext;
using appdetail::hostkit::wrapping_vfs::Operation;

FileReads counted{0, 0};

int Count(Operation operation, const FileContext& file) {
    // Reads of other files, such as journals, and other operations leave the tally unchanged.
    if (operation == Operation::Read && file.mainDatabase) {
        ++counted.reads;
        counted.bytes += static_cast<uint64_t>(file.amount);
    }
    return SQLITE_OK;
}

}  // namespace

bool InstallCountingVfs() {
    appdetail::hostkit::wrapping_vfs::Hooks hooks;
    hooks.before = Count;
    return appdetail::hostkit::wrapping_vfs::Install("appdetail-counting", hooks);
}

FileReads CountedReads() {
    return counted;
}

void ResetCountedReads() {
    counted = FileReads{0, 0};
}

}  // namespace bench
