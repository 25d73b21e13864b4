// Controls the module's allocator in test programs linked with
// appdetail_faulty: the module's own AllocateBytes/FreeBytes are replaced by
// counting ones that can be told to fail.
#pragma once

#include <cstdint>

namespace testing_support {

class AllocationFaults {
public:
    // From now on, the nth allocation (1-based) fails; with persistent, every
    // later one fails too.
    static void FailAt(int64_t nth, bool persistent);
    static void Off();
    // Allocations asked for since the last FailAt/Off (failed ones included).
    static int64_t Attempts();
    static int64_t Failures();
    // Blocks handed out and not yet freed, over the program's life.
    static int64_t Outstanding();
};

// Turns faults off when it goes, so a failing assertion cannot leave them on.
struct ScopedAllocationFault {
    ScopedAllocationFault(int64_t nth, bool persistent) { AllocationFaults::FailAt(nth, persistent); }
    ~ScopedAllocationFault() { AllocationFaults::Off(); }
};

}  // namespace testing_support
