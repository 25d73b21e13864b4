// The string getter protocol: the one rule by which every text getter of the
// module hands a UTF-16 text to its caller (buffer, capacity in units with the
// terminator, length address).
#pragma once

#include <cstdint>

#include "appdetail/base_types.h"
#include "core/memory.h"

namespace appdetail {

// `present` is the value's presence flag; lengths count UTF-16 units without
// the terminator.
//   - absent: E_FAIL, nothing written;
//   - null buffer: the length at `length` and S_OK; with a null `length`
//     too, S_FALSE and nothing written;
//   - the text and its terminator fit `capacity`: copied and terminated,
//     S_OK, `length` left alone;
//   - otherwise (capacity 0 included): buffer untouched, the length at
//     `length` if given, S_FALSE.
// Never writes `length` and the buffer in one call.
HRESULT GetText(bool present, const WideString& text, wchar16* buffer, uint32_t capacity,
                uint32_t* length) noexcept;

// A record's text setter: copies `text` into `value` and sets `flag` to 1.
// A null text, or no memory for the copy, leaves the value absent (flag 0).
void StoreText(WideString& value, uint32_t& flag, const wchar16* text) noexcept;
// The same for a text the caller no longer needs: `value` takes it over, with
// no copy, and `flag` is set to 1. The text holds no zero unit.
void StoreText(WideString& value, uint32_t& flag, WideString&& text) noexcept;

}  // namespace appdetail
