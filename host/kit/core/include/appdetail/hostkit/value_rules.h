// Which stored texts no reader of the kit may hand out as they stand, for
// the readers themselves and for the host program's `catalogue check` and
// `catalogue import`, which judge a catalogue's values by the same rule:
// - a text holding a NUL byte (the module's texts end at the first NUL, so
//   it would show cut short), or bytes that are not well-formed UTF-8
//   (DecodeUtf8, text.h: they would turn into other characters);
// - a date text naming a day its month does not have (2023-02-29,
//   2023-04-31) or the hour 24, which SQLite's date functions carry over
//   into the next month or day.
#pragma once

#include <cstddef>
#include <string_view>

#include "appdetail/base_types.h"

namespace appdetail::hostkit {

enum class TextFault : unsigned char { None, Nul, NotUtf8 };

// The first fault of the stored text `bytes` (UTF-8), or None.
TextFault FindTextFault(std::string_view bytes) noexcept;

// FindTextFault, and in the same pass the text's UTF-16 units to `out`
// (room for bytes.size() units, which a well-formed text never passes),
// their count to *units; what `out` holds after a fault is unspecified. The
// units are the ones SQLite's own UTF-16 readers give for a well-formed
// text: every code point keeps its value but U+FFFE and U+FFFF, which
// become U+FFFD as there.
TextFault FindTextFaultAsUtf16(std::string_view bytes, wchar16* out, size_t* units) noexcept;

// True when `text` starts with an ISO-8601 calendar date, YYYY-MM-DD (a
// leading minus for years before 0 allowed), whose month is 1 to 12 and day
// 1 to 31 but past the last day of that month (proleptic Gregorian
// calendar), or names the hour 24 (24:MM alone, or after the date and any
// run of spaces and Ts). Any other text gives false: whether it is a date at
// all is SQLite's julianday() to judge.
bool IsImpossibleDate(std::string_view text) noexcept;

}  // namespace appdetail::hostkit
