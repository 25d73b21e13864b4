// AllocateBytes/FreeBytes for the benchmark: malloc with a header that keeps
// each block's size, so that the bytes still held can be told.
#include "bench/module_allocations.h"

#include <cstddef>
#include <cstdlib>

#include "core/memory.h"

namespace bench {
namespace {

// The header keeps malloc's alignment for the block after it.
constexpr size_t kHeaderBytes = alignof(std::max_align_t);

ModuleAllocations counts{};

}  // namespace

ModuleAllocations CountModuleAllocations() noexcept {
    return counts;
}

}  // namespace bench

namespace appdetail {

void* AllocateBytes(size_t size) noexcept {
    auto* base = static_cast<unsigned char*>(std::malloc(bench::kHeaderBytes + size));
    if (base == nullptr) return nullptr;
    *reinterpret_cast<size_t*>(base) = size;
    ++bench::counts.count;
    bench::counts.bytes += size;
    ++bench::counts.liveBlocks;
    bench::counts.liveBytes += static_cast<int64_t>(size);
    return base + bench::kHeaderBytes;
}

void FreeBytes(void* block) noexcept {
    if (block == nullptr) return;
    unsigned char* base = static_cast<unsigned char*>(block) - bench::kHeaderBytes;
    --bench::counts.liveBlocks;
    bench::counts.liveBytes -= static_cast<int64_t>(*reinterpret_cast<size_t*>(base));
    std::free(base);
}

}  // namespace appdetail
