// The factory behind the exported CreateServiceObject: makes a new
// ApplicationDetailService or ReservedService by the interface ID asked for.
#pragma once

#include "appdetail/base_types.h"

namespace appdetail {

HRESULT CreateService(const IID* iid, void** object) noexcept;

}  // namespace appdetail
