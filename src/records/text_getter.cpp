#include "records/text_getter.h"

#include <cstring>

namespace appdetail {

HRESULT GetText(bool present, TextView text, wchar16* buffer, uint32_t capacity, uint32_t* length) noexcept {
    if (!present) return E_FAIL;
    const uint32_t units = text.length;
    if (buffer == nullptr) {
        if (length == nullptr) return S_FALSE;
        *length = units;
        return S_OK;
    }
    if (units < capacity) {  // units + 1 <= capacity, with no overflow at UINT32_MAX
        std::memcpy(buffer, text.units, units * sizeof(wchar16));
        buffer[units] = 0;
        return S_OK;
    }
    if (length != nullptr) *length = units;
    return S_FALSE;
}

void StoreText(TextBlock& block, size_t count, size_t slot, uint32_t& flag, const wchar16* text) noexcept {
    flag = 0;
    if (text == nullptr) return;
    size_t units = 0;
    while (text[units] != 0) ++units;
    // A text of 2^32 units or more cannot be handed out: it stays absent.
    if (units >= UINT32_MAX) return;
    if (block.Replace(count, slot, TextView{text, static_cast<uint32_t>(units)})) flag = 1;
}

}  // namespace appdetail
