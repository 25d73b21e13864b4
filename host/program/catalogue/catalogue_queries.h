// The program's own statements on a catalogue (never the module's): a
// recordset, a count and a text, each failing with RuntimeFailure.
#pragma once

#include <cstdint>
#include <string>

#include "appdetail/hostkit/sqlite_database.h"
#include "appdetail/ref_ptr.h"

namespace appdetail::host {

RefPtr<IHostRecordset> RunStatement(hostkit::SqliteDatabase* database, const std::string& sql);

// The integer column "count" of the statement's first row.
int64_t ReadCount(hostkit::SqliteDatabase* database, const std::string& sql);

// A column's text ("" for NULL or a failed read).
std::string ReadText(IHostRecordset* rows, const wchar16* column);

}  // namespace appdetail::host
