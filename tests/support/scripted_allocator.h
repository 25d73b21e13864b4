// The module's allocator for test programs that link
// appdetail_internal_scripted_memory in place of appdetail_internal: every
// AllocateBytes is logged, chosen ones fail, and every block is fenced.
//
//   AllocationScope allocations;      // fresh log, no failures planned
//   allocations.FailFrom(2);          // the 2nd allocation from now on fails
//   ...call the module...
//   EXPECT_EQ(allocations.live(), 0); // everything allocated was freed
//
// Each block is filled with 0x5A on allocation and followed by a fence of 0x77
// bytes. A text read that runs past its block picks up 0x7777 units instead
// of a terminator, and a write past it is reported (test failure) at free.
#pragma once

#include <cstddef>
#include <vector>

namespace testing_support {

struct AllocationRecord {
    size_t size;   // bytes asked for
    void* block;   // null when the allocation failed
};

class AllocationScope {
public:
    AllocationScope();   // starts a fresh log with no failures planned
    ~AllocationScope();  // stops every planned failure
    AllocationScope(const AllocationScope&) = delete;
    AllocationScope& operator=(const AllocationScope&) = delete;

    // The nth allocation from now (1-based) fails; with `andLater`, every one
    // after it too.
    void FailFrom(int nth, bool andLater = false);

    // Allocations since the scope began, failed ones included.
    const std::vector<AllocationRecord>& log() const;
    // Blocks allocated since the scope began and not yet freed.
    int live() const;
};

}  // namespace testing_support
