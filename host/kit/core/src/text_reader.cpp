/*
 * Reads a text column into a local first, so the caller's text changes only when the result is
 * exactly S_OK.
 */
#include "appdetail/hostkit/text_reader.h"

namespace appdetail::hostkit {

HRESULT ReadColumnText(IHostRecordset* recordset, const wchar16* column, WideText* text) {
    WideText read;
    uint32_t length = 0;
    const HRESULT hr = AppdetailReadColumnTextWith(recordset, column, detail::WideTextRoom, &read, &length);
    if (hr != S_OK) return hr;
    read.resize(length);
    *text = std::move(read);
    return S_OK;
}

}  // namespace appdetail::hostkit
