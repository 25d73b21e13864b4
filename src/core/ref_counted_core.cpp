/*
 * Counts references and destroys the object when the last one goes. Memory comes from
 * AllocateBytes and returns through FreeBytes, whichever delete form runs.
 */
#include "core/ref_counted_core.h"

#include <cassert>

#include "core/memory.h"

namespace appdetail {

HRESULT APPDETAIL_CALL RefCountedCore::QueryInterface(REFIID iid, void** out) {
    if (out == nullptr) return E_POINTER;
    if (!SameGuid(iid, IID_IUnknown)) return E_NOINTERFACE;
    *out = static_cast<IUnknown*>(this);
    CoreAddRef();
    return S_OK;
}

ULONG RefCountedCore::CoreRelease() noexcept {
    int32_t remaining = count_.Decrement();
    assert(remaining >= 0 && "Release below zero");
    if (remaining == 0) {
        // Runs before delete, while the object is still whole, so a derived override is reached.
        OnFinalRelease();
        delete this;
    }
    // The object may be gone by now; only the local copy is read.
    return static_cast<ULONG>(remaining);
}

void* RefCountedCore::operator new(size_t size, const std::nothrow_t&) noexcept {
    return AllocateBytes(size);
}

void RefCountedCore::operator delete(void* block) noexcept {
    FreeBytes(block);
}

// Called only when a constructor throws inside the nothrow new.
void RefCountedCore::operator delete(void* block, const std::nothrow_t&) noexcept {
    FreeBytes(block);
}

}  // namespace appdetail
