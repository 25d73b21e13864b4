// A test VFS registered over the default one: it passes every file operation
// through, counts them once armed, and fails the Nth (once, or from then on)
// with the answer that operation would give when storage fails: open
// SQLITE_CANTOPEN, read SQLITE_IOERR_READ, write SQLITE_FULL, lock
// SQLITE_BUSY (another process's lock), and the matching SQLITE_IOERR_* for
// unlock, reserved-lock check, file size, truncate, sync, delete, access and
// shared memory map and lock. A shared memory lock answers an I/O error, not
// SQLITE_BUSY: SQLite retries a busy one about a hundred times, sleeping,
// before it gives up, seconds per statement. Closing is never failed (SQLite
// cannot act on it). While armed, sleeps take no time, so that busy waits
// run their whole course at once.
#pragma once

#include <cstdint>

namespace reliability {

enum class FaultPersistence { Once, FromThenOn };

// Registers the VFS as the default; later calls do nothing.
void InstallFaultyVfs();

// Counts from 0 again and fails the `nth` operation counted (0: none).
void ArmFileFault(uint64_t nth, FaultPersistence persistence);
void DisarmFileFault();

uint64_t FileOperationsCounted();
uint64_t FileFaultsInjected();
// The time SQLite asked to sleep while armed (busy waits), in microseconds.
uint64_t MicrosecondsSlept();

}  // namespace reliability
