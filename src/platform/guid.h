// Fresh GUIDs for request IDs: CoCreateGuid on Windows, random version-4 GUIDs
// from the operating system's cryptographic source elsewhere.
#pragma once

#include "appdetail/base_types.h"

namespace appdetail {

// Writes a new GUID straight into *out. On the rare failure of the system
// source, *out is left all zeros and false is answered.
bool CreateGuid(GUID* out);

}  // namespace appdetail
