// An 8-byte value taken from the host database and handed out unchanged
// (dates, prices, sizes). It is only ever copied as bytes: on 32-bit x86 a
// double that passed through an x87 register could come out changed (a
// signalling NaN turns quiet), so the module never loads one as a number.
#pragma once

#include <cstdint>
#include <cstring>

namespace appdetail {

struct EightBytes {
    alignas(8) unsigned char bytes[8] = {};

    // Out addresses for the host's readers, which write the 8 bytes here.
    double* AsDoubleOut() noexcept { return reinterpret_cast<double*>(bytes); }
    int64_t* AsInt64Out() noexcept { return reinterpret_cast<int64_t*>(bytes); }

    // Copies the 8 bytes to a caller's out address, whatever its type.
    void CopyTo(void* out) const noexcept { std::memcpy(out, bytes, sizeof bytes); }
};

static_assert(sizeof(EightBytes) == 8, "eight bytes, no more");

}  // namespace appdetail
