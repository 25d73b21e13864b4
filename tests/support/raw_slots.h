// Calls interface methods through raw vtable slots, by index, the way a host
// compiled by another compiler would: the object pointer first, then the
// arguments, in the module's calling convention. Tests of the binary contract
// use this instead of the C++ declarations.
#pragma once

#include <cstdint>

#include "appdetail/base_types.h"

namespace testing_support {

template <class R, class... Args>
R CallSlot(const void* object, int slot, Args... args) {
    using Method = R(APPDETAIL_CALL*)(const void*, Args...);
    Method const* vtable = *static_cast<Method const* const*>(object);
    return vtable[slot](object, args...);
}

// The first vtable entry's address: two interface parts of one object share
// nothing, so this tells parts apart.
inline const void* VtableOf(const void* object) {
    return *static_cast<const void* const*>(object);
}

inline HRESULT RawQueryInterface(const void* object, const IID& iid, void** out) {
    return CallSlot<HRESULT>(object, 0, &iid, out);
}
inline ULONG RawAddRef(const void* object) {
    return CallSlot<ULONG>(object, 1);
}
inline ULONG RawRelease(const void* object) {
    return CallSlot<ULONG>(object, 2);
}

}  // namespace testing_support
