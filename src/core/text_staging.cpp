#include "core/text_staging.h"

#include <cstdint>
#include <cstring>

#include "core/memory.h"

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

}  // namespace

size_t UnitsBeforeZero(const wchar16* units, size_t count) noexcept {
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

TextStaging::~TextStaging() {
    FreeBytes(units_);
}

wchar16* TextStaging::Extend(size_t count) noexcept {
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
    wchar16* const added = units_ + size_;
    std::memset(added, 0, count * sizeof(wchar16));
    size_ += count;
    return added;
}

}  // namespace appdetail
