// Ref<T>: one owned reference on an interface pointer, given back with
// Release when the Ref goes. References come in visibly: Adopt() takes over
// one the caller already owns (an out parameter filled by the module), Copy()
// adds one with AddRef. Works for IUnknown-based interfaces and for the host
// database, whose slots 0 and 1 are AddRef and Release.
#pragma once

#include <cassert>
#include <utility>

namespace appdetail::host {

template <class T>
class Ref {
public:
    Ref() noexcept = default;
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    Ref(Ref&& other) noexcept : pointer_(std::exchange(other.pointer_, nullptr)) {}
    Ref& operator=(Ref&& other) noexcept {
        if (this != &other) Reset(std::exchange(other.pointer_, nullptr));
        return *this;
    }
    ~Ref() { Reset(); }

    static Ref Adopt(T* pointer) noexcept {
        Ref ref;
        ref.pointer_ = pointer;
        return ref;
    }
    static Ref Copy(T* pointer) noexcept {
        if (pointer != nullptr) pointer->AddRef();
        return Adopt(pointer);
    }

    T* get() const noexcept { return pointer_; }
    T* operator->() const noexcept { return pointer_; }
    explicit operator bool() const noexcept { return pointer_ != nullptr; }

    // Out-parameter address for a call that hands over a reference; only on
    // an empty Ref, so that no held reference is overwritten.
    T** Put() noexcept {
        assert(pointer_ == nullptr && "Put() on a Ref that holds a reference");
        return &pointer_;
    }
    void** PutVoid() noexcept { return reinterpret_cast<void**>(Put()); }

    // Gives the held reference to the caller, who must release it.
    T* Detach() noexcept { return std::exchange(pointer_, nullptr); }
    void Reset(T* pointer = nullptr) noexcept {
        T* old = std::exchange(pointer_, pointer);
        if (old != nullptr) old->Release();
    }

private:
    T* pointer_ = nullptr;
};

}  // namespace appdetail::host
