/*
 * Widens UTF-8 to UTF-16 in one pass, trying the widest step first at each position: a block of
 * sixteen ASCII bytes, a word of eight, a single ASCII byte, then a decoded sequence. A block or
 * word with a non-ASCII byte in it falls through to the narrower steps, and after each step the
 * loop starts again at the widest. Units written never outnumber bytes read, so a whole-block
 * store stays inside `out`.
 */
#include "utf16_from_utf8.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "appdetail/hostkit/text.h"

namespace appdetail::hostkit {

size_t Utf16FromWellFormedUtf8(std::string_view bytes, wchar16* out) noexcept {
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t size = bytes.size();
    size_t at = 0;
    size_t units = 0;
    while (at < size) {
        // Most catalogue texts are ASCII throughout: sixteen bytes at a time
        // where SSE2 is there (every x86-64), eight elsewhere.
#if defined(__SSE2__)
        if (size - at >= 16) {
            const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + at));
            if (_mm_movemask_epi8(block) == 0) {
                const __m128i zero = _mm_setzero_si128();
                // Interleaving with zero bytes makes each byte the low half of a little-endian
                // unit: 0x41 becomes 0x0041.
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out + units), _mm_unpacklo_epi8(block, zero));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out + units + 8), _mm_unpackhi_epi8(block, zero));
                at += 16;
                units += 16;
                continue;
            }
        }
#endif
        if (uint64_t word = 0; size - at >= sizeof word) {
            constexpr uint64_t kHighs = 0x8080808080808080u;
            std::memcpy(&word, in + at, sizeof word);
            if ((word & kHighs) == 0) {
                for (size_t i = 0; i < sizeof word; ++i) out[units + i] = in[at + i];
                at += sizeof word;
                units += sizeof word;
                continue;
            }
        }
        if (in[at] < 0x80) {
            out[units++] = in[at++];
            continue;
        }
        char32_t point = 0;
        const size_t length = DecodeUtf8(bytes, at, &point);
        if (length == 0) {  // never for a judged text; one unit as SQLite would make
            out[units++] = 0xFFFD;
            ++at;
            continue;
        }
        at += length;
        // A surrogate pair: U+1F600 less 0x10000 is 0xF600, whose upper bits 0x3D give 0xD83D and
        // whose low ten bits 0x200 give 0xDE00.
        if (point >= 0x10000) {
            point -= 0x10000;
            out[units++] = static_cast<wchar16>(0xD800 + (point >> 10));
            out[units++] = static_cast<wchar16>(0xDC00 + (point & 0x3FF));
        } else {
            out[units++] = static_cast<wchar16>(point == 0xFFFE || point == 0xFFFF ? 0xFFFD : point);
        }
    }
    return units;
}

}  // namespace appdetail::hostkit
