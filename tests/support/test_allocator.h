// The module's allocator in test programs that link
// appdetail_internal_test_memory in place of appdetail_internal: every
// AllocateBytes is counted and logged, chosen ones fail, and every block is
// fenced.
//
//   AllocationScope allocations;           // fresh count and log, no failures
//   AllocationScope failing(3, true);      // the 3rd allocation and every later one fail
//   ...call the module...
//   EXPECT_EQ(allocations.live(), 0);      // everything it allocated was freed
//   EXPECT_EQ(OutstandingAllocations(), before);
//
// Each block is filled with 0x5A when handed out and followed by a fence of
// 0x77 bytes: a text read that runs past its block picks up 0x7777 units
// instead of a terminator, and a write past it fails the running test when
// the block is freed. One scope at a time; the allocator itself is safe to
// call from several threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace testing_support {

struct AllocationRecord {
    size_t size;  // bytes asked for
    void* block;  // null when the allocation failed
};

class AllocationScope {
public:
    // Starts a fresh count and log. With failAt > 0, the failAt-th allocation
    // of the scope (1-based) fails; with persistent, every one after it too.
    explicit AllocationScope(int64_t failAt = 0, bool persistent = false);
    ~AllocationScope();  // no failure planned any more
    AllocationScope(const AllocationScope&) = delete;
    AllocationScope& operator=(const AllocationScope&) = delete;

    // Plans the nth allocation since the scope began to fail (see above);
    // 0 plans none.
    void FailAt(int64_t nth, bool persistent = false);

    // Allocations asked for since the scope began, failed ones included.
    int64_t attempts() const;
    // Of those, the ones answered with null.
    int64_t failures() const;
    // Every allocation since the scope began, in order.
    std::vector<AllocationRecord> log() const;
    // Blocks allocated since the scope began and not yet freed.
    int64_t live() const;
};

// Blocks handed out and not yet freed, over the program's life.
int64_t OutstandingAllocations();

}  // namespace testing_support
