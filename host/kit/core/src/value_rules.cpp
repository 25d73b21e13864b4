#include "appdetail/hostkit/value_rules.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// A text judged and nothing kept of it.
struct NoUnits {
    void Ascii(const unsigned char*, size_t) noexcept {}
    void AsciiEnd(const unsigned char*, size_t) noexcept {}
    void Point(char32_t) noexcept {}
};

// A text judged and written as UTF-16 as it goes.
struct Utf16Units {
    wchar16* out;
    size_t units = 0;

    void Ascii(const unsigned char* bytes, size_t count) noexcept {
#if defined(__SSE2__)
        if (count == 16) {
            const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
            const __m128i zero = _mm_setzero_si128();
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + units), _mm_unpacklo_epi8(block, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + units + 8), _mm_unpackhi_epi8(block, zero));
            units += 16;
            return;
        }
#endif
        for (size_t i = 0; i < count; ++i) out[units + i] = bytes[i];
        units += count;
    }
    // The text's last eight bytes, all ASCII, of which the last `fresh`
    // are not written yet: the others were written as one unit each, so
    // all eight go out again where they end.
    void AsciiEnd(const unsigned char* last8, size_t fresh) noexcept {
#if defined(__SSE2__)
        const __m128i block = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(last8));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + units + fresh - 8),
                         _mm_unpacklo_epi8(block, _mm_setzero_si128()));
        units += fresh;
#else
        Ascii(last8 + 8 - fresh, fresh);
#endif
    }
    void Point(char32_t point) noexcept {
        if (point >= 0x10000) {
            point -= 0x10000;
            out[units++] = static_cast<wchar16>(0xD800 + (point >> 10));
            out[units++] = static_cast<wchar16>(0xDC00 + (point & 0x3FF));
        } else {
            out[units++] = static_cast<wchar16>(point == 0xFFFE || point == 0xFFFF ? 0xFFFD : point);
        }
    }
};

// The one walk over a stored text: its first fault, each run of ASCII and
// each other code point handed to `sink` up to it. Runs of ASCII other than
// NUL (all of most catalogue texts) are taken sixteen bytes at a time where
// SSE2 is there (every x86-64), then eight: a word has a byte of 0 or of
// 0x80 and above exactly when (w | (w - 0x01..01)) has a high bit set, as a
// borrow starts only at a byte of 0; the last few by the text's last eight
// bytes. Anything else is decoded byte by byte.
template <class Sink>
TextFault Walk(std::string_view text, Sink& sink) noexcept {
    constexpr uint64_t kOnes = 0x0101010101010101u;
    constexpr uint64_t kHighs = 0x8080808080808080u;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const size_t size = text.size();
    size_t at = 0;
    while (at < size) {
#if defined(__SSE2__)
        for (; size - at >= 16; at += 16) {
            const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at));
            const __m128i nul = _mm_cmpeq_epi8(block, _mm_setzero_si128());
            if (_mm_movemask_epi8(_mm_or_si128(block, nul)) != 0) break;
            sink.Ascii(bytes + at, 16);
        }
#endif
        for (uint64_t word = 0; size - at >= sizeof word; at += sizeof word) {
            std::memcpy(&word, bytes + at, sizeof word);
            if (((word | (word - kOnes)) & kHighs) != 0) break;
            sink.Ascii(bytes + at, sizeof word);
        }
        if (at == size) break;
        // Fewer than eight left of a text of eight or more: the last eight
        // bytes at once when all are ASCII other than NUL.
        if (uint64_t word = 0; size - at < sizeof word && size >= sizeof word) {
            std::memcpy(&word, bytes + size - sizeof word, sizeof word);
            if (((word | (word - kOnes)) & kHighs) == 0) {
                sink.AsciiEnd(bytes + size - sizeof word, size - at);
                break;
            }
        }
        if (bytes[at] < 0x80) {
            if (bytes[at] == 0) return TextFault::Nul;
            sink.Ascii(bytes + at, 1);
            ++at;
            continue;
        }
        char32_t point = 0;
        const size_t length = DecodeUtf8(text, at, &point);
        if (length == 0) return TextFault::NotUtf8;
        sink.Point(point);
        at += length;
    }
    return TextFault::None;
}

}  // namespace

TextFault FindTextFault(std::string_view bytes) noexcept {
    NoUnits none;
    return Walk(bytes, none);
}

TextFault FindTextFaultAsUtf16(std::string_view bytes, wchar16* out, size_t* units) noexcept {
    Utf16Units written{out};
    const TextFault fault = Walk(bytes, written);
    *units = written.units;
    return fault;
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
