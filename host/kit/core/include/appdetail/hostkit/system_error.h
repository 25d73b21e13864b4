// The system's own words for a failure, for messages that say why.
//
// Like every C++ helper of the kit, this may throw std::bad_alloc.
#pragma once

#include <string>

namespace appdetail::hostkit {

#if defined(_WIN32)
// FormatMessageW's text for a Win32 error code (GetLastError()) in UTF-8,
// one line without its final period, followed by the code: "Module not
// found (error 126)". An insert the text names ("%1 is not a valid Win32
// application") reads "the file"; a code without a text is "error N".
std::string WindowsErrorText(unsigned long code);
#endif

}  // namespace appdetail::hostkit
