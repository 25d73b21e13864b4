// Runs the built appdetail-host as a user would, in a scratch folder of its
// own, and hands back its exit code, stdout and stderr.
#pragma once

#include <string>
#include <vector>

namespace host_program_test {

struct ProgramRun {
    int exitCode = -1;
    std::string out;
    std::string err;

    // The lines of stderr (a final newline ends the last one).
    std::vector<std::string> ErrLines() const;
};

// A scratch folder, removed with everything in it when the object goes.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }
    // Writes `bytes` to the file `name` in the folder; answers its path.
    std::string Write(const std::string& name, const std::string& bytes) const;
    std::string Read(const std::string& name) const;

private:
    std::string path_;
};

// Where the program's stdout goes: a file read back into ProgramRun::out,
// a full disk, or a pipe whose reader has gone (`| head`).
enum class Stdout { File, FullDisk, ClosedPipe };

// Runs the program with `arguments` in `folder`, `input` on its stdin.
ProgramRun RunProgram(const ScratchFolder& folder, const std::vector<std::string>& arguments,
                      const std::string& input = std::string(), Stdout stdoutTo = Stdout::File);

}  // namespace host_program_test
