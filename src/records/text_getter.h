// The string getter protocol: the one rule by which every text getter of the
// module hands a UTF-16 text to its caller (buffer, capacity in units with the
// terminator, length address), and the records' single-text setter.
#pragma once

#include <cstddef>
#include <cstdint>

#include "appdetail/base_types.h"
#include "core/text_block.h"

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
HRESULT GetText(bool present, TextView text, wchar16* buffer, uint32_t capacity, uint32_t* length) noexcept;

// A record's single-text setter: puts a copy of `text`, up to its terminator,
// into slot `slot` of the record's block of `count` slots and sets `flag` to
// 1. A null text, or no memory for the new block, leaves the value absent
// (flag 0) and the block as it was.
void StoreText(TextBlock& block, size_t count, size_t slot, uint32_t& flag, const wchar16* text) noexcept;

// A record's texts, all at once: makes `block` from the texts collected and
// sets each slot's flag (flags[slot], members of `record`) to 1 for a present
// text and 0 otherwise; every flag 0 when the block cannot be had.
template <class Record, size_t Count>
void TakeTexts(Record& record, TextBlock& block, uint32_t Record::*const (&flags)[Count],
               const TextBlockBuilder& texts) noexcept {
    const bool built = texts.Build(block);
    for (size_t slot = 0; slot < Count; ++slot) record.*flags[slot] = built && texts.Has(slot) ? 1 : 0;
}

}  // namespace appdetail
