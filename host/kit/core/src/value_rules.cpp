#include "appdetail/hostkit/value_rules.h"

#include <cstdint>
#include <cstring>

#include "appdetail/hostkit/text.h"

namespace appdetail::hostkit {
namespace {

// The number of `digits` digits at text[at], or -1 when they are not all
// there.
long Digits(std::string_view text, size_t at, size_t digits) {
    if (text.size() < at + digits) return -1;
    long number = 0;
    for (size_t i = at; i < at + digits; ++i) {
        if (text[i] < '0' || text[i] > '9') return -1;
        number = number * 10 + (text[i] - '0');
    }
    return number;
}

bool At(std::string_view text, size_t at, char separator) {
    return at < text.size() && text[at] == separator;
}

// An hour of HH:MM at text[at] that julianday() takes but no clock shows.
bool HourOfNoDay(std::string_view text, size_t at) {
    return Digits(text, at, 2) == 24 && At(text, at + 2, ':');
}

// Days of `month` (1..12) in the proleptic Gregorian `year` (year 0 is a
// leap year, as julianday() has it).
long DaysIn(long month, long year) {
    constexpr long kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
    return month == 2 && leap ? 29 : kDays[month - 1];
}

}  // namespace

TextFault FindTextFault(std::string_view bytes) noexcept {
    // Eight bytes at a time while all are ASCII other than NUL (all of most
    // catalogue texts): a word has a byte of 0 or of 0x80 and above exactly
    // when (w | (w - 0x01..01)) has a high bit set, as a borrow starts only
    // at a byte of 0. A word that has one is decoded byte by byte below.
    constexpr uint64_t kOnes = 0x0101010101010101u;
    constexpr uint64_t kHighs = 0x8080808080808080u;
    size_t at = 0;
    for (uint64_t word = 0; bytes.size() - at >= sizeof word; at += sizeof word) {
        std::memcpy(&word, bytes.data() + at, sizeof word);
        if (((word | (word - kOnes)) & kHighs) != 0) break;
    }
    while (at < bytes.size()) {
        if (const auto byte = static_cast<uint8_t>(bytes[at]); byte < 0x80) {
            if (byte == 0) return TextFault::Nul;
            ++at;
            continue;
        }
        char32_t point = 0;
        const size_t length = DecodeUtf8(bytes, at, &point);
        if (length == 0) return TextFault::NotUtf8;
        at += length;
    }
    return TextFault::None;
}

bool IsImpossibleDate(std::string_view text) noexcept {
    if (HourOfNoDay(text, 0)) return true;  // a time alone
    size_t at = At(text, 0, '-') ? 1 : 0;
    const long year = Digits(text, at, 4);
    const long month = Digits(text, at + 5, 2);
    const long day = Digits(text, at + 8, 2);
    if (year < 0 || month < 1 || month > 12 || day < 1 || day > 31 || !At(text, at + 4, '-') || !At(text, at + 7, '-'))
        return false;
    if (day > DaysIn(month, at == 1 ? -year : year)) return true;
    // julianday() lets any run of spaces and Ts part the date from the time.
    at += 10;
    while (at < text.size() && (text[at] == ' ' || text[at] == 'T')) ++at;
    return HourOfNoDay(text, at);
}

}  // namespace appdetail::hostkit
