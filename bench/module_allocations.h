// The module's allocations, counted: the benchmark links the module's code
// with this allocator in place of core/memory.cpp. Single-threaded use only,
// as the benchmarks are.
#pragma once

#include <cstdint>

namespace bench {

struct ModuleAllocations {
    uint64_t count;      // AllocateBytes calls that succeeded, since the start
    uint64_t bytes;      // bytes they asked for
    int64_t liveBlocks;  // blocks not yet freed
    int64_t liveBytes;   // bytes of those blocks
};

ModuleAllocations CountModuleAllocations() noexcept;

}  // namespace bench
