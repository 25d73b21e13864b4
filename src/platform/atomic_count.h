// A 32-bit reference count changed only by atomic increments and decrements:
// InterlockedIncrement/InterlockedDecrement on Windows, std::atomic elsewhere.
#pragma once

#include <cstdint>

#if defined(_WIN32)
#include <windows.h>
#else
#include <atomic>
#endif

namespace appdetail {

class AtomicCount {
public:
    explicit AtomicCount(int32_t initial) : value_(initial) {}
    AtomicCount(const AtomicCount&) = delete;
    AtomicCount& operator=(const AtomicCount&) = delete;

    // Both answer the value after the change.
    int32_t Increment() {
#if defined(_WIN32)
        return InterlockedIncrement(&value_);
#else
        return value_.fetch_add(1, std::memory_order_relaxed) + 1;
#endif
    }

    // acq_rel: the thread that reaches 0 sees every write made before the
    // other threads' releases, so destruction is safe.
    int32_t Decrement() {
#if defined(_WIN32)
        return InterlockedDecrement(&value_);
#else
        return value_.fetch_sub(1, std::memory_order_acq_rel) - 1;
#endif
    }

private:
#if defined(_WIN32)
    volatile LONG value_;
#else
    std::atomic<int32_t> value_;
#endif
};

static_assert(sizeof(AtomicCount) == 4, "the count is one 32-bit word");

}  // namespace appdetail
