// RefCountedCore: the one reference count of an object and its destruction.
//
// Every class of the module has exactly one core, reached from each of its
// interface parts: the class overrides QueryInterface, AddRef and Release once
// (the final overrider of every base's slots) and its AddRef/Release do nothing
// but call CoreAddRef/CoreRelease. Objects live on the heap only: the
// destructor is protected and MakeObject<T>() is the one way to create them.
#pragma once

#include <cstdint>
#include <new>
#include <utility>

#include "appdetail/base_types.h"
#include "platform/atomic_count.h"

namespace appdetail {

class RefCountedCore : public IUnknown {
public:
    RefCountedCore(const RefCountedCore&) = delete;
    RefCountedCore& operator=(const RefCountedCore&) = delete;

    // The core's own rule, replaced in every class: IUnknown, with itself.
    HRESULT APPDETAIL_CALL QueryInterface(REFIID iid, void** out) override;
    ULONG APPDETAIL_CALL AddRef() override { return CoreAddRef(); }
    ULONG APPDETAIL_CALL Release() override { return CoreRelease(); }

    // Module objects come from AllocateBytes. Only the nothrow form exists, so
    // a failed allocation gives null instead of an exception.
    static void* operator new(size_t size, const std::nothrow_t&) noexcept;
    static void operator delete(void* block) noexcept;
    static void operator delete(void* block, const std::nothrow_t&) noexcept;

protected:
    RefCountedCore() noexcept : count_(1) {}
    virtual ~RefCountedCore() = default;
    // Called once when the count reaches 0, before destruction. Does nothing.
    virtual void OnFinalRelease() {}

    ULONG CoreAddRef() noexcept { return static_cast<ULONG>(count_.Increment()); }
    // Decrements; at 0 calls OnFinalRelease and destroys the whole object.
    ULONG CoreRelease() noexcept;

private:
    AtomicCount count_;
};

// Creates a module object holding its one creation reference, or answers null
// when it cannot be allocated.
template <class T, class... Args>
T* MakeObject(Args&&... args) noexcept {
    return new (std::nothrow) T(std::forward<Args>(args)...);
}

}  // namespace appdetail
