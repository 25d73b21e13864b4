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

#include <string_view>

namespace appdetail::hostkit {

enum class TextFault : unsigned char { None, Nul, NotUtf8 };

// The first fault of the stored text `bytes` (UTF-8), or None.
TextFault FindTextFault(std::string_view bytes) noexcept;

// True when `text` starts with an ISO-8601 calendar date, YYYY-MM-DD (a
// leading minus for years before 0 allowed), whose month is 1 to 12 and day
// 1 to 31 but past the last day of that month (proleptic Gregorian
// calendar), or names the hour 24 (24:MM alone, or after the date and any
// run of spaces and Ts). Any other text gives false: whether it is a date at
// all is SQLite's julianday() to judge.
bool IsImpossibleDate(std::string_view text) noexcept;

}  // namespace appdetail::hostkit
