// Room for the texts read during one query call: a run of UTF-16 units that
// grows as texts are added and is reused from one read to the next, so that a
// read needs no block of its own. Memory from AllocateBytes; never throws.
#pragma once

#include <cstddef>

#include "appdetail/base_types.h"

namespace appdetail {

// The units before the first zero unit of units[0..count), or count when
// there is none. Reads nothing outside that range.
// SSE2's search where the compiler targets SSE2 (x86-64; the Windows
// build's -msse2), the word search elsewhere.
size_t UnitsBeforeZero(const wchar16* units, size_t count) noexcept;
// The two searches, each as UnitsBeforeZero answers, both declared where
// they are built so that the tests run each on every platform.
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
    wchar16* Extend(size_t count) noexcept;
    // Drops the units from `size` on (size <= this->size()); keeps the room.
    void Shrink(size_t size) noexcept { size_ = size; }

    const wchar16* data() const noexcept { return units_; }
    size_t size() const noexcept { return size_; }

private:
    wchar16* units_ = nullptr;
    size_t size_ = 0;
    size_t capacity_ = 0;
};

}  // namespace appdetail
