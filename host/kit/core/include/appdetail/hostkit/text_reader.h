// The two-call text protocol for C++ hosts: first the length (a null
// buffer), then the text into a buffer of that size. For the module's text
// getters and for the host database's IHostRecordset::GetString, both read by
// the public appdetail/two_call_text.h, into a WideText here.
//
// Like every C++ helper of the kit, these may throw std::bad_alloc.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>

#include "appdetail/host_database.h"
#include "appdetail/hostkit/text.h"
#include "appdetail/interfaces.h"
#include "appdetail/two_call_text.h"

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
//              calls), E_FAIL for a copy not terminated where the length
//              said, E_OUTOFMEMORY for a length no text can have (past
//              APPDETAIL_TEXT_MOST_UNITS); *text is left as it was.
// *last (when not null) gets the call that answered last.
template <class Interface>
HRESULT ReadTextInto(Interface* object, TextGetter<Interface> getter, WideText& buffer, TextCall* last = nullptr);

// Room for the texts of a walk, one text at a time, kept from one read to
// the next: it grows and never shrinks. Each read's room is zero-filled
// first, so that a unit a getter leaves unwritten reads as 0, never as a unit
// of an earlier text. The UTF-8 of a text has room of its own.
class TextScratch {
public:
    // Room for `units` units, all 0.
    wchar16* Room(uint32_t units);
    const wchar16* Units() const noexcept { return units_.get(); }
    // The UTF-8 of the room's first `count` units (ToUtf8's conversion),
    // valid until the next call.
    std::string_view Utf8(uint32_t count);

private:
    std::unique_ptr<wchar16[]> units_;
    size_t unitRoom_ = 0;
    std::unique_ptr<char[]> bytes_;
    size_t byteRoom_ = 0;
};

// The same read into `scratch`: S_OK leaves the text's *units units in its
// room (and its terminator after them); any other answer leaves *units as it
// was and the room unspecified.
template <class Interface>
HRESULT ReadTextInto(Interface* object, TextGetter<Interface> getter, TextScratch& scratch, uint32_t* units,
                     TextCall* last = nullptr);

template <class Interface>
HRESULT ReadText(Interface* object, TextGetter<Interface> getter, WideText* text, TextCall* last = nullptr) {
    WideText read;
    const HRESULT hr = ReadTextInto(object, getter, read, last);
    if (hr == S_OK) *text = std::move(read);
    return hr;
}

namespace detail {

// A WideText as the room of appdetail/two_call_text.h: resized, never shrunk
// in capacity, so that its room is reused from one read to the next.
inline wchar16* WideTextRoom(void* owner, uint32_t units) {
    WideText& text = *static_cast<WideText*>(owner);
    text.assign(units, wchar16(0));
    return &text[0];
}

// One module getter bound to its object, as an AppdetailTextCall.
template <class Interface>
struct BoundGetter {
    Interface* object;
    TextGetter<Interface> getter;

    static HRESULT Call(void* bound, wchar16* buffer, uint32_t capacity, uint32_t* length) {
        const BoundGetter& self = *static_cast<const BoundGetter*>(bound);
        return (self.object->*self.getter)(buffer, capacity, length);
    }
};

inline wchar16* ScratchRoom(void* owner, uint32_t units) {
    return static_cast<TextScratch*>(owner)->Room(units);
}

// The getter's text through the public reader, into the room `room` gives.
template <class Interface>
HRESULT ReadWith(Interface* object, TextGetter<Interface> getter, AppdetailTextRoom room, void* owner, uint32_t* length,
                 TextCall* last) {
    BoundGetter<Interface> bound{object, getter};
    int call = APPDETAIL_TEXT_LENGTH_CALL;
    const HRESULT hr = AppdetailReadTextWith(&bound, &BoundGetter<Interface>::Call, room, owner, length, &call);
    if (last != nullptr) *last = call == APPDETAIL_TEXT_COPY_CALL ? TextCall::Copy : TextCall::Length;
    return hr;
}

}  // namespace detail

// The same read into `buffer`, whose room is reused from one read to the
// next: S_OK leaves the text in it, any other answer leaves it unspecified.
template <class Interface>
HRESULT ReadTextInto(Interface* object, TextGetter<Interface> getter, WideText& buffer, TextCall* last) {
    uint32_t length = 0;
    const HRESULT hr = detail::ReadWith(object, getter, detail::WideTextRoom, &buffer, &length, last);
    if (hr != S_OK) return hr;
    buffer.resize(length);
    return S_OK;
}

template <class Interface>
HRESULT ReadTextInto(Interface* object, TextGetter<Interface> getter, TextScratch& scratch, uint32_t* units,
                     TextCall* last) {
    return detail::ReadWith(object, getter, detail::ScratchRoom, &scratch, units, last);
}

// Reads one column's text from the recordset's current row. The first call
// answers the units needed with the terminator, the second copies into a
// buffer of that many.
//   S_OK:      *text holds the text (without the terminator);
//   otherwise: the first answer that was not S_OK (E_HOSTDB_NULLVALUE for
//              NULL), E_FAIL for a copy that is not terminated where the
//              length said, or E_OUTOFMEMORY for a length no text can have
//              (past APPDETAIL_TEXT_MOST_UNITS and its terminator); *text
//              is left as it was.
HRESULT ReadColumnText(IHostRecordset* recordset, const wchar16* column, WideText* text);

}  // namespace appdetail::hostkit
