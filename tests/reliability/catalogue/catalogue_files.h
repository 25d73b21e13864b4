// Catalogue files for the loops over the real database path: a private
// folder per test, the sample made in a journal mode, and file bytes to
// compare before and after.
#pragma once

#include <string>

namespace reliability {

// A fresh folder under the test temporary folder, named after `name` and
// the running test; removed with everything in it when the program ends.
std::string FreshFolder(const std::string& name);

// The whole file, or the empty string when it does not exist.
std::string FileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);

// The long versions of the loops: a count from the environment variable
// `name` when it holds a positive number, else `fallback` (the CI's).
int CountFromEnvironment(const char* name, int fallback);

}  // namespace reliability
