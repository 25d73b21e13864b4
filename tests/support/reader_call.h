// Calls the IHostRecordset getter a Reader names on one column,
// keeping nothing: its answer is what the tests of the reader rules compare.
#pragma once

#include "appdetail/host_database.h"
#include "appdetail/hostkit/module_protocol.h"

namespace testing_support {

inline HRESULT CallReader(IHostRecordset* rows, const wchar16* column, appdetail::hostkit::Reader reader) {
    using appdetail::hostkit::Reader;
    int32_t i32;
    uint32_t u32;
    int64_t i64;
    double d;
    uint32_t length = 0;
    switch (reader) {
        case Reader::GetInt32: return rows->GetInt32(column, &i32);
        case Reader::GetUInt32: return rows->GetUInt32(column, &u32);
        case Reader::GetInt64: return rows->GetInt64(column, &i64);
        case Reader::GetDouble: return rows->GetDouble(column, &d);
        case Reader::GetDate: return rows->GetDate(column, &d);
        case Reader::GetString: return rows->GetString(column, nullptr, &length);
    }
    return E_FAIL;
}

}  // namespace testing_support
