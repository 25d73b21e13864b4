// How the module reads a catalogue column: which IHostRecordset getter it
// calls for it. What each getter makes of each SQLite storage class is the
// SQLite adapter's (appdetail/hostkit/reader_rules.h).
#pragma once

#include <cstdint>

namespace appdetail::hostkit {

enum class ColumnReader : uint8_t {
    Int32,   // GetInt32
    UInt32,  // GetUInt32
    Int64,   // GetInt64
    Double,  // GetDouble
    Date,    // GetDate
    Text,    // GetString
};

}  // namespace appdetail::hostkit
