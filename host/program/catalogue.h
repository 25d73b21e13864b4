// The catalogue side of the program: opening the catalogue a query reads,
// writing the sample to a file, and checking a file for the tables and
// columns the module reads.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "appdetail/hostkit/sqlite_database.h"
#include "appdetail/ref_ptr.h"
#include "storage_check.h"

namespace appdetail::host {

// The catalogue file at `path`, read-only (it must be a regular file: a
// FIFO, device or folder is refused at once); with an empty path, the built-in
// sample with its detail table numbered `detailTableNumber`. Throws
// RuntimeFailure for a file that is missing or not a catalogue, UsageError
// for a sample number that cannot name a table. `settings` hold from the
// first read of the file on.
RefPtr<hostkit::SqliteDatabase> OpenCatalogue(const std::string& path, int32_t detailTableNumber,
                                              const hostkit::ConnectionSettings& settings = {});

// Writes the sample catalogue (schema and rows) to `path` under the output
// file rules (files/output_file.h; `replace`: --force): a failed create
// leaves nothing behind. `path` is a plain name ("file:x.db" too, never a
// URI). Throws UsageError for a file that may not be written (one that
// exists, without `replace`), an empty name or an unusable number,
// RuntimeFailure when the file cannot be written or appears meanwhile.
void CreateCatalogueFile(const std::string& path, int32_t detailTableNumber, bool replace);

// One table the module reads, as a catalogue holds it.
struct TableCheck {
    std::string name;
    const char* role;
    bool present = false;
    int64_t rows = 0;
    std::vector<std::string> expectedColumns;
    std::vector<std::string> missingColumns;  // of the expected ones, in a present table
    std::vector<ColumnFault> faults;          // values the module cannot read, per column
    std::vector<std::string> indexColumns;    // what the module's queries look up
    bool indexed = true;                      // an index (or the INTEGER PRIMARY KEY) serves them
};

// The three tables the module reads (detail table, localized strings,
// install packages), each checked for presence, rows, columns, values whose
// storage class the kit's readers refuse, and the index its queries need. Column
// names compare without regard to ASCII case, as SQLite does.
std::vector<TableCheck> CheckCatalogue(hostkit::SqliteDatabase* database, int32_t detailTableNumber);

// True when `table` exists in the catalogue.
bool HasTable(hostkit::SqliteDatabase* database, const std::string& table);

// The checks as aligned lines, one per table.
void WriteCatalogueCheck(std::ostream& out, const std::string& path, const std::vector<TableCheck>& checks);

// "" when every value can be read; otherwise the columns that hold values
// the module cannot read: "Table_1000_Detail.Price (2 rows)".
std::string UnreadableParts(const std::vector<TableCheck>& checks);

// "" when every table and column is there; otherwise what is missing, for
// the one error line: "table Table_1002_Detail, column Table_1001_Detail_Ext.Size".
std::string MissingParts(const std::vector<TableCheck>& checks);

}  // namespace appdetail::host
