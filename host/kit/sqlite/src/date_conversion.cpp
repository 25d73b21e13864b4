#include "date_conversion.h"

namespace appdetail::hostkit {
namespace {

bool IsDigit(wchar16 unit) { return unit >= '0' && unit <= '9'; }

bool DigitsThen(const wchar16* text, size_t units, size_t digits, wchar16 separator) {
    if (units <= digits) return false;
    for (size_t i = 0; i < digits; ++i)
        if (!IsDigit(text[i])) return false;
    return text[digits] == separator;
}

// The number of `digits` digits at text[at], or -1 when they are not all
// there.
int Number(const char* text, size_t size, size_t at, size_t digits) {
    if (size < at + digits) return -1;
    int number = 0;
    for (size_t i = at; i < at + digits; ++i) {
        if (text[i] < '0' || text[i] > '9') return -1;
        number = number * 10 + (text[i] - '0');
    }
    return number;
}

bool At(const char* text, size_t size, size_t at, char separator) {
    return at < size && text[at] == separator;
}

// An hour of HH:MM at text[at] that julianday() takes but no clock shows.
bool HourOfNoDay(const char* text, size_t size, size_t at) {
    return Number(text, size, at, 2) == 24 && At(text, size, at + 2, ':');
}

// Days of `month` (1..12) in the proleptic Gregorian `year` (year 0 is a
// leap year, as julianday() has it).
int DaysIn(int month, int64_t year) {
    constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
    return month == 2 && leap ? 29 : kDays[month - 1];
}

}  // namespace

bool NamesARealDay(const char* text, size_t size) noexcept {
    if (HourOfNoDay(text, size, 0)) return false;  // a time alone
    size_t at = At(text, size, 0, '-') ? 1 : 0;
    const int year = Number(text, size, at, 4);
    const int month = Number(text, size, at + 5, 2);
    const int day = Number(text, size, at + 8, 2);
    if (year < 0 || month < 1 || month > 12 || day < 1 || !At(text, size, at + 4, '-') ||
        !At(text, size, at + 7, '-'))
        return true;
    if (day > DaysIn(month, at == 1 ? -static_cast<int64_t>(year) : year)) return false;
    // julianday() lets any run of spaces and Ts part the date from the time.
    at += 10;
    while (at < size && (text[at] == ' ' || text[at] == 'T')) ++at;
    return !HourOfNoDay(text, size, at);
}

double OleDateFromUnixSeconds(int64_t seconds) noexcept {
    return kOleDateOfUnixEpoch + static_cast<double>(seconds) / 86400.0;
}

double OleDateFromJulianDay(double julianDay) noexcept {
    return julianDay - kJulianDayOfOleEpoch;
}

bool HasIsoDateShape(const wchar16* text, size_t units) noexcept {
    if (DigitsThen(text, units, 2, ':')) return true;
    if (units > 0 && text[0] == '-') ++text, --units;
    return DigitsThen(text, units, 4, '-');
}

}  // namespace appdetail::hostkit
