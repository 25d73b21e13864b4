// The module's allocator for fault-injection builds.
#include "support/allocation_faults.h"

#include <atomic>
#include <cstdlib>

#include "core/memory.h"

namespace testing_support {
namespace {

std::atomic<int64_t> attempts{0};
std::atomic<int64_t> failures{0};
std::atomic<int64_t> outstanding{0};
std::atomic<int64_t> failAt{0};
std::atomic<bool> persistentFailure{false};

}  // namespace

void AllocationFaults::FailAt(int64_t nth, bool persistent) {
    attempts = 0;
    failures = 0;
    persistentFailure = persistent;
    failAt = nth;
}

void AllocationFaults::Off() {
    failAt = 0;
    attempts = 0;
    failures = 0;
}

int64_t AllocationFaults::Attempts() {
    return attempts;
}

int64_t AllocationFaults::Failures() {
    return failures;
}

int64_t AllocationFaults::Outstanding() {
    return outstanding;
}

}  // namespace testing_support

namespace appdetail {

void* AllocateBytes(size_t size) noexcept {
    using namespace testing_support;
    int64_t n = ++attempts;
    int64_t target = failAt;
    if (target > 0 && (n == target || (persistentFailure && n > target))) {
        ++failures;
        return nullptr;
    }
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block != nullptr) ++outstanding;
    return block;
}

void FreeBytes(void* block) noexcept {
    if (block == nullptr) return;
    --testing_support::outstanding;
    std::free(block);
}

}  // namespace appdetail
