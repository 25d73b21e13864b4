// The two kinds of failure appdetail-host tells apart by its exit code. Both
// carry one line of text, shown on stderr as "appdetail-host: <text>".
#pragma once

#include <stdexcept>
#include <string>

namespace appdetail::host {

constexpr int kExitSuccess = 0;
constexpr int kExitFailure = 1;  // something the program depends on failed
constexpr int kExitUsage = 2;    // the command line is wrong

// The command line asks for something that cannot be: an unknown option, a
// value an option does not take, an ID that is not a 32-bit integer, an
// output file that may not be written.
class UsageError : public std::runtime_error {
public:
    explicit UsageError(const std::string& text) : std::runtime_error(text) {}
};

// A file, the module, the catalogue or a call failed at run time.
class RuntimeFailure : public std::runtime_error {
public:
    explicit RuntimeFailure(const std::string& text) : std::runtime_error(text) {}
};

}  // namespace appdetail::host
