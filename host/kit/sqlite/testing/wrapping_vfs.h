// A VFS for tests and benchmarks that wraps SQLite's default VFS and becomes
// the default itself. It forwards every file and VFS operation to the wrapped
// VFS; before each operation it can intercept, it asks the caller's hook,
// whose answer either passes the operation on or replaces it. The hooks hold
// the policy (counting reads, failing the Nth operation); the forwarding lives
// here only.
//
// Its files use io_methods version 2: shared memory for WAL, but no
// xFetch/xUnfetch, so SQLite never maps a file through it and every page
// comes in through xRead, where the hook sees it.
#pragma once

namespace appdetail::hostkit::wrapping_vfs {

// The operations a hook can intercept: those that can fail as storage fails.
// Closing is not among them (SQLite cannot act on a failed close), nor the
// ones that answer SQLite's own questions rather than touch storage (file
// controls, sector size, device characteristics, the shared-memory barrier
// and unmap, full path names, loading libraries, randomness, the time).
enum class Operation {
    // The VFS's own.
    Open,
    Delete,
    Access,
    // An open file's.
    Read,
    Write,
    Truncate,
    Sync,
    FileSize,
    Lock,
    Unlock,
    CheckReservedLock,
    ShmMap,
    ShmLock,
};

// What a hook is told of the operation's file.
struct FileContext {
    bool mainDatabase;  // opened as a main database file (SQLITE_OPEN_MAIN_DB); false for Delete and Access
    int amount;         // the bytes a Read or Write asks for; 0 for any other operation
};

struct Hooks {
    // Called before each intercepted operation: SQLITE_OK passes it on to the
    // wrapped VFS; any other code is the operation's answer, and the wrapped
    // VFS is not called. Null: every operation passes on.
    int (*before)(Operation operation, const FileContext& file) = nullptr;
    // Called before each sleep SQLite asks for (busy waits): true answers at
    // once that the whole time was slept; false lets the wrapped VFS sleep.
    // Null: the wrapped VFS sleeps.
    bool (*skipSleep)(int microseconds) = nullptr;
};

// Registers the wrapping VFS, named `name` (which must outlive the process's
// use of SQLite), as the default over the one that was the default; false when
// there is none or SQLite refuses. Once per process: later calls change
// nothing and answer what the first one did. Connections opened before keep
// their VFS. Not to be called while other threads use SQLite.
bool Install(const char* name, const Hooks& hooks);

}  // namespace appdetail::hostkit::wrapping_vfs
