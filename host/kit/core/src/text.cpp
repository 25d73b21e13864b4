#include "appdetail/hostkit/text.h"

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace appdetail::hostkit {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

char* PutUtf8(char* out, char32_t c) noexcept {
    if (c < 0x80) {
        *out++ = static_cast<char>(c);
    } else if (c < 0x800) {
        *out++ = static_cast<char>(0xC0 | (c >> 6));
        *out++ = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        *out++ = static_cast<char>(0xE0 | (c >> 12));
        *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (c & 0x3F));
    } else {
        *out++ = static_cast<char>(0xF0 | (c >> 18));
        *out++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

void AppendUtf16(WideText& out, char32_t c) {
    if (c < 0x10000) {
        out += static_cast<wchar16>(c);
    } else {
        // Leaves 20 bits, ten for each surrogate: U+1F600 becomes 0xF600 and then D83D DE00.
        c -= 0x10000;
        out += static_cast<wchar16>(0xD800 | (c >> 10));
        out += static_cast<wchar16>(0xDC00 | (c & 0x3FF));
    }
}

bool IsHighSurrogate(char32_t u) {
    return u >= 0xD800 && u <= 0xDBFF;
}
bool IsLowSurrogate(char32_t u) {
    return u >= 0xDC00 && u <= 0xDFFF;
}

// The code point of text[i] (i < units), i past it: a surrogate pair
// whole, an unpaired surrogate as U+FFFD.
char32_t NextPoint(const wchar16* text, size_t units, size_t& i) noexcept {
    char32_t u = text[i++];
    if (IsHighSurrogate(u) && i < units && IsLowSurrogate(text[i]))
        return 0x10000 + ((u - 0xD800) << 10) + (text[i++] - 0xDC00);
    return IsHighSurrogate(u) || IsLowSurrogate(u) ? kReplacement : u;
}

}  // namespace

// Needs at < text.size(), as the lead byte is read unchecked. When it returns 0, *point is not
// written.
size_t DecodeUtf8(std::string_view text, size_t at, char32_t* point) noexcept {
    const auto byte = [&](size_t k) { return static_cast<uint8_t>(text[k]); };
    const uint8_t lead = byte(at);
    if (lead < 0x80) {
        *point = lead;
        return 1;
    }
    size_t length = 0;
    char32_t least = 0;
    char32_t c = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2, least = 0x80, c = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, least = 0x800, c = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, least = 0x10000, c = lead & 0x07;
    } else {
        return 0;
    }
    // Guards the loop below against reading past the end when a sequence is cut off.
    if (text.size() - at < length) return 0;
    for (size_t k = 1; k < length; ++k) {
        if ((byte(at + k) & 0xC0) != 0x80) return 0;
        c = c << 6 | (byte(at + k) & 0x3F);
    }
    // least refuses overlong forms: C0 80 decodes to 0, below the 0x80 that two bytes must reach.
    // Surrogates are no characters of their own in UTF-8.
    if (c < least || c > 0x10FFFF || IsHighSurrogate(c) || IsLowSurrogate(c)) return 0;
    *point = c;
    return length;
}

size_t WideLength(const wchar16* text) noexcept {
    size_t n = 0;
    if (text != nullptr)
        while (text[n] != 0) ++n;
    return n;
}

std::string ToUtf8(const wchar16* text, size_t units) {
    std::string out;
    if (text == nullptr) return out;
    // The ASCII head (all of most catalogue texts) a unit per byte, in one
    // loop the compiler widens; the rest unit by unit.
    size_t ascii = 0;
    while (ascii < units && text[ascii] < 0x80) ++ascii;
    out.resize(ascii);
    for (size_t i = 0; i < ascii; ++i) out[i] = static_cast<char>(text[i]);
    if (ascii == units) return out;
    out.resize(ascii + MostUtf8Bytes(units - ascii));
    out.resize(static_cast<size_t>(WriteUtf8(text + ascii, units - ascii, &out[ascii]) - out.data()));
    return out;
}

#if defined(__SSE2__)
namespace {

// Sixteen units (`count` 16) or eight (8) at `text` as bytes at `out` when
// all are ASCII; false, with nothing written, when one is not.
bool AsciiBlock(const wchar16* text, size_t count, char* out) noexcept {
    const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text));
    const __m128i second =
        count == 16 ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + 8)) : _mm_setzero_si128();
    const __m128i beyond = _mm_and_si128(_mm_or_si128(first, second), _mm_set1_epi16(static_cast<short>(0xFF80)));
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(beyond, _mm_setzero_si128())) != 0xFFFF) return false;
    const __m128i bytes = _mm_packus_epi16(first, second);
    if (count == 16)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), bytes);
    else
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out), bytes);
    return true;
}

}  // namespace
#endif

char* WriteUtf8(const wchar16* text, size_t units, char* out) noexcept {
    size_t i = 0;
    while (i < units) {
#if defined(__SSE2__)
        // Runs of ASCII (all of most catalogue texts) sixteen units at a
        // time, then eight, packed into bytes (SSE2 is there on every
        // x86-64); the last few by the text's last block, whose units
        // before i were ASCII too and so written one byte each: it goes out
        // again where it ends.
        while (units - i >= 16 && AsciiBlock(text + i, 16, out)) i += 16, out += 16;
        if (units - i >= 8 && AsciiBlock(text + i, 8, out)) i += 8, out += 8;
        if (i == units) break;
        if (const size_t left = units - i; left < 8 && units >= 8) {
            if (AsciiBlock(text + units - 8, 8, out + left - 8)) {
                out += left;
                break;
            }
        }
#endif
        // Anything else unit by unit, sixteen units before the blocks are
        // tried again.
        for (const size_t block = units - i < 16 ? units : i + 16; i < block;) {
            if (text[i] < 0x80) {
                *out++ = static_cast<char>(text[i++]);
                continue;
            }
            out = PutUtf8(out, NextPoint(text, units, i));
        }
    }
    return out;
}

std::string ToUtf8(const wchar16* text) {
    return ToUtf8(text, WideLength(text));
}

WideText ToUtf16(const std::string& text) {
    WideText out;
    // Enough for any input, since no byte yields more than one unit: four bytes give two.
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        // A byte that starts no well-formed sequence becomes one U+FFFD.
        char32_t point = kReplacement;
        const size_t length = DecodeUtf8(text, i, &point);
        AppendUtf16(out, length == 0 ? kReplacement : point);
        // Moving on by one byte after an error finds the next good character again: E2 82 41 gives
        // U+FFFD twice, then "A".
        i += length == 0 ? 1 : length;
    }
    return out;
}

}  // namespace appdetail::hostkit
