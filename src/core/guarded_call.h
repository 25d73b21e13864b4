// The interface boundary. Every interface method and the export run their
// body through GuardedCall, so that no exception ever reaches the host: one
// that escapes the body becomes the result the method's contract allows. The
// module's own code reports failures by results and catches what containers
// throw where it can degrade (a text left absent, a record skipped); this is
// the last safety net behind that. AddRef and Release only change the atomic
// count and free memory: they cannot throw and are not guarded.
//
// Cost: the body is a lambda, inlined; the try costs nothing on the path that
// does not throw (table-based unwinding). No allocation, no virtual call.
#pragma once

#include <new>
#include <utility>

#include "appdetail/base_types.h"

namespace appdetail {

// body() and its result; std::bad_alloc escaping it answers `noMemory`, any
// other exception `fallback`.
template <class Body>
HRESULT GuardedCall(HRESULT fallback, HRESULT noMemory, Body&& body) noexcept {
    try {
        return std::forward<Body>(body)();
    } catch (const std::bad_alloc&) {
        return noMemory;
    } catch (...) {
        return fallback;
    }
}

// The same with one answer for every exception.
template <class Body>
HRESULT GuardedCall(HRESULT fallback, Body&& body) noexcept {
    return GuardedCall(fallback, fallback, std::forward<Body>(body));
}

}  // namespace appdetail
