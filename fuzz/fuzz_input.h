// The fuzz input read front to back as the answers a target needs. Past its
// end every read answers 0, so a short input is a run whose remaining
// answers are all the plain ones (success, no rows, value 0).
#pragma once

#include <cstddef>
#include <cstdint>

namespace appdetail_fuzz {

class FuzzInput {
public:
    FuzzInput(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
    uint16_t U16() { return static_cast<uint16_t>(Byte() | Byte() << 8); }
    uint32_t U32() { return static_cast<uint32_t>(U16()) | static_cast<uint32_t>(U16()) << 16; }
    uint64_t U64() { return static_cast<uint64_t>(U32()) | static_cast<uint64_t>(U32()) << 32; }
    // One of `count` choices (count > 0), from one byte.
    uint32_t Choice(uint32_t count) { return Byte() % count; }
    bool exhausted() const { return at_ >= size_; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

// Reports a broken invariant and stops the run; libFuzzer keeps the input.
[[noreturn]] void Violation(const char* what);

}  // namespace appdetail_fuzz
