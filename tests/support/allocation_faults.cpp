/*
 * Counts the blocks the module allocates and frees, and makes chosen allocations answer null. An
 * AllocationFaults object arms one state shared by the whole program, and AllocateBytes consults
 * it through ShouldFail before touching the heap.
 */
#include "support/allocation_faults.h"

#include <cstdlib>

#include "core/memory.h"

namespace {

struct FaultState {
    bool armed = false;
    bool persistent = false;
    int32_t countdown = 0;  // allocations to go until the one that fails
    int32_t failed = 0;
    int32_t live = 0;
};

FaultState state;

bool ShouldFail() {
    if (!state.armed) return false;
    // With nth 3 the count goes 3, 2, 1 and the third call fails; a persistent fault stays at 1,
    // so later calls fail too.
    if (state.countdown > 1) {
        --state.countdown;
        return false;
    }
    if (!state.persistent) state.armed = false;
    ++state.failed;
    return true;
}

}  // namespace

namespace appdetail {

void* AllocateBytes(size_t size) noexcept {
    if (ShouldFail()) return nullptr;
    // malloc(0) may answer null, which would look like a failed allocation.
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block != nullptr) ++state.live;
    return block;
}

void FreeBytes(void* block) noexcept {
    if (block == nullptr) return;
    --state.live;
    std::free(block);
}

}  // namespace appdetail

namespace testing_support {

AllocationFaults::AllocationFaults(int32_t nth, bool persistent) {
    state.armed = true;
    state.persistent = persistent;
    state.countdown = nth;
    state.failed = 0;
}

AllocationFaults::~AllocationFaults() {
    state.armed = false;
}

int32_t AllocationFaults::failed() const {
    return state.failed;
}

int32_t LiveModuleBlocks() {
    return state.live;
}

}  // namespace testing_support
