// The two-call text protocol, read in one place: first the length (a null
// buffer), then the text into a buffer of that size. For the module's text
// getters and for the host database's IHostRecordset::GetString.
//
// Like every C++ helper of the kit, these may throw std::bad_alloc.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

#include "appdetail/host_database.h"
#include "appdetail/hostkit/text.h"
#include "appdetail/interfaces.h"

namespace appdetail::hostkit {

// A text getter of a module interface: (buffer, capacity, length).
template <class Interface>
using TextGetter = HRESULT (APPDETAIL_CALL Interface::*)(wchar16*, uint32_t, uint32_t*);

// Which of the two calls gave the answer that ended a read.
enum class TextCall { Length, Copy };

// Reads one text of a module record. The first call answers the length in
// units without the terminator, the second reads into length + 1 units.
//   S_OK:      *text holds the text;
//   otherwise: the first answer that was not S_OK (E_FAIL: the record has no
//              such value; S_FALSE from the read: the text grew between the
//              calls), and *text is left as it was.
// *last (when not null) gets the call that answered last.
template <class Interface>
HRESULT ReadTextInto(Interface* object, TextGetter<Interface> getter, WideText& buffer, TextCall* last = nullptr);

template <class Interface>
HRESULT ReadText(Interface* object, TextGetter<Interface> getter, WideText* text, TextCall* last = nullptr) {
    WideText read;
    const HRESULT hr = ReadTextInto(object, getter, read, last);
    if (hr == S_OK) *text = std::move(read);
    return hr;
}

// The same read into `buffer`, whose room is reused from one read to the
// next: S_OK leaves the text in it, any other answer leaves it unspecified.
template <class Interface>
HRESULT ReadTextInto(Interface* object, TextGetter<Interface> getter, WideText& buffer, TextCall* last) {
    uint32_t length = 0;
    if (last != nullptr) *last = TextCall::Length;
    HRESULT hr = (object->*getter)(nullptr, 0, &length);
    if (hr != S_OK) return hr;
    buffer.assign(static_cast<size_t>(length) + 1, wchar16(0));
    if (last != nullptr) *last = TextCall::Copy;
    hr = (object->*getter)(&buffer[0], length + 1, &length);
    if (hr != S_OK) return hr;
    buffer.resize(length);
    return S_OK;
}

// Reads one column's text from the recordset's current row. The first call
// answers the units needed with the terminator, the second copies into a
// buffer of that many.
//   S_OK:      *text holds the text (without the terminator);
//   otherwise: the first answer that was not S_OK (E_HOSTDB_NULLVALUE for
//              NULL), or E_FAIL for a copy that is not terminated where
//              the length said; *text is left as it was.
HRESULT ReadColumnText(IHostRecordset* recordset, const wchar16* column, WideText* text);

}  // namespace appdetail::hostkit
