// The reference count of every kit object: atomic, starting at 1 (the
// creator's reference). The owner destroys itself when Decrement answers 0.
#pragma once

#include <atomic>
#include <cassert>
#include <cstdint>

namespace appdetail::hostkit {

class RefCount {
public:
    RefCount() noexcept = default;
    RefCount(const RefCount&) = delete;
    RefCount& operator=(const RefCount&) = delete;

    // Both answer the count after the change.
    uint32_t Increment() noexcept { return value_.fetch_add(1, std::memory_order_relaxed) + 1; }
    // acq_rel: the thread that reaches 0 sees every write made before the
    // other threads' releases, so destruction is safe.
    uint32_t Decrement() noexcept {
        uint32_t before = value_.fetch_sub(1, std::memory_order_acq_rel);
        assert(before != 0 && "released more often than referenced");
        return before - 1;
    }

private:
    std::atomic<uint32_t> value_{1};
};

}  // namespace appdetail::hostkit
