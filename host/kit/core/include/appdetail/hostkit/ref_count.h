// The reference count of every kit object: atomic, starting at 1 (the
// creator's reference). The owner destroys itself when Decrement answers 0.
//
// Every kit object is born the same way: on the heap alone, through one
// static Create (or Open, where birth includes a first step) answering the object with its one
// reference, or null without memory, never an exception; its destructor is
// not public, so that only its last Release ends it (kHeapOnly checks that).
#pragma once

#include <atomic>
#include <cassert>
#include <cstdint>
#include <type_traits>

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

// True for a class no caller can destroy or place on the stack.
template <class T>
constexpr bool kHeapOnly = !std::is_destructible_v<T>;

}  // namespace appdetail::hostkit
