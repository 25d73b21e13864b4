/*
 * Puts a layer between SQLite and its default VFS, so that a caller's hook can answer storage
 * operations in the VFS's place. Install finds the default VFS, fills in one static VFS object and
 * registers it as the new default. From then on Open lays out a wrapping file with the wrapped
 * VFS's own file behind it, and the file methods reach that inner file by pointer arithmetic.
 * Operations that can be intercepted ask the hook first; the others go straight through. The state
 * is process-wide and unguarded, set by Install and only read afterwards.
 */
#include "wrapping_vfs.h"

#include <sqlite3.h>

namespace appdetail::hostkit::wrapping_vfs {
namespace {

// The VFS that was the default when Install ran. A non-null value also marks Install as done, and
// every forwarding function relies on it being set.
sqlite3_vfs* wrapped = nullptr;
bool registered = false;
Hooks hooks;
// Static because SQLite keeps the pointer it is given at registration and does not copy the
// structure.
sqlite3_vfs vfs = {};

int Ask(Operation operation, const FileContext& file) {
    return hooks.before != nullptr ? hooks.before(operation, file) : SQLITE_OK;
}

// A file of the wrapping VFS: the wrapped VFS's own file follows it in the
// same block (szOsFile is the sum of both).
struct WrappingFile {
    // Has to stay the first member: SQLite knows the file only as a sqlite3_file pointer, and the
    // casts between the two types rely on both having the same address.
    sqlite3_file base;
    bool mainDatabase;
    // One whole WrappingFile further on is the first byte after it. With 8-byte pointers the
    // struct takes 16 bytes, padding included, so the inner file starts at offset 16 and is still
    // aligned for pointers.
    sqlite3_file* Inner() { return reinterpret_cast<sqlite3_file*>(this + 1); }
};

sqlite3_file* Inner(sqlite3_file* file) {
    return reinterpret_cast<WrappingFile*>(file)->Inner();
}

// The hook's answer for `operation` on `file`, or, when it passes it on,
// `pass`'s call of the wrapped file.
template <typename Pass>
int Intercepted(sqlite3_file* file, Operation operation, int amount, Pass pass) {
    // The cast holds for any file that Open has set up, since kMethods, the only way into these
    // functions, is attached there alone.
    WrappingFile* wrapping = reinterpret_cast<WrappingFile*>(file);
    const int answer = Ask(operation, FileContext{wrapping->mainDatabase, amount});
    return answer != SQLITE_OK ? answer : pass(wrapping->Inner());
}

// Set only when the wrapped file has methods, so that it has them here.
int Close(sqlite3_file* file) {
    return Inner(file)->pMethods->xClose(Inner(file));
}
// When the hook answers with an error code, the buffer is left as it was and the inner file is
// never asked.
int Read(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset) {
    return Intercepted(file, Operation::Read, amount,
                       [&](sqlite3_file* inner) { return inner->pMethods->xRead(inner, buffer, amount, offset); });
}
int Write(sqlite3_file* file, const void* buffer, int amount, sqlite3_int64 offset) {
    return Intercepted(file, Operation::Write, amount,
                       [&](sqlite3_file* inner) { return inner->pMethods->xWrite(inner, buffer, amount, offset); });
}
int Truncate(sqlite3_file* file, sqlite3_int64 size) {
    return Intercepted(file, Operation::Truncate, 0,
                       [&](sqlite3_file* inner) { return inner->pMethods->xTruncate(inner, size); });
}
int Sync(sqlite3_file* file, int flags) {
    return Intercepted(file, Operation::Sync, 0,
                       [&](sqlite3_file* inner) { return inner->pMethods->xSync(inner, flags); });
}
int FileSize(sqlite3_file* file, sqlite3_int64* size) {
    return Intercepted(file, Operation::FileSize, 0,
                       [&](sqlite3_file* inner) { return inner->pMethods->xFileSize(inner, size); });
}
int Lock(sqlite3_file* file, int level) {
    return Intercepted(file, Operation::Lock, 0,
                       [&](sqlite3_file* inner) { return inner->pMethods->xLock(inner, level); });
}
int Unlock(sqlite3_file* file, int level) {
    return Intercepted(file, Operation::Unlock, 0,
                       [&](sqlite3_file* inner) { return inner->pMethods->xUnlock(inner, level); });
}
int CheckReservedLock(sqlite3_file* file, int* held) {
    return Intercepted(file, Operation::CheckReservedLock, 0,
                       [&](sqlite3_file* inner) { return inner->pMethods->xCheckReservedLock(inner, held); });
}
// The inner file has to be passed along with its own method: given the outer pointer, the wrapped
// VFS would take the wrapping fields for its own.
int FileControl(sqlite3_file* file, int op, void* argument) {
    return Inner(file)->pMethods->xFileControl(Inner(file), op, argument);
}
int SectorSize(sqlite3_file* file) {
    return Inner(file)->pMethods->xSectorSize(Inner(file));
}
int DeviceCharacteristics(sqlite3_file* file) {
    return Inner(file)->pMethods->xDeviceCharacteristics(Inner(file));
}
int ShmMap(sqlite3_file* file, int region, int size, int extend, void volatile** memory) {
    return Intercepted(file, Operation::ShmMap, 0, [&](sqlite3_file* inner) {
        return inner->pMethods->xShmMap(inner, region, size, extend, memory);
    });
}
int ShmLock(sqlite3_file* file, int offset, int n, int flags) {
    return Intercepted(file, Operation::ShmLock, 0,
                       [&](sqlite3_file* inner) { return inner->pMethods->xShmLock(inner, offset, n, flags); });
}
// Returns nothing, so there would be no way to hand a hook's error code back to SQLite.
void ShmBarrier(sqlite3_file* file) {
    Inner(file)->pMethods->xShmBarrier(Inner(file));
}
int ShmUnmap(sqlite3_file* file, int deleteFlag) {
    return Inner(file)->pMethods->xShmUnmap(Inner(file), deleteFlag);
}

// Version 2: shared memory, no xFetch/xUnfetch (the header says why).
const sqlite3_io_methods kMethods = {
    2,
    Close,
    Read,
    Write,
    Truncate,
    Sync,
    FileSize,
    Lock,
    Unlock,
    CheckReservedLock,
    FileControl,
    SectorSize,
    DeviceCharacteristics,
    ShmMap,
    ShmLock,
    ShmBarrier,
    ShmUnmap,
    nullptr,
    nullptr,
};

int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
    WrappingFile* wrapping = reinterpret_cast<WrappingFile*>(file);
    // SQLite does not clear this memory for the VFS. Null must be in place before the hook is
    // asked, so that a refused open leaves no methods and SQLite does not call Close on an inner
    // file that was never opened.
    wrapping->base.pMethods = nullptr;
    wrapping->mainDatabase = (flags & SQLITE_OPEN_MAIN_DB) != 0;
    const int answer = Ask(Operation::Open, FileContext{wrapping->mainDatabase, 0});
    if (answer != SQLITE_OK) return answer;
    sqlite3_file* inner = wrapping->Inner();
    // The inner xOpen gets `wrapped`, not this VFS, because it may look up its own data through
    // that pointer; the other VFS functions forward in the same way.
    const int code = wrapped->xOpen(wrapped, name, inner, flags, outFlags);
    // SQLite closes a file whose open failed only when pMethods is set: the
    // wrapped file's methods are then to be called, as after a good open.
    if (inner->pMethods != nullptr) wrapping->base.pMethods = &kMethods;
    return code;
}
int Delete(sqlite3_vfs*, const char* name, int syncDirectory) {
    const int answer = Ask(Operation::Delete, FileContext{false, 0});
    return answer != SQLITE_OK ? answer : wrapped->xDelete(wrapped, name, syncDirectory);
}
int Access(sqlite3_vfs*, const char* name, int flags, int* result) {
    const int answer = Ask(Operation::Access, FileContext{false, 0});
    return answer != SQLITE_OK ? answer : wrapped->xAccess(wrapped, name, flags, result);
}
int FullPathname(sqlite3_vfs*, const char* name, int size, char* out) {
    return wrapped->xFullPathname(wrapped, name, size, out);
}
void* DlOpen(sqlite3_vfs*, const char* name) {
    return wrapped->xDlOpen(wrapped, name);
}
void DlError(sqlite3_vfs*, int size, char* out) {
    wrapped->xDlError(wrapped, size, out);
}
void (*DlSym(sqlite3_vfs*, void* library, const char* symbol))(void) {
    return wrapped->xDlSym(wrapped, library, symbol);
}
void DlClose(sqlite3_vfs*, void* library) {
    wrapped->xDlClose(wrapped, library);
}
int Randomness(sqlite3_vfs*, int size, char* out) {
    return wrapped->xRandomness(wrapped, size, out);
}
int Sleep(sqlite3_vfs*, int microseconds) {
    // The return value tells SQLite how long the sleep took, so a skipped sleep reports the full
    // time asked for.
    if (hooks.skipSleep != nullptr && hooks.skipSleep(microseconds)) return microseconds;
    return wrapped->xSleep(wrapped, microseconds);
}
int CurrentTime(sqlite3_vfs*, double* now) {
    return wrapped->xCurrentTime(wrapped, now);
}
int GetLastError(sqlite3_vfs*, int size, char* out) {
    return wrapped->xGetLastError != nullptr ? wrapped->xGetLastError(wrapped, size, out) : 0;
}
// Offered only when the wrapped VFS has it (version 2 and later); SQLite
// falls back to xCurrentTime otherwise.
int CurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* now) {
    return wrapped->xCurrentTimeInt64(wrapped, now);
}

}  // namespace

