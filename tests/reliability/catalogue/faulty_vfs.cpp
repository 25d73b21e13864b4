#include "faulty_vfs.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>

namespace reliability {
namespace {

std::atomic<bool> armed{false};
std::atomic<uint64_t> target{0};
std::atomic<bool> persistent{false};
std::atomic<uint64_t> counted{0};
std::atomic<uint64_t> injected{0};
std::atomic<uint64_t> slept{0};

// Counts one operation; true when it is to fail.
bool Fails() {
    if (!armed.load()) return false;
    const uint64_t n = ++counted;
    const uint64_t nth = target.load();
    const bool fail = nth != 0 && (n == nth || (persistent.load() && n > nth));
    if (fail) ++injected;
    return fail;
}

sqlite3_vfs* real = nullptr;

struct FaultyFile {
    sqlite3_file base;
    sqlite3_file* real;  // lies just after this struct
};
sqlite3_file* Real(sqlite3_file* file) {
    return reinterpret_cast<FaultyFile*>(file)->real;
}

int Close(sqlite3_file* f) {
    return Real(f)->pMethods->xClose(Real(f));
}
int Read(sqlite3_file* f, void* buffer, int amount, sqlite3_int64 offset) {
    return Fails() ? SQLITE_IOERR_READ : Real(f)->pMethods->xRead(Real(f), buffer, amount, offset);
}
int Write(sqlite3_file* f, const void* buffer, int amount, sqlite3_int64 offset) {
    return Fails() ? SQLITE_FULL : Real(f)->pMethods->xWrite(Real(f), buffer, amount, offset);
}
int Truncate(sqlite3_file* f, sqlite3_int64 size) {
    return Fails() ? SQLITE_IOERR_TRUNCATE : Real(f)->pMethods->xTruncate(Real(f), size);
}
int Sync(sqlite3_file* f, int flags) {
    return Fails() ? SQLITE_IOERR_FSYNC : Real(f)->pMethods->xSync(Real(f), flags);
}
int FileSize(sqlite3_file* f, sqlite3_int64* size) {
    return Fails() ? SQLITE_IOERR_FSTAT : Real(f)->pMethods->xFileSize(Real(f), size);
}
int Lock(sqlite3_file* f, int level) {
    return Fails() ? SQLITE_BUSY : Real(f)->pMethods->xLock(Real(f), level);
}
int Unlock(sqlite3_file* f, int level) {
    return Fails() ? SQLITE_IOERR_UNLOCK : Real(f)->pMethods->xUnlock(Real(f), level);
}
int CheckReservedLock(sqlite3_file* f, int* held) {
    return Fails() ? SQLITE_IOERR_CHECKRESERVEDLOCK : Real(f)->pMethods->xCheckReservedLock(Real(f), held);
}
int FileControl(sqlite3_file* f, int op, void* argument) {
    return Real(f)->pMethods->xFileControl(Real(f), op, argument);
}
int SectorSize(sqlite3_file* f) {
    return Real(f)->pMethods->xSectorSize(Real(f));
}
int DeviceCharacteristics(sqlite3_file* f) {
    return Real(f)->pMethods->xDeviceCharacteristics(Real(f));
}
int ShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** memory) {
    return Fails() ? SQLITE_IOERR_SHMMAP : Real(f)->pMethods->xShmMap(Real(f), region, size, extend, memory);
}
int ShmLock(sqlite3_file* f, int offset, int n, int flags) {
    return Fails() ? SQLITE_IOERR_SHMLOCK : Real(f)->pMethods->xShmLock(Real(f), offset, n, flags);
}
void ShmBarrier(sqlite3_file* f) {
    Real(f)->pMethods->xShmBarrier(Real(f));
}
int ShmUnmap(sqlite3_file* f, int deleteFlag) {
    return Real(f)->pMethods->xShmUnmap(Real(f), deleteFlag);
}

// Version 2: shared memory for WAL, no memory-mapped reads (xFetch would read
// past the counted xRead).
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

int Open(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags) {
    FaultyFile* faulty = reinterpret_cast<FaultyFile*>(file);
    faulty->base.pMethods = nullptr;
    faulty->real = reinterpret_cast<sqlite3_file*>(faulty + 1);
    if (Fails()) return SQLITE_CANTOPEN;
    const int code = real->xOpen(real, name, faulty->real, flags, outFlags);
    // A real file with methods must be closed through them, even after a
    // failed open.
    if (faulty->real->pMethods != nullptr) faulty->base.pMethods = &kMethods;
    return code;
}
int Delete(sqlite3_vfs*, const char* name, int syncDirectory) {
    return Fails() ? SQLITE_IOERR_DELETE : real->xDelete(real, name, syncDirectory);
}
int Access(sqlite3_vfs*, const char* name, int flags, int* result) {
    return Fails() ? SQLITE_IOERR_ACCESS : real->xAccess(real, name, flags, result);
}
int FullPathname(sqlite3_vfs*, const char* name, int size, char* out) {
    return real->xFullPathname(real, name, size, out);
}
void* DlOpen(sqlite3_vfs*, const char* name) {
    return real->xDlOpen(real, name);
}
void DlError(sqlite3_vfs*, int size, char* out) {
    real->xDlError(real, size, out);
}
void (*DlSym(sqlite3_vfs*, void* library, const char* symbol))(void) {
    return real->xDlSym(real, library, symbol);
}
void DlClose(sqlite3_vfs*, void* library) {
    real->xDlClose(real, library);
}
int Randomness(sqlite3_vfs*, int size, char* out) {
    return real->xRandomness(real, size, out);
}
// Armed, a sleep takes no time: a busy wait (the kit's open waits out its
// default busy timeout) runs its whole course at once.
int Sleep(sqlite3_vfs*, int microseconds) {
    if (armed.load()) {
        slept += static_cast<uint64_t>(microseconds);
        return microseconds;
    }
    return real->xSleep(real, microseconds);
}
int CurrentTime(sqlite3_vfs*, double* now) {
    return real->xCurrentTime(real, now);
}
int GetLastError(sqlite3_vfs*, int size, char* out) {
    return real->xGetLastError ? real->xGetLastError(real, size, out) : 0;
}
int CurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* now) {
    return real->xCurrentTimeInt64(real, now);
}

sqlite3_vfs vfs = {};

}  // namespace

void InstallFaultyVfs() {
    if (real != nullptr) return;
    real = sqlite3_vfs_find(nullptr);
    vfs.iVersion = 2;
    vfs.szOsFile = static_cast<int>(sizeof(FaultyFile)) + real->szOsFile;
    vfs.mxPathname = real->mxPathname;
    vfs.zName = "appdetail-faulty";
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
    vfs.xCurrentTimeInt64 = CurrentTimeInt64;
    sqlite3_vfs_register(&vfs, 1);
}

void ArmFileFault(uint64_t nth, FaultPersistence persistence) {
    counted = 0;
    injected = 0;
    slept = 0;
    target = nth;
    persistent = persistence == FaultPersistence::FromThenOn;
    armed = true;
}

void DisarmFileFault() {
    armed = false;
}

uint64_t FileOperationsCounted() {
    return counted.load();
}

uint64_t FileFaultsInjected() {
    return injected.load();
}

uint64_t MicrosecondsSlept() {
    return slept.load();
}

}  // namespace reliability
