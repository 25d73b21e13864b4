// Texts for the values a record hands out: dates, sizes and numbers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace appdetail::host {

// An OLE Automation date (days since 1899-12-30 00:00; the fraction is the
// time of day, counted forward from the day's start also for negative dates)
// as an ISO-8601 date, "2023-04-18", or with its time when that is not
// midnight, "2023-01-01T12:00:00", to the nearest second. Empty for NaN,
// infinities and dates outside 0100-01-01 .. 9999-12-31, the range OLE dates
// cover.
std::optional<std::string> IsoDateFromOleDate(double date);

// The most bytes of that text: "9999-12-31T23:59:59".
constexpr size_t kMostIsoDateBytes = 19;
// The same text written at `out` (room for kMostIsoDateBytes); answers its
// end, `out` itself for a value that is no date. Digits, '-', 'T' and ':'
// only.
char* WriteIsoDate(double date, char* out);

// A byte count in binary units with one decimal: "512 bytes", "46.0 MiB",
// "5.0 GiB".
std::string HumanSize(int64_t bytes);

// The shortest decimal text that reads back as the same double: "4.99", "29".
std::string ShortestNumber(double value);

}  // namespace appdetail::host
