// The UTF-16 form of a text the kit has judged well-formed UTF-8, made by the
// kit instead of SQLite's own conversion: the same units SQLite's UTF-16
// readers give for such a text, without the allocation SQLite makes for each
// converted value.
#pragma once

#include <cstddef>
#include <string_view>

#include "appdetail/base_types.h"

namespace appdetail::hostkit {

// Writes the units of `bytes`, which FindTextFault found no fault in, to
// `out` (room for bytes.size() units, which a well-formed text never passes)
// and answers how many. As SQLite's conversion does, U+FFFE and U+FFFF
// become U+FFFD; every other code point keeps its value.
size_t Utf16FromWellFormedUtf8(std::string_view bytes, wchar16* out) noexcept;

}  // namespace appdetail::hostkit
