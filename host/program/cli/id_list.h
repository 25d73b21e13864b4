// Application IDs as the user gives them: on the command line and in ID
// files with one ID per line ("-" for standard input). Every ID is a signed
// 32-bit integer in decimal, with an optional sign (number_arguments.h);
// surrounding blanks are ignored, and so are empty lines and lines starting
// with '#' in a file. A list may start with a UTF-8 byte order mark; a
// UTF-16 list is refused as a whole.
#pragma once

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

namespace appdetail::host {

// The ID a text names. Throws UsageError naming the text when it is not a
// 32-bit integer.
int32_t ParseApplicationId(const std::string& text);

// Appends the IDs of every line of `in` to `ids`. Throws UsageError naming
// `source` and the line for an ID that does not parse, showing at most its
// first 40 characters with control bytes, NUL and BOM made visible.
void ReadIdLines(std::istream& in, const std::string& source, std::vector<int32_t>* ids);

// The IDs to query: those of the arguments in order, then those of the file
// (when `file` is not empty; "-" reads standard input). Throws
// RuntimeFailure when the file cannot be read.
std::vector<int32_t> CollectIds(const std::vector<std::string>& arguments, const std::string& file);

}  // namespace appdetail::host
