// catalogue export: a catalogue's three tables as a catalogue document
// (document_reader.h, catalogue.schema.json), every value as stored: its
// storage class, its bits, its bytes, NULL as null; so that a catalogue
// imported from it answers every query alike. The rows of a table whose
// look-up may give several rows (the packages of an application) come in
// the order the module's look-up gives them, each application's together;
// the other tables' rows in the tables' own order. Only tables are read (a
// view is refused, as the module's probe refuses it). The document is
// written as it is read, a row at a time: the memory it takes does not grow
// with the catalogue, and the time is linear in its rows.
#pragma once

#include <cstdint>
#include <ostream>

#include "appdetail/hostkit/sqlite_database.h"
#include "catalogue/catalogue_progress.h"

namespace appdetail::host {

// Writes to `out` the document of `database`'s detail table numbered
// `detailTableNumber`, string table and package table, read in one read
// transaction, telling `progress` of each row written. Throws
// RuntimeFailure for a table or column the catalogue lacks, a text that is
// not UTF-8 (a document cannot hold it exactly), a read that fails or the
// connection's time limit running out; `out` then holds nothing when the
// failure came within the first 64 KiB of the document, else a document cut
// short. Answers the document's size in bytes.
uint64_t ExportCatalogue(hostkit::SqliteDatabase* database, int32_t detailTableNumber, std::ostream& out,
                         const RowsDone& progress = {});

}  // namespace appdetail::host
