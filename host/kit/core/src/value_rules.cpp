#include "appdetail/hostkit/value_rules.h"

#include "appdetail/hostkit/text.h"

namespace appdetail::hostkit {
namespace {

// The number of `digits` digits at text[at], or -1.
long Digits(std::string_view text, size_t at, size_t digits) {
    if (text.size() < at + digits) return -1;
    long number = 0;
    for (size_t i = at; i < at + digits; ++i) {
        if (text[i] < '0' || text[i] > '9') return -1;
        number = number * 10 + (text[i] - '0');
    }
    return number;
}

bool IsLeapYear(long year) {
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

}  // namespace

TextFault FindTextFault(std::string_view bytes) noexcept {
    for (size_t at = 0; at < bytes.size();) {
        if (bytes[at] == '\0') return TextFault::Nul;
        char32_t point = 0;
        const size_t length = DecodeUtf8(bytes, at, &point);
        if (length == 0) return TextFault::NotUtf8;
        at += length;
    }
    return TextFault::None;
}

bool IsImpossibleDate(std::string_view text) noexcept {
    const bool negative = !text.empty() && text[0] == '-';
    const size_t at = negative ? 1 : 0;
    const long year = Digits(text, at, 4);
    if (year < 0 || text.size() < at + 10 || text[at + 4] != '-' || text[at + 7] != '-') return false;
    const long month = Digits(text, at + 5, 2);
    const long day = Digits(text, at + 8, 2);
    if (month < 1 || month > 12 || day < 1 || day > 31) return false;
    constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const long last = kDays[month - 1] + (month == 2 && IsLeapYear(negative ? -year : year) ? 1 : 0);
    return day > last;
}

}  // namespace appdetail::hostkit
