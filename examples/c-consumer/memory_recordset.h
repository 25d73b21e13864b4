// A recordset over rows held in memory, offered to the module as
// IHostRecordset: each row an array of cells, a column name and a value.
#pragma once

#include "appdetail/appdetail.h"

// One value of a row: a column name and an integer, a real or a text (a NULL
// text stands for SQL NULL).
typedef enum { kInteger, kReal, kText } CellKind;
typedef struct Cell {
    const char* column;  // NULL ends a row
    CellKind kind;
    int64_t integer;
    double real;
    const char* text;
} Cell;

#define INT_CELL(column, value) \
    { column, kInteger, value, 0.0, NULL }
#define REAL_CELL(column, value) \
    { column, kReal, 0, value, NULL }
#define TEXT_CELL(column, value) \
    { column, kText, 0, 0.0, value }
#define END_OF_ROW \
    { NULL, kInteger, 0, 0.0, NULL }

enum { kMaxRows = 4 };
// At most kMaxRows rows of static tables, or the one row of a table probe.
typedef struct MemoryRecordset {
    IHostRecordset iface;  // first, so that the interface pointer is the object's
    ULONG references;
    const Cell* rows[kMaxRows];
    size_t rowCount;
    size_t current;
    Cell count[2];  // the probe's one row: "count" and the row's end
} MemoryRecordset;

// A new, empty recordset holding one reference, the caller's; NULL without memory.
MemoryRecordset* NewMemoryRecordset(void);

// The cell of `column` in a row, or NULL.
const Cell* FindCell(const Cell* row, const wchar16* column);
