// Runs the built appdetail-host as a user would, in a scratch folder of its
// own, and hands back its exit code, stdout and stderr.
#pragma once

#include <string>
#include <vector>

#include "support/scratch_folder.h"

namespace host_program_test {

struct ProgramRun {
    int exitCode = -1;
    std::string out;
    std::string err;

    // The lines of stderr (a final newline ends the last one).
    std::vector<std::string> ErrLines() const;
};

using testing_support::ScratchFolder;

// Where the program's stdout goes: a file read back into ProgramRun::out,
// a full disk, or a pipe whose reader has gone (`| head`).
enum class Stdout { File, FullDisk, ClosedPipe };

// Runs the program with `arguments` in `folder`, `input` on its stdin: the
// built appdetail-host, or the program `command` names (its first word, a
// full path, then words put before `arguments`).
ProgramRun RunProgram(const ScratchFolder& folder, const std::vector<std::string>& arguments,
                      const std::string& input = std::string(), Stdout stdoutTo = Stdout::File,
                      const std::vector<std::string>& command = {});

// The built appdetail-host's full path.
std::string BuiltProgramPath();

}  // namespace host_program_test
