// The one base of the kit's own component objects: the reference count and
// its AddRef/Release, and QueryInterface from a per-class table.
//
//   class Sink final : public RefCountedObject<Sink, INotificationSink> {
//       friend RefCountedObject;  // the last Release destroys a Sink
//       static constexpr InterfaceEntry<Sink> kInterfaces[] = {
//           {&IID_IUnknown, &PartOf<Sink, IUnknown>}};
//       HRESULT APPDETAIL_CALL QueryInterface(REFIID iid, void** out) noexcept override {
//           return QueryInterfaceFromTable(this, kInterfaces, iid, out);
//       }
//       ...
//   };
//
// An object starts with one reference, its creator's, and its last Release
// deletes it; its destructor stays private (kHeapOnly), so that it lives on
// the heap and ends by Release alone. A class that keeps its objects for
// reuse says what its last Release does instead with a LastReleased() of its
// own, and revives a kept object with AddRef. Counts are atomic: references
// may be added and released on any thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "appdetail/base_types.h"
#include "appdetail/hostkit/ref_count.h"

namespace appdetail::hostkit {

template <class Derived, class Interface>
class RefCountedObject : public Interface {
public:
    ULONG APPDETAIL_CALL AddRef() noexcept override { return refs_.Increment(); }
    ULONG APPDETAIL_CALL Release() noexcept override {
        const uint32_t left = refs_.Decrement();
        if (left == 0) static_cast<Derived*>(this)->LastReleased();
        return left;
    }

protected:
    // What the last Release does, unless Derived hides it with its own.
    void LastReleased() noexcept { delete static_cast<Derived*>(this); }

    RefCountedObject() noexcept = default;
    ~RefCountedObject() = default;
    RefCountedObject(const RefCountedObject&) = delete;
    RefCountedObject& operator=(const RefCountedObject&) = delete;

private:
    RefCount refs_;
};

// One row of a class's QueryInterface table: an interface ID and the part of
// the object that answers it.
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
// value it had, the rule of this system's objects.
template <class Object, size_t N>
HRESULT QueryInterfaceFromTable(Object* self, const InterfaceEntry<Object> (&table)[N], REFIID iid,
                                void** out) noexcept {
    if (out == nullptr) return E_POINTER;
    for (const InterfaceEntry<Object>& entry : table) {
        if (!SameGuid(*entry.iid, iid)) continue;
        *out = entry.part(self);
        self->AddRef();
        return S_OK;
    }
    return E_NOINTERFACE;
}

}  // namespace appdetail::hostkit
