/*
 * Passes the module's allocations to malloc and free.
 */
#include "core/memory.h"

#include <cstdlib>

namespace appdetail {

void* AllocateBytes(size_t size) noexcept {
    // malloc(0) may answer null, which callers would take for failure.
    return std::malloc(size == 0 ? 1 : size);
}

void FreeBytes(void* block) noexcept {
    std::free(block);
}

}  // namespace appdetail
