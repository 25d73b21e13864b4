// The number getter rule shared by every number getter of the module: an
// absent value answers E_FAIL before the address is looked at, a null address
// E_POINTER; otherwise the value is copied out and the answer is S_OK.
#pragma once

#include "appdetail/base_types.h"
#include "core/eight_bytes.h"

namespace appdetail {

// 32-bit integers and other plain values, copied as they are.
template <class T>
HRESULT GetNumber(bool present, T value, T* out) noexcept {
    if (!present) return E_FAIL;
    if (out == nullptr) return E_POINTER;
    *out = value;
    return S_OK;
}

// The host's 8-byte values (dates, prices, sizes), copied as bytes so that no
// floating-point register touches them; `out` is the caller's double or int64.
inline HRESULT GetEightBytes(bool present, const EightBytes& value, void* out) noexcept {
    if (!present) return E_FAIL;
    if (out == nullptr) return E_POINTER;
    value.CopyTo(out);
    return S_OK;
}

}  // namespace appdetail
