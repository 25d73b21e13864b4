/*
 * Formats OLE dates, byte counts and doubles as short texts. A date is split into whole days and
 * seconds of the day; the days are moved to the 1970 epoch and turned into year, month and day,
 * and the digits go into the caller's buffer. `IsoDateFromOleDate` wraps that in a string and
 * knows a failure by the end pointer not having moved.
 */
#include "query/value_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace appdetail::host {
namespace {

constexpr double kFirstOleDate = -657434.0;         // 0100-01-01
constexpr double kEndOleDate = 2958466.0;           // 10000-01-01
constexpr int64_t kOleEpochFromUnixEpoch = -25569;  // 1899-12-30 in days since 1970-01-01
constexpr int64_t kSecondsPerDay = 86400;

struct CivilDate {
    int64_t year;
    unsigned month;
    unsigned day;
};

// Proleptic Gregorian date of a day count since 1970-01-01 (the era-based
// algorithm of H. Hinnant's "chrono-compatible low-level date algorithms").
CivilDate CivilFromDays(int64_t days) {
    // Moves day 0 to 0000-03-01, so that a leap day falls at the end of its year. OLE day 0 comes
    // in as -25569 and becomes 693899: era 4, year 299 of it, month index 9, hence 1899-12-30.
    days += 719468;
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const int64_t dayOfEra = days - era * 146097;
    const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int64_t monthIndex = (5 * dayOfYear + 2) / 153;
    const unsigned day = static_cast<unsigned>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
    const unsigned month = static_cast<unsigned>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
    // January and February close a year that began in March, so they belong to the next calendar
    // year.
    return {yearOfEra + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

// Writes the last `count` decimal digits of `value` at `at`, zeros before.
void WriteDigits(char* at, unsigned value, int count) {
    for (int i = count - 1; i >= 0; --i, value /= 10) at[i] = static_cast<char>('0' + value % 10);
}

}  // namespace

char* WriteIsoDate(double date, char* out) {
    if (!std::isfinite(date) || date < kFirstOleDate || date >= kEndOleDate) return out;
    int64_t days = static_cast<int64_t>(std::trunc(date));
    // The fraction's sign is dropped: -1.25 is day -1 plus 21600 seconds, 1899-12-29T06:00:00.
    int64_t seconds = std::llround(std::fabs(date - std::trunc(date)) * kSecondsPerDay);
    if (seconds == kSecondsPerDay) {  // rounds up into the next day
        ++days;
        seconds = 0;
    }
    const CivilDate civil = CivilFromDays(days + kOleEpochFromUnixEpoch);
    // Rounding can carry the last half second of 9999 into year 10000, past the range test above.
    // Nothing is written yet, so `out` still means no date.
    if (civil.year > 9999) return out;
    // The year is 100 to 9999 here: four digits, "0100" for the first.
    WriteDigits(out, static_cast<unsigned>(civil.year), 4);
    out[4] = '-';
    WriteDigits(out + 5, civil.month, 2);
    out[7] = '-';
    WriteDigits(out + 8, civil.day, 2);
    if (seconds == 0) return out + 10;
    out[10] = 'T';
    WriteDigits(out + 11, static_cast<unsigned>(seconds / 3600), 2);
    out[13] = ':';
    WriteDigits(out + 14, static_cast<unsigned>(seconds / 60 % 60), 2);
    out[16] = ':';
    WriteDigits(out + 17, static_cast<unsigned>(seconds % 60), 2);
    return out + kMostIsoDateBytes;
}

std::optional<std::string> IsoDateFromOleDate(double date) {
    char text[kMostIsoDateBytes];
    const char* const end = WriteIsoDate(date, text);
    if (end == text) return std::nullopt;
    return std::string(text, static_cast<size_t>(end - text));
}

std::string HumanSize(int64_t bytes) {
    if (bytes > -1024 && bytes < 1024) return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
    static const char* const kUnits[] = {"KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};
    // 1048525 bytes are about 1023.9502 KiB, so the loop goes on to "1.0 MiB"; one byte less stays
    // "1023.9 KiB".
    double value = static_cast<double>(bytes) / 1024;
    size_t unit = 0;
    // 1023.95 would print as "1024.0": the next unit reads better.
    while (std::fabs(value) >= 1023.95 && unit + 1 < sizeof kUnits / sizeof kUnits[0]) {
        value /= 1024;
        ++unit;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.1f %s", value, kUnits[unit]);
    return text;
}

std::string ShortestNumber(double value) {
    char text[64];
    // Without a format argument `to_chars` picks fixed or exponent form, whichever is shorter.
    auto [end, error] = std::to_chars(text, text + sizeof text, value);
    if (error != std::errc()) return "?";
    return std::string(text, static_cast<size_t>(end - text));
}

}  // namespace appdetail::host
