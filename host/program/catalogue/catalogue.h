// The catalogue side of the program: opening the catalogue a query reads,
// writing a new catalogue file (the sample, the schema alone, or what
// catalogue import fills in), and checking a file for the tables and
// columns the module reads.
#pragma once

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "appdetail/hostkit/sqlite_database.h"
#include "appdetail/ref_ptr.h"
#include "catalogue/catalogue_progress.h"
#include "catalogue/storage_check.h"
#include "files/output_file.h"

namespace appdetail::host {

// The catalogue file at `path`, read-only (it must be a regular file: a
// FIFO, device or folder is refused at once); with an empty path, the built-in
// sample with its detail table numbered `detailTableNumber`. Throws
// RuntimeFailure for a file that is missing or not a catalogue, UsageError
// for a sample number that cannot name a table. `settings` hold from the
// first read of the file on.
RefPtr<hostkit::SqliteDatabase> OpenCatalogue(const std::string& path, int32_t detailTableNumber,
                                              const hostkit::ConnectionSettings& settings = {});

// The new catalogue `path`, checked at once under the output-file rules
// (files/output_file.h; `replace`: --force; `reads`: the files the run
// reads). Throws UsageError for a file that may not be written, an empty
// name or a detail table number that cannot name a table.
OutputFile NewCatalogueFile(const std::string& path, int32_t detailTableNumber, bool replace,
                            std::vector<InputName> reads);

// Writes it: the schema, then whatever `fill` writes, in one transaction,
// in a temporary file put into place at the end, so that a failed write
// leaves nothing behind. `path` is a plain name ("file:x.db" too, never a
// URI). Throws RuntimeFailure when the file cannot be written or appears
// meanwhile (whatever `fill` throws passes through).
void WriteNewCatalogue(const OutputFile& output, int32_t detailTableNumber,
                       const std::function<void(hostkit::SqliteDatabase*)>& fill);

// A new catalogue with the schema and, `withSample`, the sample's rows.
void CreateCatalogueFile(const std::string& path, int32_t detailTableNumber, bool replace, bool withSample = true);

// One table the module reads, as a catalogue holds it.
struct TableCheck {
    std::string name;
    const char* role;
    bool present = false;
    std::string otherCase;  // absent: a table whose name differs only in case, which the module does not find
    int64_t rows = 0;
    std::vector<std::string> expectedColumns;
    std::vector<std::string> missingColumns;  // of the expected ones, in a present table
    std::vector<ColumnFault> faults;          // values the module cannot read, per column
    std::vector<std::string> indexColumns;    // what the module's queries look up
    bool indexed = true;                      // an index (or the INTEGER PRIMARY KEY) serves them
    int64_t orphanRows = 0;                   // packages whose application has no detail row
    std::vector<std::string> orphanIds;       // the first few of their ApplicationIDs, as text
};

// The three tables the module reads (detail table, localized strings,
// install packages), each checked for presence, rows, columns (generated
// ones included), values the kit's readers refuse, and the index its
// queries need; and the packages whose application has no detail row.
// Column names compare without regard to ASCII case, as SQLite does.
// `progress` hears of the rows checked, a table at a time.
std::vector<TableCheck> CheckCatalogue(hostkit::SqliteDatabase* database, int32_t detailTableNumber,
                                       const RowsDone& progress = {});

// What a catalogue holds that no query finds but that is no fault: one
// line each, "Table_1001_Detail_Ext holds 2 packages of no application ...;
// first IDs: 5, 6".
std::vector<std::string> CatalogueWarnings(const std::vector<TableCheck>& checks);

// True when the table `probe` looks for exists, asked with the very text the
// module sends (module_protocol.h).
bool HasTable(hostkit::SqliteDatabase* database, const hostkit::ModuleStatement& probe);

// The name of a table that is `name` in another case ("TABLE_1000_DETAIL"
// for Table_1000_Detail), or "" when there is none. SQLite finds its rows by
// either name, but the module's probe compares names exactly.
std::string TableInOtherCase(hostkit::SqliteDatabase* database, const std::string& name);

// True when the file holds no table at all: a zero-byte file, or a database
// with nothing in it. Such a file is no catalogue.
bool HoldsNoTable(hostkit::SqliteDatabase* database);

// Ends the run (RuntimeFailure) when the catalogue at `path` holds no table
// at all; `consequence` says what the run then did not do ("nothing was
// queried").
void RefuseTablelessCatalogue(hostkit::SqliteDatabase* database, const std::string& path,
                              const std::string& consequence);

// The checks as aligned lines, one per table.
void WriteCatalogueCheck(std::ostream& out, const std::string& path, const std::vector<TableCheck>& checks);

// "" when every value can be read; otherwise the columns that hold values
// the module cannot read: "Table_1000_Detail.Price (2 rows)".
std::string UnreadableParts(const std::vector<TableCheck>& checks);

// "" when every table and column is there; otherwise what is missing, for
// the one error line: "table Table_1002_Detail, column Table_1001_Detail_Ext.Size".
std::string MissingParts(const std::vector<TableCheck>& checks);

}  // namespace appdetail::host
