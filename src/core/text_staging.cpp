#include "core/text_staging.h"

#include <cstdint>
#include <cstring>

#include "core/memory.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace appdetail {
namespace {

constexpr size_t kFirstRoomUnits = 256;  // a record's texts, as a rule
constexpr uint64_t kLaneLow = 0x0001000100010001u;
constexpr uint64_t kLaneHigh = 0x8000800080008000u;

// Whether one of the four 16-bit lanes of `word` is zero (exact: a borrow
// only runs on from a lane that is zero itself).
bool HasZeroLane(uint64_t word) noexcept {
    return ((word - kLaneLow) & ~word & kLaneHigh) != 0;
}

size_t SearchByWords(const wchar16* units, size_t count) noexcept {
    static_assert(sizeof(wchar16) == 2, "four units to a 64-bit word");
    size_t at = 0;
    // Eight units at a time while eight remain, then four; the words holding
    // the first zero are then searched unit by unit, whatever the byte order.
    for (; at + 8 <= count; at += 8) {
        uint64_t words[2];
        std::memcpy(words, units + at, sizeof words);
        if (HasZeroLane(words[0]) || HasZeroLane(words[1])) break;
    }
    if (at + 4 <= count) {
        uint64_t word;
        std::memcpy(&word, units + at, sizeof word);
        if (!HasZeroLane(word)) at += 4;
    }
    while (at < count && units[at] != 0) ++at;
    return at;
}

#if defined(__SSE2__)
// All ones in the lanes of the eight units at `units` that are zero.
__m128i ZeroLanes(const wchar16* units) noexcept {
    const __m128i eight = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units));
    return _mm_cmpeq_epi16(eight, _mm_setzero_si128());
}
// Two bits per unit, set for the zero units among the eight at `units`, or
// among the four there (MaskOfFour: the high eight bits are 0).
int ZeroMask(const wchar16* units) noexcept {
    return _mm_movemask_epi8(ZeroLanes(units));
}
int ZeroMaskOfFour(const wchar16* units) noexcept {
    const __m128i four = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(units));  // the high lanes read 0
    return _mm_movemask_epi8(_mm_cmpeq_epi16(four, _mm_setzero_si128())) & 0xFF;
}
// The unit a non-zero mask marks first.
size_t FirstMarked(int mask) noexcept {
    return static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(mask))) / 2;
}

// Sixteen units to a test while sixteen remain, then eight; the last eight
// (or four) units of the range are tested last, overlapping units already
// found not zero, so that only a range of fewer than four units is searched
// unit by unit.
[[gnu::always_inline]] inline size_t SearchBySse2(const wchar16* units, size_t count) noexcept {
    if (count >= 8) {
        size_t at = 0;
        for (; at + 16 <= count; at += 16) {
            const __m128i low = ZeroLanes(units + at);
            const __m128i high = ZeroLanes(units + at + 8);
            if (_mm_movemask_epi8(_mm_or_si128(low, high)) != 0) {
                const int mask = _mm_movemask_epi8(low);
                return at + (mask != 0 ? FirstMarked(mask) : 8 + FirstMarked(_mm_movemask_epi8(high)));
            }
        }
        if (at + 8 <= count) {
            const int mask = ZeroMask(units + at);
            if (mask != 0) return at + FirstMarked(mask);
            at += 8;
        }
        if (at == count) return count;
        const int mask = ZeroMask(units + count - 8);
        return mask != 0 ? count - 8 + FirstMarked(mask) : count;
    }
    if (count >= 4) {
        int mask = ZeroMaskOfFour(units);
        if (mask != 0) return FirstMarked(mask);
        mask = ZeroMaskOfFour(units + count - 4);
        return mask != 0 ? count - 4 + FirstMarked(mask) : count;
    }
    size_t at = 0;
    while (at < count && units[at] != 0) ++at;
    return at;
}
#endif

}  // namespace

size_t UnitsBeforeZero(const wchar16* units, size_t count) noexcept {
#if defined(__SSE2__)
    return SearchBySse2(units, count);
#else
    return SearchByWords(units, count);
#endif
}

size_t UnitsBeforeZeroByWords(const wchar16* units, size_t count) noexcept {
    return SearchByWords(units, count);
}

#if defined(__SSE2__)
size_t UnitsBeforeZeroSse2(const wchar16* units, size_t count) noexcept {
    return SearchBySse2(units, count);
}
#endif

TextStaging::~TextStaging() {
    FreeBytes(units_);
}

wchar16* TextStaging::GrowAndExtend(size_t count) noexcept {
    if (units_ == nullptr || count > capacity_ - size_) {
        const size_t limit = static_cast<size_t>(-1) / sizeof(wchar16);
        if (count > limit - size_) return nullptr;
        size_t room = capacity_ < kFirstRoomUnits ? kFirstRoomUnits : capacity_;
        while (room < size_ + count) room = room > limit / 2 ? limit : room * 2;
        auto* grown = static_cast<wchar16*>(AllocateBytes(room * sizeof(wchar16)));
        if (grown == nullptr) return nullptr;
        if (size_ != 0) std::memcpy(grown, units_, size_ * sizeof(wchar16));
        FreeBytes(units_);
        units_ = grown;
        capacity_ = room;
    }
    return AddZeros(count);
}

}  // namespace appdetail
