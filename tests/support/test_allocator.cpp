#include "support/test_allocator.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

#include "core/memory.h"

namespace testing_support {
namespace {

// [header][block][fence]; the header is a multiple of 16 bytes, so the block
// keeps malloc's alignment.
struct alignas(16) Header {
    size_t size;
    // Lets FreeBytes tell the current scope's blocks from older ones.
    uint64_t serial;  // 1-based number of the allocation over the program's life
};
constexpr size_t kHeaderBytes = sizeof(Header);
constexpr size_t kFenceBytes = 16;
constexpr unsigned char kFreshByte = 0x5A;
constexpr unsigned char kFenceByte = 0x77;

struct State {
    std::mutex lock;
    uint64_t serials = 0;     // allocations asked for over the program's life
    int64_t outstanding = 0;  // blocks not yet freed, over the program's life
    bool scopeOpen = false;
    uint64_t scopeStart = 0;  // serials before the scope began
    int64_t failAt = 0;       // 0: none planned
    bool persistent = false;
    int64_t failures = 0;
    int64_t scopeLive = 0;
    std::vector<AllocationRecord> log;
};

State& TheState() {
    static State state;
    return state;
}

// The caller must hold the lock; std::mutex is not recursive, so this must not take it again.
// serials and outstanding are left alone because they span scopes, and scopeOpen is left to the
// caller.
void StartScope(State& state) {
    state.scopeStart = state.serials;
    state.failAt = 0;
    state.persistent = false;
    state.failures = 0;
    state.scopeLive = 0;
    state.log.clear();
}

}  // namespace

AllocationScope::AllocationScope(int64_t failAt, bool persistent) {
    State& state = TheState();
    std::lock_guard<std::mutex> hold(state.lock);
    if (state.scopeOpen) ADD_FAILURE() << "allocation scopes do not nest";
    state.scopeOpen = true;
    StartScope(state);
    // Set after StartScope, which clears any plan.
    state.failAt = failAt;
    state.persistent = persistent;
}

AllocationScope::~AllocationScope() {
    State& state = TheState();
    std::lock_guard<std::mutex> hold(state.lock);
    StartScope(state);
    state.scopeOpen = false;
}

void AllocationScope::FailAt(int64_t nth, bool persistent) {
    State& state = TheState();
    std::lock_guard<std::mutex> hold(state.lock);
    // Counted from the scope's start, not from this call: after 3 attempts, FailAt(5) fails the
    // second one from here, while FailAt(2) without persistent no longer hits anything.
    state.failAt = nth;
    state.persistent = persistent;
}

int64_t AllocationScope::attempts() const {
    State& state = TheState();
    std::lock_guard<std::mutex> hold(state.lock);
    return static_cast<int64_t>(state.serials - state.scopeStart);
}

int64_t AllocationScope::failures() const {
    State& state = TheState();
    std::lock_guard<std::mutex> hold(state.lock);
    return state.failures;
}

std::vector<AllocationRecord> AllocationScope::log() const {
    State& state = TheState();
    std::lock_guard<std::mutex> hold(state.lock);
    // Returned as a copy made under the lock, so other threads can go on allocating while the test
    // reads it.
    return state.log;
}

int64_t AllocationScope::live() const {
    State& state = TheState();
    std::lock_guard<std::mutex> hold(state.lock);
    return state.scopeLive;
}

int64_t OutstandingAllocations() {
    State& state = TheState();
    std::lock_guard<std::mutex> hold(state.lock);
    return state.outstanding;
}

}  // namespace testing_support

namespace appdetail {

using testing_support::Header;
using testing_support::kFenceBytes;
using testing_support::kFenceByte;
using testing_support::kFreshByte;
using testing_support::kHeaderBytes;

void* AllocateBytes(size_t size) noexcept {
    testing_support::State& state = testing_support::TheState();
    std::lock_guard<std::mutex> hold(state.lock);
    const uint64_t serial = ++state.serials;
    // With scopeStart at 10, serial 13 is the scope's 3rd allocation.
    const int64_t nth = static_cast<int64_t>(serial - state.scopeStart);
    const bool fail =
        state.scopeOpen && state.failAt > 0 && (nth == state.failAt || (state.persistent && nth > state.failAt));
    unsigned char* base = nullptr;
    // Header and fence must fit on top of size, or the sum would wrap and malloc would return a
    // block too small for the fills below. A size of 0 passes and yields a non-null block with the
    // fence right at its start.
    if (!fail && size <= SIZE_MAX - kHeaderBytes - kFenceBytes) {
        base = static_cast<unsigned char*>(std::malloc(kHeaderBytes + size + kFenceBytes));
    }
    void* block = nullptr;
    if (base != nullptr) {
        const Header header = {size, serial};
        std::memcpy(base, &header, sizeof header);
        block = base + kHeaderBytes;
        std::memset(block, kFreshByte, size);
        std::memset(static_cast<unsigned char*>(block) + size, kFenceByte, kFenceBytes);
        ++state.outstanding;
        if (state.scopeOpen) ++state.scopeLive;
    } else if (state.scopeOpen) {
        // Counts refused sizes and real malloc failures as well as planned ones.
        ++state.failures;
    }
    if (state.scopeOpen) state.log.push_back({size, block});
    return block;
}

void FreeBytes(void* block) noexcept {
    if (block == nullptr) return;
    testing_support::State& state = testing_support::TheState();
    std::lock_guard<std::mutex> hold(state.lock);
    unsigned char* base = static_cast<unsigned char*>(block) - kHeaderBytes;
    Header header;
    std::memcpy(&header, base, sizeof header);
    // The fence starts right after the bytes asked for, so even a write of one byte too many is
    // noticed.
    const unsigned char* fence = static_cast<unsigned char*>(block) + header.size;
    for (size_t i = 0; i < kFenceBytes; ++i) {
        if (fence[i] != kFenceByte) {
            ADD_FAILURE() << "the module wrote past the end of a block of " << header.size << " bytes";
            break;
        }
    }
    --state.outstanding;
    // With scopeStart at 10, freeing block 8 lowers outstanding but not scopeLive, which never
    // counted it and could otherwise go negative.
    if (state.scopeOpen && header.serial > state.scopeStart) --state.scopeLive;
    std::free(base);
}

}  // namespace appdetail