bool Install(const char* name, const Hooks& given) {
    // A second call must not look up the default again: it would find this VFS itself, and every
    // forwarded call would then recurse without end.
    if (wrapped != nullptr) return registered;
    wrapped = sqlite3_vfs_find(nullptr);
    if (wrapped == nullptr) return false;
    hooks = given;
    vfs.iVersion = 2;
    // SQLite allocates this many bytes for each file, so the sum has to cover both parts; with
    // less, the inner xOpen would write past the block.
    vfs.szOsFile = static_cast<int>(sizeof(WrappingFile)) + wrapped->szOsFile;
    vfs.mxPathname = wrapped->mxPathname;
    vfs.zName = name;
    vfs.xOpen = Open;
    vfs.xDelete = Delete;
    vfs.xAccess = Access;
    vfs.xFullPathname = FullPathname;
    vfs.xDlOpen = DlOpen;
    vfs.xDlError = DlError;
    vfs.xDlSym = DlSym;
    vfs.xDlClose = DlClose;
    vfs.xRandomness = Randomness;
    vfs.xSleep = Sleep;
    vfs.xCurrentTime = CurrentTime;
    vfs.xGetLastError = GetLastError;
    vfs.xCurrentTimeInt64 =
        wrapped->iVersion >= 2 && wrapped->xCurrentTimeInt64 != nullptr ? CurrentTimeInt64 : nullptr;
    // The 1 makes it the default VFS. If SQLite refuses, `wrapped` stays set and later calls keep
    // answering false without another try.
    registered = sqlite3_vfs_register(&vfs, 1) == SQLITE_OK;
    return registered;
}

}  // namespace appdetail::hostkit::wrapping_vfs
