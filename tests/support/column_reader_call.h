// Calls the IHostRecordset getter a ColumnReader names on one column,
// keeping nothing: its answer is what the tests of the reader rules compare.
#pragma once

#include "appdetail/host_database.h"
#include "appdetail/hostkit/column_reader.h"

namespace testing_support {

inline HRESULT CallReader(IHostRecordset* rows, const wchar16* column, appdetail::hostkit::ColumnReader reader) {
    using appdetail::hostkit::ColumnReader;
    int32_t i32;
    uint32_t u32;
    int64_t i64;
    double d;
    uint32_t length = 0;
    switch (reader) {
        case ColumnReader::Int32: return rows->GetInt32(column, &i32);
        case ColumnReader::UInt32: return rows->GetUInt32(column, &u32);
        case ColumnReader::Int64: return rows->GetInt64(column, &i64);
        case ColumnReader::Double: return rows->GetDouble(column, &d);
        case ColumnReader::Date: return rows->GetDate(column, &d);
        case ColumnReader::Text: return rows->GetString(column, nullptr, &length);
    }
    return E_FAIL;
}

}  // namespace testing_support
