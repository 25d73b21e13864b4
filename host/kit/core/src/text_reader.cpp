#include "appdetail/hostkit/text_reader.h"

namespace appdetail::hostkit {

HRESULT ReadColumnText(IHostRecordset* recordset, const wchar16* column, WideText* text) {
    uint32_t length = 0;
    HRESULT hr = recordset->GetString(column, nullptr, &length);
    if (hr != S_OK) return hr;
    if (length == 0) {
        text->clear();
        return S_OK;
    }
    // The last unit starts as no terminator, so that a copy that leaves it
    // unwritten is seen.
    WideText read(length, wchar16(0));
    read.back() = wchar16(0xFFFF);
    uint32_t capacity = length;
    hr = recordset->GetString(column, &read[0], &capacity);
    if (hr != S_OK) return hr;
    if (read.back() != 0) return E_FAIL;
    read.pop_back();
    *text = std::move(read);
    return S_OK;
}

}  // namespace appdetail::hostkit
