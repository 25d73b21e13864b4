/*
 * Implements the module's AllocateBytes and FreeBytes on top of one static State that
 * AllocationScope plans and inspects. Each allocation takes the next number in seen, is compared
 * with the planned failure, and is logged whether it succeeds or not; FreeBytes checks the fence
 * and takes the block off the live list. Opening or closing a scope resets the whole state, so
 * scopes must not overlap. The state has no lock, so calls must come from one thread at a time.
 */
#include "support/scripted_allocator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/memory.h"

namespace testing_support {
namespace {

// [header: the size][block][fence]; the header keeps malloc's alignment.
constexpr size_t kHeaderBytes = 16;
constexpr size_t kFenceBytes = 16;
constexpr unsigned char kFreshByte = 0x5A;
constexpr unsigned char kFenceByte = 0x77;

struct State {
    int seen = 0;        // allocations since the scope began
    int failAt = 0;      // 0: none planned
    bool failLater = false;
    std::vector<AllocationRecord> log;
    std::vector<void*> live;
};

State& TheState() {
    static State state;
    return state;
}

void Reset() {
    TheState() = State();
}

}  // namespace

AllocationScope::AllocationScope() {
    Reset();
}

AllocationScope::~AllocationScope() {
    Reset();
}

void AllocationScope::FailFrom(int nth, bool andLater) {
    State& state = TheState();
    // Counted from now: with 3 allocations seen, FailFrom(2) sets failAt to 5, and the second one
    // from here fails.
    state.failAt = state.seen + nth;
    state.failLater = andLater;
}

const std::vector<AllocationRecord>& AllocationScope::log() const {
    return TheState().log;
}

int AllocationScope::live() const {
    return static_cast<int>(TheState().live.size());
}

}  // namespace testing_support

namespace appdetail {

using testing_support::TheState;

void* AllocateBytes(size_t size) noexcept {
    testing_support::State& state = TheState();
    const int nth = ++state.seen;
    const bool fail = state.failAt > 0 && (nth == state.failAt || (state.failLater && nth > state.failAt));
    unsigned char* base = nullptr;
    // Header and fence add 32 bytes. A size closer than that to SIZE_MAX would wrap to a small
    // malloc, so it is answered with null like a planned failure.
    if (!fail && size <= SIZE_MAX - testing_support::kHeaderBytes - testing_support::kFenceBytes) {
        base = static_cast<unsigned char*>(
            std::malloc(testing_support::kHeaderBytes + size + testing_support::kFenceBytes));
    }
    void* block = nullptr;
    if (base != nullptr) {
        std::memcpy(base, &size, sizeof size);
        block = base + testing_support::kHeaderBytes;
        std::memset(block, testing_support::kFreshByte, size);
        std::memset(static_cast<unsigned char*>(block) + size, testing_support::kFenceByte,
                    testing_support::kFenceBytes);
        state.live.push_back(block);
    }
    state.log.push_back({size, block});
    return block;
}

void FreeBytes(void* block) noexcept {
    if (block == nullptr) return;
    unsigned char* base = static_cast<unsigned char*>(block) - testing_support::kHeaderBytes;
    size_t size;
    std::memcpy(&size, base, sizeof size);
    const unsigned char* fence = static_cast<unsigned char*>(block) + size;
    for (size_t i = 0; i < testing_support::kFenceBytes; ++i) {
        if (fence[i] != testing_support::kFenceByte) {
            ADD_FAILURE() << "the module wrote past the end of a block of " << size << " bytes";
            break;
        }
    }
    std::vector<void*>& live = TheState().live;
    // A block from before the scope began is not in the list, and removing it changes nothing.
    live.erase(std::remove(live.begin(), live.end(), block), live.end());
    std::free(base);
}

}  // namespace appdetail
