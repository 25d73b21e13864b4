#include "appdetail/hostkit/text_reader.h"

#include <cstdint>
#include <cstring>

namespace appdetail::hostkit {
namespace {

// Room grows at least twofold, so that a walk of growing texts allocates a
// few times only (`needed` is more than `room`).
size_t Grown(size_t room, size_t needed) {
    return needed > SIZE_MAX / 2 || needed > 2 * room ? needed : 2 * room;
}

}  // namespace

wchar16* TextScratch::Room(uint32_t units) {
    if (units > unitRoom_) {
        // The old room given back first; none kept should the new fail.
        const size_t room = Grown(unitRoom_, units);
        units_.reset();
        unitRoom_ = 0;
        units_.reset(new wchar16[room]);
        unitRoom_ = room;
    }
    std::memset(units_.get(), 0, size_t{units} * sizeof(wchar16));
    return units_.get();
}

std::string_view TextScratch::Utf8(uint32_t count) {
    const size_t most = MostUtf8Bytes(count);
    if (most > byteRoom_) {
        const size_t room = Grown(byteRoom_, most);
        bytes_.reset();
        byteRoom_ = 0;
        bytes_.reset(new char[room]);
        byteRoom_ = room;
    }
    const char* end = WriteUtf8(units_.get(), count, bytes_.get());
    return std::string_view(bytes_.get(), static_cast<size_t>(end - bytes_.get()));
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
