// The program's file operations on UTF-8 names, one set for both platforms:
// POSIX calls on Linux, the system's wide-character calls on Windows, where
// the narrow ones would read a name in the ANSI code page and lose every
// character outside it. Failures answer the system's reason as text.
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

enum class FileKind { Regular, Folder, Fifo, Socket, Device };

struct FileStatus {
    FileKind kind = FileKind::Regular;
    // Together the file's identity: equal for two names (or links) of one file.
    uint64_t volume = 0;
    uint64_t index = 0;
};

// What `path` names (with `followLink` false, a link itself). False, with
// the system's reason in *reason, when it cannot be looked at (most often:
// nothing has that name).
bool StatusOf(const std::string& path, bool followLink, FileStatus* status, std::string* reason);

// fopen for a UTF-8 name; null with errno set on failure.
std::FILE* OpenFile(const std::string& path, const char* mode);

// A new file `prefix` + a random tail, made exclusively for reading and
// writing (binary), so that no other file or program shares it. Answers the
// descriptor and fills *name, or -1 with *reason.
int CreateUniqueFile(const std::string& prefix, std::string* name, std::string* reason);

// The file's bytes on disk; 0 or the errno of the failure.
int FlushToDisk(int fd);

// Gives a file made by CreateUniqueFile the permissions a plain create would
// give it (POSIX; Windows files have none to set).
void GiveCreatePermissions(int fd);

// Removes the file; errors are ignored (used to clean up).
void RemoveFile(const std::string& path);

// Renames `from` to `to`, replacing a file `to` names. Empty or the reason.
std::string RenameReplacing(const std::string& from, const std::string& to);

// Gives `from` the name `to` only if no file has it, never replacing one
// (made meanwhile, too): true when done; otherwise false with *exists set
// when a file has the name, else *reason. `from` keeps no name of its own.
bool RenameToNewName(const std::string& from, const std::string& to, bool* exists, std::string* reason);

// Flushes a folder's entries (a rename) to disk where the system can;
// failure changes nothing the user can act on, so it is not reported.
void FlushFolder(const std::string& folder);

}  // namespace appdetail::host
