// The module's allocator for out-of-memory tests: it stands in for
// core/memory.cpp (a test program links it with appdetail_objects instead of
// appdetail_internal) and fails allocations on request. Single-threaded use.
//
//   {
//       AllocationFaults faults(1, /*persistent*/ false);  // the next allocation fails
//       EXPECT_FALSE(collection->Append(item));
//   }  // allocation works again
#pragma once

#include <cstdint>

namespace testing_support {

class AllocationFaults {
public:
    // The `nth` allocation from now on (1 for the next) answers null; with
    // `persistent`, every allocation after it too.
    AllocationFaults(int32_t nth, bool persistent);
    ~AllocationFaults();
    AllocationFaults(const AllocationFaults&) = delete;
    AllocationFaults& operator=(const AllocationFaults&) = delete;

    // How many allocations this object made fail.
    int32_t failed() const;
};

// Blocks the module has allocated and not freed.
int32_t LiveModuleBlocks();

}  // namespace testing_support
