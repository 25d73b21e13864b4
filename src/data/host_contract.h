// The host contract (appdetail/host_contract.h) as the module uses it: its
// columns by name, each read through ColumnFor with the reader the
// declaration gives it, so that a column read with another reader does not
// compile.
#pragma once

#include <cstddef>
#include <cstdint>

#include "appdetail/host_contract.h"

namespace appdetail {
namespace contract {

enum class Reader : uint8_t {
#define APPDETAIL_MODULE_READER(name, slot) name = slot,
    APPDETAIL_READERS(APPDETAIL_MODULE_READER)
#undef APPDETAIL_MODULE_READER
};

enum class Column : uint8_t {
#define APPDETAIL_MODULE_COLUMN(name, reader, holds, onFailedRead) name,
    APPDETAIL_ALL_COLUMNS(APPDETAIL_MODULE_COLUMN)
#undef APPDETAIL_MODULE_COLUMN
};

struct ColumnEntry {
    const wchar16* name;
    Reader reader;
};

constexpr ColumnEntry kColumns[] = {
#define APPDETAIL_MODULE_COLUMN(name, reader, holds, onFailedRead) {APPDETAIL_CONTRACT_TEXT(#name), Reader::reader},
    APPDETAIL_ALL_COLUMNS(APPDETAIL_MODULE_COLUMN)
#undef APPDETAIL_MODULE_COLUMN
};

// The name the module passes to reader R for column C.
template <Column C, Reader R>
constexpr const wchar16* ColumnFor() {
    static_assert(kColumns[static_cast<size_t>(C)].reader == R, "the contract reads this column with another reader");
    return kColumns[static_cast<size_t>(C)].name;
}

// True when `text` holds no '%': a piece the module places in a format of
// its formatted print stands for itself.
constexpr bool FormatsAsItself(const char* text) {
    return *text == 0 || (*text != '%' && FormatsAsItself(text + 1));
}
static_assert(
    FormatsAsItself(APPDETAIL_PROBE_HEAD APPDETAIL_DETAIL_PROBE_END APPDETAIL_PACKAGE_PROBE_END APPDETAIL_ROWS_HEAD
                        APPDETAIL_ROWS_AFTER_TABLE APPDETAIL_LOOKUP_AFTER_TABLE APPDETAIL_LOOKUP_AFTER_ID
                            APPDETAIL_TABLE_NAME_START APPDETAIL_TABLE_END_Detail APPDETAIL_TABLE_END_DetailExt),
    "the contract's pieces hold no format directive");

constexpr int32_t kPackageTable = APPDETAIL_PACKAGE_TABLE_NUMBER;
constexpr int32_t kStringTable = APPDETAIL_STRING_TABLE_NUMBER;
constexpr int kProbeAttempts = APPDETAIL_PROBE_ATTEMPTS;

}  // namespace contract
}  // namespace appdetail
