// What catalogue check finds beyond tables and columns: values whose storage
// class the kit's readers would refuse or misread (the module then leaves
// the value absent), and missing indexes that make every query cost
// IDs x rows. Built for catalogues of any size: one scan per table counts
// every column's faults at once.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "appdetail/hostkit/module_protocol.h"
#include "appdetail/hostkit/sqlite_database.h"

namespace appdetail::host {

// How the module reads a column; which values each reader refuses is the
// kit's table of reader rules (appdetail/hostkit/reader_rules.h).
using hostkit::Reader;

struct ColumnRead {
    const char* column;
    Reader reader;
};

// How many of the rows a fault or warning concerns it names by their IDs.
constexpr int kFirstIds = 5;

// The rows of one column whose values would be refused or misread.
struct ColumnFault {
    std::string column;
    Reader reader;
    int64_t rows = 0;
    std::vector<std::string> firstIds;  // of the first few such rows, as text
};

// The faults of `reads` (columns absent from the table are skipped, as
// listed in `present`) in `table`, whose rows `idColumn` names.
std::vector<ColumnFault> FindColumnFaults(hostkit::SqliteDatabase* database, const std::string& table,
                                          const std::string& idColumn, const std::vector<ColumnRead>& reads,
                                          const std::vector<std::string>& present);

// True when an index of `table` (its INTEGER PRIMARY KEY included) starts
// with `columns`, in that order.
bool HasIndexOn(hostkit::SqliteDatabase* database, const std::string& table, const std::vector<std::string>& columns);

// Adds to the connection the SQL functions RefusedCondition's conditions
// call: the kit's value rules (appdetail/hostkit/value_rules.h). Throws
// RuntimeFailure.
void AddValueRuleFunctions(hostkit::SqliteDatabase* database);

// The SQL condition, on the value of the SQL `expression` (a quoted column
// name, a parameter ?1), true when `reader` refuses or misreads that value,
// by the kit's reader rules and value rules (a TEXT with a NUL or not
// UTF-8, a date that does not exist; AddValueRuleFunctions first).
std::string RefusedCondition(const std::string& expression, Reader reader);

// What the reader does with such values: "GetDouble refuses TEXT and BLOB;
// the value is then absent".
std::string DescribeReader(Reader reader);

}  // namespace appdetail::host
