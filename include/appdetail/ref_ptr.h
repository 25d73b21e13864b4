// RefPtr<T>: holds one reference on an interface pointer and gives it back
// when it goes. Every reference it holds comes in visibly: adopt() takes over
// a reference the caller already owns, copy() adds one with AddRef. Works for
// any type with AddRef/Release, IUnknown-based or not (IHostDatabase).
//
// Header-only and C++11, for the module, the host toolkit and any host.
#pragma once

#ifdef __cplusplus

#include <cassert>

namespace appdetail {

template <class T>
class RefPtr {
public:
    RefPtr() noexcept = default;
    RefPtr(const RefPtr&) = delete;
    RefPtr& operator=(const RefPtr&) = delete;
    RefPtr(RefPtr&& other) noexcept : pointer_(other.detach()) {}
    RefPtr& operator=(RefPtr&& other) noexcept {
        if (this != &other) reset(other.detach());
        return *this;
    }
    ~RefPtr() { reset(); }

    // Takes over a reference that is already owned; no AddRef.
    static RefPtr adopt(T* pointer) noexcept {
        RefPtr result;
        result.pointer_ = pointer;
        return result;
    }
    // Adds a reference of its own.
    static RefPtr copy(T* pointer) noexcept {
        if (pointer != nullptr) pointer->AddRef();
        return adopt(pointer);
    }

    T* get() const noexcept { return pointer_; }
    T* operator->() const noexcept { return pointer_; }
    explicit operator bool() const noexcept { return pointer_ != nullptr; }

    // Gives back the held reference (if any) and holds `pointer` instead,
    // adopting it.
    void reset(T* pointer = nullptr) noexcept {
        T* old = pointer_;
        pointer_ = pointer;
        if (old != nullptr) old->Release();
    }
    // Hands the reference to the caller, who then owns it.
    T* detach() noexcept {
        T* pointer = pointer_;
        pointer_ = nullptr;
        return pointer;
    }
    // The address to pass as an out parameter that receives an owned
    // reference. Only on an empty RefPtr: nothing held is ever overwritten.
    T** put() noexcept {
        assert(pointer_ == nullptr && "put() on a RefPtr that holds a reference");
        return &pointer_;
    }
    void** put_void() noexcept { return reinterpret_cast<void**>(put()); }

private:
    T* pointer_ = nullptr;
};

}  // namespace appdetail

#endif  // __cplusplus
