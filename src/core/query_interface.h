// QueryInterface from a table. Each class lists, in the order the tests run,
// which interface ID it answers and with which of its parts; one function
// walks the list. A failed query writes nothing: the caller's pointer keeps
// the value it had (it is not set to null).
#pragma once

#include <cstddef>

#include "appdetail/base_types.h"
#include "core/guarded_call.h"

namespace appdetail {

template <class Object>
struct InterfaceEntry {
    const IID* iid;
    void* (*part)(Object* self) noexcept;
};

// The object's part for Interface, as an untyped interface pointer.
template <class Object, class Interface>
void* PartOf(Object* self) noexcept {
    return static_cast<Interface*>(self);
}

// E_POINTER for a null out address (the ID is not looked at); otherwise the
// first matching row's part, with one reference added for the caller, or
// E_NOINTERFACE. Every class's QueryInterface is this call, so its boundary
// is here; an exception answers E_NOINTERFACE.
template <class Object, size_t N>
HRESULT QueryInterfaceFromTable(Object* self, const InterfaceEntry<Object> (&table)[N], REFIID iid,
                                void** out) noexcept {
    return GuardedCall(E_NOINTERFACE, [&] {
        if (out == nullptr) return E_POINTER;
        for (const InterfaceEntry<Object>& entry : table) {
            if (SameGuid(*entry.iid, iid)) {
                *out = entry.part(self);
                self->AddRef();
                return S_OK;
            }
        }
        return E_NOINTERFACE;
    });
}

}  // namespace appdetail
