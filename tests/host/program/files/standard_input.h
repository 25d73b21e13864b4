// Runs a test's call with standard input taken from a file or a folder, or
// closed, as `< path` or `<&-` would leave it, and puts it back after.
#pragma once

#include <functional>
#include <string>

namespace host_program_test {

// `path` empty: standard input closed for the call.
void WithStandardInput(const std::string& path, const std::function<void()>& call);

}  // namespace host_program_test
