// QueryInterface from a table. Each class lists, in the order the tests run,
// which interface ID it answers and with which of its parts; one function
// walks the list. A failed query writes nothing: the caller's pointer keeps
// the value it had (it is not set to null).
#pragma once

#include <cstddef>

#include "appdetail/base_types.h"
#include "appdetail/interface_table.h"
#include "core/guarded_call.h"

namespace appdetail {

// AnswerFromTable (appdetail/interface_table.h) as the module's boundary:
// every class's QueryInterface is this call, and an exception answers
// E_NOINTERFACE.
template <class Object, size_t N>
HRESULT QueryInterfaceFromTable(Object* self, const InterfaceEntry<Object> (&table)[N], REFIID iid,
                                void** out) noexcept {
    return GuardedCall(E_NOINTERFACE, [&] { return AnswerFromTable(self, table, iid, out); });
}

}  // namespace appdetail
