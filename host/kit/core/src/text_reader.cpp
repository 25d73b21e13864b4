#include "appdetail/hostkit/text_reader.h"

#include <cstdint>
#include <cstring>

namespace appdetail::hostkit {
namespace {

// Room for `needed` units at least, kept when there is: it grows at least
// twofold, so that a walk of growing texts allocates a few times only (out
// of line, so that the read that needs no more room pays nothing for it).
// The old room is given back first, none kept should the new fail.
template <class Unit>
[[gnu::noinline]] void Grow(std::unique_ptr<Unit[]>& room, size_t& size, size_t needed) {
    const size_t grown = needed > SIZE_MAX / 2 || needed > 2 * size ? needed : 2 * size;
    room.reset();
    size = 0;
    room.reset(new Unit[grown]);
    size = grown;
}
template <class Unit>
Unit* Grown(std::unique_ptr<Unit[]>& room, size_t& size, size_t needed) {
    if (needed > size) Grow(room, size, needed);
    return room.get();
}

}  // namespace

wchar16* TextScratch::Room(uint32_t units) {
    std::memset(Grown(units_, unitRoom_, units), 0, size_t{units} * sizeof(wchar16));
    return units_.get();
}

std::string_view TextScratch::Utf8(uint32_t count) {
    char* const bytes = Grown(bytes_, byteRoom_, MostUtf8Bytes(count));
    const char* const end = WriteUtf8(units_.get(), count, bytes);
    return std::string_view(bytes, static_cast<size_t>(end - bytes));
}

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
