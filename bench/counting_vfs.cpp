#include "bench/counting_vfs.h"

#include <sqlite3.h>

namespace bench {
namespace {

sqlite3_vfs* wrapped = nullptr;
sqlite3_vfs counting;
FileReads counted{0, 0};

// A file of the counting VFS: the wrapped VFS's own file follows it in the
// same block (szOsFile is the sum of both).
struct CountedFile {
    sqlite3_file base;
    bool mainDatabase;
    sqlite3_file* Inner() { return reinterpret_cast<sqlite3_file*>(this + 1); }
};

sqlite3_file* Inner(sqlite3_file* file) {
    return reinterpret_cast<CountedFile*>(file)->Inner();
}

int Close(sqlite3_file* file) {
    sqlite3_file* inner = Inner(file);
    return inner->pMethods != nullptr ? inner->pMethods->xClose(inner) : SQLITE_OK;
}
int Read(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset) {
    if (reinterpret_cast<CountedFile*>(file)->mainDatabase) {
        ++counted.reads;
        counted.bytes += static_cast<uint64_t>(amount);
    }
    return Inner(file)->pMethods->xRead(Inner(file), buffer, amount, offset);
}
int Write(sqlite3_file* file, const void* buffer, int amount, sqlite3_int64 offset) {
    return Inner(file)->pMethods->xWrite(Inner(file), buffer, amount, offset);
}
int Truncate(sqlite3_file* file, sqlite3_int64 size) {
    return Inner(file)->pMethods->xTruncate(Inner(file), size);
}
int Sync(sqlite3_file* file, int flags) {
    return Inner(file)->pMethods->xSync(Inner(file), flags);
}
int FileSize(sqlite3_file* file, sqlite3_int64* size) {
    return Inner(file)->pMethods->xFileSize(Inner(file), size);
}
int Lock(sqlite3_file* file, int level) {
    return Inner(file)->pMethods->xLock(Inner(file), level);
}
int Unlock(sqlite3_file* file, int level) {
    return Inner(file)->pMethods->xUnlock(Inner(file), level);
}
int CheckReservedLock(sqlite3_file* file, int* out) {
    return Inner(file)->pMethods->xCheckReservedLock(Inner(file), out);
}
int FileControl(sqlite3_file* file, int op, void* argument) {
    return Inner(file)->pMethods->xFileControl(Inner(file), op, argument);
}
int SectorSize(sqlite3_file* file) {
    return Inner(file)->pMethods->xSectorSize(Inner(file));
}
int DeviceCharacteristics(sqlite3_file* file) {
    return Inner(file)->pMethods->xDeviceCharacteristics(Inner(file));
}
int ShmMap(sqlite3_file* file, int region, int size, int extend, void volatile** out) {
    return Inner(file)->pMethods->xShmMap(Inner(file), region, size, extend, out);
}
int ShmLock(sqlite3_file* file, int offset, int n, int flags) {
    return Inner(file)->pMethods->xShmLock(Inner(file), offset, n, flags);
}
void ShmBarrier(sqlite3_file* file) {
    Inner(file)->pMethods->xShmBarrier(Inner(file));
}
int ShmUnmap(sqlite3_file* file, int deleteFlag) {
    return Inner(file)->pMethods->xShmUnmap(Inner(file), deleteFlag);
}

// Version 2: no xFetch/xUnfetch, so SQLite never maps the file through
// this VFS and every page is read.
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
    CountedFile* counted = reinterpret_cast<CountedFile*>(file);
    counted->base.pMethods = nullptr;
    counted->mainDatabase = (flags & SQLITE_OPEN_MAIN_DB) != 0;
    sqlite3_file* inner = counted->Inner();
    const int code = wrapped->xOpen(wrapped, name, inner, flags, outFlags);
    // SQLite calls xClose on a failed open only when pMethods is set.
    if (inner->pMethods != nullptr) counted->base.pMethods = &kMethods;
    return code;
}

}  // namespace

bool InstallCountingVfs() {
    if (wrapped != nullptr) return true;
    wrapped = sqlite3_vfs_find(nullptr);
    if (wrapped == nullptr) return false;
    counting = *wrapped;
    counting.zName = "appdetail-counting";
    counting.szOsFile = static_cast<int>(sizeof(CountedFile)) + wrapped->szOsFile;
    counting.pNext = nullptr;
    counting.xOpen = Open;
    return sqlite3_vfs_register(&counting, 1) == SQLITE_OK;
}

FileReads CountedReads() {
    return counted;
}

void ResetCountedReads() {
    counted = FileReads{0, 0};
}

}  // namespace bench
