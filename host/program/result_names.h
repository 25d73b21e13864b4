// Names of the result codes a host meets: the system's, the module's and
// the SQLite host kit's.
#pragma once

#include <string>

#include "appdetail/base_types.h"

namespace appdetail::host {

// "S_DATA_MISSING"; "unknown" for a code not named here.
const char* ResultName(HRESULT result) noexcept;

// "0x02000001": eight upper-case hex digits.
std::string ResultHex(HRESULT result);

// "S_DATA_MISSING (0x02000001)".
std::string DescribeResult(HRESULT result);

}  // namespace appdetail::host
