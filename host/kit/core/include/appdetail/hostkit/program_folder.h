// The folder that holds the running program's own file, as the system knows
// it: GetModuleFileNameW on Windows (at any length, a \\?\ path kept as it
// is), /proc/self/exe on Linux. Never the current folder or argv[0], which
// whoever starts the program chooses: a host that looks for its module here
// finds the one installed with it, or none.
//
// Like every C++ helper of the kit, this may throw std::bad_alloc.
#pragma once

#include <string>

namespace appdetail::hostkit {

struct ProgramFolder {
    std::string path;   // UTF-8, no separator at the end; empty when not found
    std::string error;  // empty when found; otherwise one line saying why not

    bool found() const noexcept { return error.empty(); }
};

ProgramFolder FindProgramFolder();

}  // namespace appdetail::hostkit
