// What each missing ID of a report stands for in a catalogue: for a string
// ID, the applications and fields whose detail rows refer to it ("108: Name
// of 3008"); for an application ID, that the detail table has no row for
// it. Read through the kit, with the program's own statements.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "appdetail/hostkit/sqlite_database.h"
#include "query/query_result.h"

namespace appdetail::host {

// IDs named at most per kind; the rest are counted (MissingNames::unnamed*).
constexpr size_t kMostNamedIds = 1000;
// Referring fields listed at most per string ID; the rest are counted.
constexpr size_t kMostReferences = 5;

// Names what `missing` lists from the detail table `detailTableNumber` of
// `database`: the fields that refer to each string ID among the rows of
// `candidates` (the applications known to refer to them), or of the whole
// table when `candidates` is null. Throws RuntimeFailure when a statement
// fails.
MissingNames NameMissingData(hostkit::SqliteDatabase* database, int32_t detailTableNumber, const MissingData& missing,
                             const std::vector<int32_t>* candidates);

// "108: Name of 3008, Company of 3009", "108: no detail row refers to it",
// "9999: no row in Table_1000_Detail", one per named ID, applications first,
// then a line for what was not named, if anything.
std::vector<std::string> MissingNameLines(const MissingNames& names);

}  // namespace appdetail::host
