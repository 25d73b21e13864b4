// catalogue export: a catalogue's three tables as a catalogue document
// (document_reader.h, catalogue.schema.json), every value as stored: its
// storage class, its bits, its bytes, NULL as null; rows in the tables' own
// order, so that a catalogue imported from it answers every query alike.
// Only tables are read (a view is refused, as the module's probe refuses
// it), so the read is bounded by the file; the document is built whole.
#pragma once

#include <cstdint>
#include <string>

#include "appdetail/hostkit/sqlite_database.h"

namespace appdetail::host {

// The document of `database`'s detail table numbered `detailTableNumber`,
// string table and package table, read in one read transaction. Throws
// RuntimeFailure for a table or column the catalogue lacks, a text that is
// not UTF-8 (a document cannot hold it exactly) or a failed read.
std::string ExportCatalogue(hostkit::SqliteDatabase* database, int32_t detailTableNumber);

}  // namespace appdetail::host
