// The three tables the module reads, as the program's catalogue commands
// see them: their columns in the schema's order, how the module reads each,
// what names a row, what the module's queries look up. The record and
// package columns come from the field tables (appdetail/hostkit/record_fields.h);
// the rest is the keys the module's statements compare.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "appdetail/hostkit/module_protocol.h"

namespace appdetail::host {

struct CatalogueColumn {
    std::string name;
    hostkit::Reader reader;  // how the module reads it, or, for a key, what it holds
    bool read;               // false: a key the module's statements only compare
    std::string kind;        // what it holds, for messages: "a string ID into \"strings\"", "a date"
};

struct CatalogueTable {
    std::string name;  // "Table_1000_Detail"
    const char* role;  // "application details"
    const char* key;   // what the document calls its rows: "applications"
    std::vector<CatalogueColumn> columns;
    const char* idColumn;                    // what names a row in a message
    std::vector<std::string> indexColumns;   // what the module's queries look up
    std::vector<std::string> uniqueColumns;  // what no two rows share (the schema's key)
    hostkit::ModuleStatement probe;          // the module's own look-up of the table, in its form
};

// The detail table numbered `detailTableNumber`, the string table and the
// package table, in that order.
std::vector<CatalogueTable> CatalogueTables(int32_t detailTableNumber);

}  // namespace appdetail::host
