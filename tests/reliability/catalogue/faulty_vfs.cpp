/*
 * Injects storage faults into SQLite's file operations through hooks that share one set of
 * process-wide atomics. Arming sets the target and clears the counters, Before then counts each
 * operation it is called for and picks its answer, and the counters are read back afterwards.
 */
#include "faulty_vfs.h"

#include <sqlite3.h>

#include <atomic>

#include "wrapping_vfs.h"

namespace reliability {
namespace {

using appdetail::hostkit::wrapping_vfs::FileContext;
using appdetail::hostkit::wrapping_vfs::Operation;

std::atomic<bool> armed{false};
std::atomic<uint64_t> target{0};
std::atomic<bool> persistent{false};
std::atomic<uint64_t> counted{0};
std::atomic<uint64_t> injected{0};
std::atomic<uint64_t> slept{0};

// Counts one operation; true when it is to fail.
bool Fails() {
    if (!armed.load()) return false;
    // The increment hands each caller its own number, starting at 1, even when threads overlap.
    const uint64_t n = ++counted;
    const uint64_t nth = target.load();
    // With nth 3, Once fails operation 3 alone and FromThenOn fails 3, 4, 5 and so on; with 0
    // nothing fails, yet operations are still counted.
    const bool fail = nth != 0 && (n == nth || (persistent.load() && n > nth));
    if (fail) ++injected;
    return fail;
}

// The answer of each operation when storage fails (faulty_vfs.h).
int FaultOf(Operation operation) {
    switch (operation) {
        case Operation::Open: return SQLITE_CANTOPEN;
        case Operation::Delete: return SQLITE_IOERR_DELETE;
        case Operation::Access: return SQLITE_IOERR_ACCESS;
        case Operation::Read: return SQLITE_IOERR_READ;
        case Operation::Write: return SQLITE_FULL;
        case Operation::Truncate: return SQLITE_IOERR_TRUNCATE;
        case Operation::Sync: return SQLITE_IOERR_FSYNC;
        case Operation::FileSize: return SQLITE_IOERR_FSTAT;
        case Operation::Lock: return SQLITE_BUSY;
        case Operation::Unlock: return SQLITE_IOERR_UNLOCK;
        case Operation::CheckReservedLock: return SQLITE_IOERR_CHECKRESERVEDLOCK;
        case Operation::ShmMap: return SQLITE_IOERR_SHMMAP;
        case Operation::ShmLock: return SQLITE_IOERR_SHMLOCK;
    }
    return SQLITE_IOERR;
}

int Before(Operation operation, const FileContext&) {
    return Fails() ? FaultOf(operation) : SQLITE_OK;
}

// Armed, a sleep takes no time: a busy wait (the kit's open waits out its
// default busy timeout) runs its whole course at once.
bool SkipSleep(int microseconds) {
    if (!armed.load()) return false;
    // Adds up the time asked for, not time passed: two sleeps of 1000 give 2000.
    slept += static_cast<uint64_t>(microseconds);
    return true;
}

}  // namespace

void InstallFaultyVfs() {
    appdetail::hostkit::wrapping_vfs::Hooks hooks;
    hooks.before = Before;
    hooks.skipSleep = SkipSleep;
    appdetail::hostkit::wrapping_vfs::Install("appdetail-faulty", hooks);
}

void ArmFileFault(uint64_t nth, FaultPersistence persistence) {
    counted = 0;
    injected = 0;
    slept = 0;
    target = nth;
    persistent = persistence == FaultPersistence::FromThenOn;
    // Set last, because both hooks test it first: an operation that sees this store finds the new
    // target and cleared counters.
    armed = true;
}

void DisarmFileFault() {
    // The counters keep their values until the next arming, so a caller can disarm first and then
    // read them.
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
