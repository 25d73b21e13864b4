// What a write leaves behind until it is done (its temporary file and that
// file's journal, a replaced catalogue's sidecars set aside), kept in a
// fixed table so that a signal that ends the program (SIGINT, SIGTERM,
// SIGHUP, SIGXFSZ; Ctrl+C, Ctrl+Break or closing the console on Windows)
// removes it first: the handler only unlinks (or renames back) the names in
// the table, async-signal-safe, then ends the program as the signal would.
#pragma once

#include <string>

namespace appdetail::host {

// Installs the handlers; once, when the program starts.
void CleanUpWritesOnSignal();

// Enters `path` to be removed on a signal, or, with `restoreTo`, to be
// given that name back. Answers the entry for Forget; -1 when the table is
// full (the write then goes on unguarded: a program writes at most a few
// such files at once, far fewer than the table holds).
int RemoveOnSignal(const std::string& path, const std::string& restoreTo = std::string());

// The entry is done with (removed, put into place or given back).
void ForgetOnSignal(int entry);

// What the handlers do before the program ends: every entry removed or
// given back its name (then forgotten, as the program would be gone).
// Async-signal-safe but for the forgetting, which a handler leaves undone.
void CleanUpWritesNow();

}  // namespace appdetail::host
