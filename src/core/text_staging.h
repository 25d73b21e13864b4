// Room for the texts read during one query call: a run of UTF-16 units that
// grows as texts are added and is reused from one read to the next, so that a
// read needs no block of its own. Memory from AllocateBytes; never throws.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "appdetail/base_types.h"

namespace appdetail {

// The units before the first zero unit of units[0..count), or count when
// there is none. Reads nothing outside that range.
// SSE2's search where the compiler targets SSE2 (x86-64; the Windows
// build's -msse2), the word search elsewhere.
size_t UnitsBeforeZero(const wchar16* units, size_t count) noexcept;
// The searches themselves, each answering as UnitsBeforeZero does, each
// declared where it is built (SSE2's where the compiler targets SSE2), so
// that the tests run every one built on each platform.
size_t UnitsBeforeZeroByWords(const wchar16* units, size_t count) noexcept;
#if defined(__SSE2__)
size_t UnitsBeforeZeroSse2(const wchar16* units, size_t count) noexcept;
#endif

class TextStaging {
public:
    TextStaging() noexcept = default;
    ~TextStaging();
    TextStaging(const TextStaging&) = delete;
    TextStaging& operator=(const TextStaging&) = delete;

    // Adds `count` zero units at the end and answers where they begin; null,
    // with nothing changed, when the room cannot be had. Growing keeps the
    // units already staged (and moves them: earlier addresses go stale).
    // (Inline where the room is already held, as it is for a read as a rule;
    // a count too large for any object goes out of line with the rest.)
    wchar16* Extend(size_t count) noexcept {
        if (units_ != nullptr && count <= capacity_ - size_ && count <= kMaxObjectUnits) return AddZeros(count);
        return GrowAndExtend(count);
    }
    // Drops the units from `size` on (size <= this->size()); keeps the room.
    void Shrink(size_t size) noexcept { size_ = size; }

    const wchar16* data() const noexcept { return units_; }
    size_t size() const noexcept { return size_; }

private:
    static constexpr size_t kMaxObjectUnits = PTRDIFF_MAX / sizeof(wchar16);

    // Extend when the room must grow first (or the count is beyond any object).
    wchar16* GrowAndExtend(size_t count) noexcept;
    // Adds `count` zero units within the room held.
    wchar16* AddZeros(size_t count) noexcept {
        wchar16* const added = units_ + size_;
        std::memset(added, 0, count * sizeof(wchar16));
        size_ += count;
        return added;
    }

    wchar16* units_ = nullptr;
    size_t size_ = 0;
    size_t capacity_ = 0;
};

}  // namespace appdetail
