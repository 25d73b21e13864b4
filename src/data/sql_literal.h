// Texts placed into SQL statements as string literals.
#pragma once

#include <cstddef>

#include "appdetail/base_types.h"

namespace appdetail {

// Writes text into out[capacity] as an SQL string literal: between single
// quotes, every single quote inside it doubled, terminated. So written, no
// text can end the literal early or add to the statement. False, with out
// holding the empty text (when capacity > 0), when text is null or the
// literal and its terminator do not fit; nothing is written past out[capacity - 1].
bool WriteSqlStringLiteral(wchar16* out, size_t capacity, const wchar16* text) noexcept;

}  // namespace appdetail
