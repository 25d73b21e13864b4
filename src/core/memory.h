// Every allocation the module makes goes through AllocateBytes/FreeBytes:
// objects (through RefCountedCore's operator new), texts and lists (through
// Allocator<T>). One seam keeps allocation failure testable: a fault-injection
// build links another definition of the pair.
#pragma once

#include <cstddef>
#include <new>
#include <string>
#include <vector>

#include "appdetail/base_types.h"

namespace appdetail {

// Answers null when the memory cannot be had; never throws.
void* AllocateBytes(size_t size) noexcept;
void FreeBytes(void* block) noexcept;

// A standard allocator over AllocateBytes. allocate() throws std::bad_alloc on
// failure, as containers expect; every interface method catches it.
template <class T>
struct Allocator {
    using value_type = T;

    Allocator() noexcept = default;
    template <class U>
    Allocator(const Allocator<U>&) noexcept {}  // NOLINT

    T* allocate(size_t n) {
        if (n > static_cast<size_t>(-1) / sizeof(T)) throw std::bad_alloc();
        void* block = AllocateBytes(n * sizeof(T));
        if (block == nullptr) throw std::bad_alloc();
        return static_cast<T*>(block);
    }
    void deallocate(T* block, size_t) noexcept { FreeBytes(block); }

    template <class U>
    bool operator==(const Allocator<U>&) const noexcept {
        return true;
    }
    template <class U>
    bool operator!=(const Allocator<U>&) const noexcept {
        return false;
    }
};

// Owned UTF-16 text, lengths in UTF-16 units.
using WideString = std::basic_string<wchar16, std::char_traits<wchar16>, Allocator<wchar16>>;

template <class T>
using Vector = std::vector<T, Allocator<T>>;

}  // namespace appdetail
