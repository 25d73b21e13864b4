#include "records/text_getter.h"

#include <cstring>
#include <utility>

namespace appdetail {

HRESULT GetText(bool present, const WideString& text, wchar16* buffer, uint32_t capacity,
                uint32_t* length) noexcept {
    if (!present) return E_FAIL;
    // A text set from a NUL-terminated host string; its length fits 32 bits.
    const uint32_t units = static_cast<uint32_t>(text.size());
    if (buffer == nullptr) {
        if (length == nullptr) return S_FALSE;
        *length = units;
        return S_OK;
    }
    if (units < capacity) {  // units + 1 <= capacity, with no overflow at UINT32_MAX
        std::memcpy(buffer, text.data(), units * sizeof(wchar16));
        buffer[units] = 0;
        return S_OK;
    }
    if (length != nullptr) *length = units;
    return S_FALSE;
}

void StoreText(WideString& value, uint32_t& flag, const wchar16* text) noexcept {
    flag = 0;
    if (text == nullptr) return;
    try {
        value.assign(text);
        flag = 1;
    } catch (...) {  // no memory for the copy: the value stays absent
    }
}

void StoreText(WideString& value, uint32_t& flag, WideString&& text) noexcept {
    value = std::move(text);  // equal allocators: a block changes hands, nothing is copied
    flag = 1;
}

}  // namespace appdetail
