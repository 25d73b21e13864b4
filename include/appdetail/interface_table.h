// QueryInterface from a table, for the module's objects and for a host's
// own: each class lists, in the order the tests run, which interface ID it
// answers and with which of its parts, and one function walks the list.
//
//   static constexpr InterfaceEntry<Sink> kInterfaces[] = {
//       {&IID_IUnknown, &PartOf<Sink, IUnknown>}};
//   HRESULT QueryInterface(REFIID iid, void** out) { return AnswerFromTable(this, kInterfaces, iid, out); }
//
// Header-only and C++11.
#pragma once

#ifdef __cplusplus

#include <cstddef>

#include "appdetail/base_types.h"

namespace appdetail {

// One row: an interface ID and the part of the object that answers it.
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
// first row matching `iid`, its part with one reference added for the
// caller, or E_NOINTERFACE. A failed query writes nothing: *out keeps the
// value it had (it is not set to null), the rule of this system's objects.
template <class Object, size_t N>
HRESULT AnswerFromTable(Object* self, const InterfaceEntry<Object> (&table)[N], REFIID iid, void** out) {
    if (out == nullptr) return E_POINTER;
    for (const InterfaceEntry<Object>& entry : table) {
        if (!SameGuid(*entry.iid, iid)) continue;
        *out = entry.part(self);
        self->AddRef();
        return S_OK;
    }
    return E_NOINTERFACE;
}

}  // namespace appdetail

#endif  // __cplusplus
