// The string getter protocol's cases, run against any one text getter of the
// module: the application detail record's, the install package record's, and
// the protocol function itself.
#pragma once

#include <cstdint>
#include <functional>

#include "appdetail/base_types.h"

namespace testing_support {

// Gives the getter's value a text (a zero-terminated UTF-16 string).
using TextSetter = std::function<void(const wchar16* text)>;
// Calls the getter.
using TextGetter = std::function<HRESULT(wchar16* buffer, uint32_t capacity, uint32_t* length)>;

// Expects the whole protocol of a getter whose value starts absent: every
// case answers E_FAIL and writes nothing while absent; then, for a 3-unit, an
// empty and a 40-unit text set in turn, the null-buffer, fitting, too-small
// and zero-capacity cases; and that a later text replaces an earlier one.
// The buffer and length address hold sentinels wherever nothing may be
// written.
void ExpectStringGetterProtocol(const TextSetter& set, const TextGetter& get);

}  // namespace testing_support
