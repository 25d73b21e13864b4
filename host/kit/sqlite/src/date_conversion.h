// The arithmetic behind SqliteRecordset::GetDate: OLE Automation dates (days
// since 1899-12-30 00:00) from Unix seconds and from Julian days, and the
// shape a date text must have before SQLite's julianday() is asked.
#pragma once

#include <cstddef>
#include <cstdint>

#include "appdetail/base_types.h"

namespace appdetail::hostkit {

// 1970-01-01 as an OLE date, and 1899-12-30 00:00 as a Julian day.
constexpr double kOleDateOfUnixEpoch = 25569.0;
constexpr double kJulianDayOfOleEpoch = 2415018.5;

double OleDateFromUnixSeconds(int64_t seconds) noexcept;
double OleDateFromJulianDay(double julianDay) noexcept;

// True when the text starts like one of the ISO-8601 forms julianday()
// reads: a year of four digits and a dash (a leading minus for years before
// 0 allowed), or two digits and a colon for a time alone. This keeps out
// what julianday() also takes but is no ISO date: "now" and plain numbers,
// which it would read as Julian day numbers.
bool HasIsoDateShape(const wchar16* text, size_t units) noexcept;

}  // namespace appdetail::hostkit
