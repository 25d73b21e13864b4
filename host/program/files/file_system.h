// The program's file operations on UTF-8 names, one set for both platforms:
// POSIX calls on Linux, the system's wide-character calls on Windows, where
// the narrow ones would read a name in the ANSI code page and lose every
// character outside it. Failures answer the system's reason as text. The
// rules of what may be read and written are the file policies' (files/);
// this layer only does what it is told.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

namespace appdetail::host {

// A UTF-8 name as a path the standard library opens as it is meant.
std::filesystem::path PathFromUtf8(const std::string& path);
// The other way round: a path as UTF-8 text.
std::string Utf8FromPath(const std::filesystem::path& path);

// Unknown: open and readable, but the system tells nothing more (Wine's
// standard input when started from a Unix shell with `< file`).
enum class FileKind { Regular, Folder, Fifo, Socket, Device, Link, Unknown };

// "a FIFO", "a folder", ...: the kind as a message names it.
const char* KindName(FileKind kind);

struct FileStatus {
    FileKind kind = FileKind::Regular;
    // Together the file's identity: equal for two names (or links) of one file.
    uint64_t volume = 0;
    uint64_t index = 0;
    // POSIX: the permission bits (0777); Windows: the file's attributes.
    uint32_t mode = 0;
    // POSIX: the owner and group (0 on Windows, where the system keeps them).
    uint32_t owner = 0;
    uint32_t group = 0;
    // The user may not write it (POSIX: access(W_OK); Windows: the
    // read-only attribute).
    bool readOnly = false;
};

enum class Lookup {
    Found,
    Absent,  // no file has the name (or a link's target is missing)
    Loop,    // links that lead back to themselves
    Failed,  // anything else: the reason says
};

// What `path` names (with `followLink` false, a link itself). Anything but
// Found fills *reason with the system's text.
Lookup LookUp(const std::string& path, bool followLink, FileStatus* status, std::string* reason);

// What standard input is (fstat of descriptor 0; on Windows the standard
// input handle). False, with the reason, when it is closed. A handle the
// system cannot describe is Unknown, with no identity.
bool StandardInputStatus(FileStatus* status, std::string* reason);

// The name of the file a link leads to, every link on the way resolved
// (`path` itself when it is none). False, with the reason, when it cannot.
bool ResolvedPath(const std::string& path, std::string* resolved, std::string* reason);

// The folder a name sits in ("." for a bare name) and its last part.
std::string FolderOf(const std::string& path);
std::string BaseNameOf(const std::string& path);

// fopen for a UTF-8 name; null with errno set on failure.
std::FILE* OpenFile(const std::string& path, const char* mode);

// A new file with a short random name in `folder` (".appdetail-" and six
// characters, within any file system's name limit whatever the target's
// name), made exclusively for reading and writing (binary), so that no
// other file or program shares it. Answers the descriptor and fills *name,
// or -1 with *reason.
int CreateUniqueFile(const std::string& folder, std::string* name, std::string* reason);

// The file's bytes on disk; 0 or the errno of the failure.
int FlushToDisk(int fd);

// Writes every byte; 0 or the errno of the failure.
int WriteAll(int fd, const std::string& bytes);

// The errno of a write to `fd` that just failed (write answered -1), as
// the failure is: on Windows the C runtime tells a short write to a file
// (a full disk; Wine: with no system code) or the system's disk-full code
// as EINVAL or ENOSPC, and this makes each the ENOSPC it is. Elsewhere errno.
int WriteFailure(int fd);

// Gives an open file (`fd`, named `path`) the permissions of a file made the
// plain way (POSIX: 0666 less the umask; Windows: nothing to do).
void GiveCreatePermissions(int fd);

// Gives the file `path` (open as `fd` on POSIX) the mode of `status`:
// permission bits, and the owner and group where the system lets this user
// give them (root may), on POSIX; attributes on Windows (call it closed
// there). Empty or the reason.
std::string GiveMode(const std::string& path, int fd, const FileStatus& status);

// True when a directory entry has the name, whatever it leads to (a link to
// nothing or a loop included), for a name LookUp found nothing at. Wine
// shows such a Unix link as no file at all; on Windows the answer comes
// from making a file only where no name is taken, removed as it is closed.
bool NameTaken(const std::string& path);

// Keeps every SQLite connection of another program out of the database
// file `path` until Release (POSIX: the byte-range locks SQLite takes, as a
// writer that excludes all; Windows: only looks, since a connection there
// keeps its file open and so from being replaced). Answers a handle, or -1 with *inUse when another program
// holds the file, else with *reason.
intptr_t HoldDatabase(const std::string& path, bool* inUse, std::string* reason);
void ReleaseDatabase(intptr_t hold);

// Removes the file; errors are ignored (used to clean up).
void RemoveFile(const std::string& path);

// Gives the file `from` the name `to` only if no file has it, never
// replacing one, in one step the system guarantees (Linux: renameat2 with
// RENAME_NOREPLACE, or a hard link where the file system refuses that;
// Windows: a hard link, or a move without replacing where the file system
// has no links). Done: true, and `from` keeps no name of its own.
// Otherwise false, with *exists set when a file has the name, else *reason.
bool PutInPlace(const std::string& from, const std::string& to, bool* exists, std::string* reason);

// Renames `from` to `to`, replacing the file `to` names. Empty or the reason.
std::string RenameReplacing(const std::string& from, const std::string& to);

// Swaps the names of two files in one step (Linux: renameat2 with
// RENAME_EXCHANGE), so that what `to` named can be looked at before it is
// given up. False where the system or the file system cannot.
bool Exchange(const std::string& from, const std::string& to);

// Flushes a folder's entries (a rename) to disk where the system can;
// failure changes nothing the user can act on, so it is not reported.
void FlushFolder(const std::string& folder);

}  // namespace appdetail::host
