// The one policy for the files the program reads, by role: what each role
// accepts, how an unreadable one is named in the one error line, and the
// file's identity, which the output policy compares with every file it
// writes (standard input included), so that no run overwrites what it reads.
#pragma once

#include <string>

#include "files/file_system.h"

namespace appdetail::host {

enum class InputRole {
    Catalogue,       // a regular file only: SQLite reads it at random offsets; a FIFO would block for ever
    IdList,          // a file, a FIFO or a device (`--ids <(seq 3001 3010)`), or '-': standard input
    ReportFile,      // as an ID list
    ImportDocument,  // the JSON document catalogue import reads: as an ID list
};

// A file the run reads, as the user named it. An empty path names none
// (the built-in sample catalogue).
struct InputName {
    InputRole role;
    std::string path;
};

// True when the name means standard input: '-' where the role takes it.
bool IsStandardInput(const InputName& input);

// How messages name the input: "catalogue 'x.db'", "the ID list 'ids.txt'",
// "the ID list (standard input)".
std::string DescribeInput(const InputName& input);

// The role alone ("catalogue", "ID list") and the name alone ("'x.db'",
// "(standard input)").
const char* InputRoleName(InputRole role);
std::string InputNameText(const InputName& input);

// A SQLite database's sidecars: the files SQLite keeps beside it, named
// after it, which are part of it (a hot journal or a WAL holds pages of it).
struct Sidecar {
    const char* suffix;
    const char* what;
};
constexpr Sidecar kSidecars[] = {
    {"-journal", "rollback journal"},
    {"-wal", "write-ahead log"},
    {"-shm", "shared-memory file"},
};

// Throws RuntimeFailure, one line naming the input and the reason, when the
// input cannot be read in its role: nothing has the name, standard input is
// closed, a folder, or (for a catalogue) anything but a regular file.
void CheckInput(const InputName& input);

// The identity of what the name reads now (links followed; for standard
// input, the open descriptor or handle). False when there is nothing to
// compare: no file has the name, or standard input is closed.
bool InputIdentity(const InputName& input, FileStatus* status);

}  // namespace appdetail::host
