/*
 * Turns Unix seconds and Julian days into OLE dates by fixed offsets, and tests how a date text
 * begins.
 */
#include "date_conversion.h"

namespace appdetail::hostkit {
namespace {

bool IsDigit(wchar16 unit) {
    return unit >= '0' && unit <= '9';
}

bool DigitsThen(const wchar16* text, size_t units, size_t digits, wchar16 separator) {
    if (units <= digits) return false;
    for (size_t i = 0; i < digits; ++i)
        if (!IsDigit(text[i])) return false;
    return text[digits] == separator;
}

}  // namespace

double OleDateFromUnixSeconds(int64_t seconds) noexcept {
    // 86400 seconds give 25570.0, which is 1970-01-02; seconds before 1970 count down from 25569.
    return kOleDateOfUnixEpoch + static_cast<double>(seconds) / 86400.0;
}

double OleDateFromJulianDay(double julianDay) noexcept {
    return julianDay - kJulianDayOfOleEpoch;
}

bool HasIsoDateShape(const wchar16* text, size_t units) noexcept {
    if (DigitsThen(text, units, 2, ':')) return true;
    // The minus is skipped for the year form only: "-12:30" fails both tests.
    if (units > 0 && text[0] == '-') ++text, --units;
    return DigitsThen(text, units, 4, '-');
}

}  // namespace appdetail::hostkit
