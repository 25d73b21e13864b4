// The one base of the kit's own component objects: the reference count and
// its AddRef/Release; the ones with a QueryInterface answer it from a
// per-class table (appdetail/interface_table.h, the module's way too).
//
//   class Sink final : public RefCountedObject<Sink, INotificationSink> {
//       friend RefCountedObject;  // the last Release destroys a Sink
//       static constexpr InterfaceEntry<Sink> kInterfaces[] = {
//           {&IID_IUnknown, &PartOf<Sink, IUnknown>}};
//       HRESULT APPDETAIL_CALL QueryInterface(REFIID iid, void** out) noexcept override {
//           return AnswerFromTable(this, kInterfaces, iid, out);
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

#include <cstdint>

#include "appdetail/base_types.h"
#include "appdetail/hostkit/ref_count.h"
#include "appdetail/interface_table.h"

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

}  // namespace appdetail::hostkit
