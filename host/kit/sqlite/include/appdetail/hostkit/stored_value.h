// Values as SQLite stores them, with their storage class, for tools that
// copy a catalogue's rows exactly (the program's catalogue import and
// export): a statement of the tool's own, compiled once, run with values
// bound to ?1, ?2, ..., its result rows handed over value by value. An
// 8-byte value keeps its bits, a text its bytes, a NULL stays NULL.
//
// This is no part of the module's path (that is IHostRecordset). Like every
// C++ helper of the kit, these may throw std::bad_alloc.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "appdetail/hostkit/reader_rules.h"
#include "appdetail/hostkit/sqlite_handles.h"

namespace appdetail::hostkit {

class SqliteDatabase;

struct StoredValue {
    bool null = true;
    StorageClass type = StorageClass::Integer;  // when not null
    int64_t integer = 0;
    double real = 0;
    std::string bytes;  // TEXT as UTF-8, BLOB as it is

    static StoredValue Null() { return {}; }
    static StoredValue Integer(int64_t value) { return {false, StorageClass::Integer, value, 0, {}}; }
    static StoredValue Real(double value) { return {false, StorageClass::Real, 0, value, {}}; }
    static StoredValue Text(std::string value) { return {false, StorageClass::Text, 0, 0, std::move(value)}; }
    static StoredValue Blob(std::string value) { return {false, StorageClass::Blob, 0, 0, std::move(value)}; }
};

class ValueStatement {
public:
    using Row = std::function<void(const std::vector<StoredValue>& values)>;

    // Compiles `sql` (one statement) on `database`, which must outlive this.
    // False with SQLite's reason in *error.
    bool Prepare(SqliteDatabase* database, const std::string& sql, std::string* error);

    // Binds `values` to ?1..?n, steps to the end and hands each result row
    // to `row` (may be empty for a statement without rows). False with
    // SQLite's reason in *error (a constraint the row breaks, for one).
    bool Run(const std::vector<StoredValue>& values, const Row& row, std::string* error);

private:
    Statement statement_;
    SqliteDatabase* database_ = nullptr;
};

}  // namespace appdetail::hostkit
