// Reads a saved report file (or standard input, "-") one message at a
// time: each 24-byte header is checked before its payload is read, so a bad
// header fails at once in constant memory, whatever the file's size. Every
// error names the file and, for a failed read, the system's reason.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "report/report_messages.h"

namespace appdetail::host {

// Throws RuntimeFailure when the file cannot be opened or read (a folder
// included) or holds a malformed message.
std::vector<DecodedMessage> ReadReportMessages(const std::string& path);

// The same from an open stream; `name` is what messages call it.
std::vector<DecodedMessage> ReadReportStream(std::FILE* in, const std::string& name);

}  // namespace appdetail::host
