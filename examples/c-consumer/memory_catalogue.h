// A small catalogue held in memory, offered to the module as IHostDatabase
// through the C declarations: two applications in table 7, their install
// packages and a string table in English and German. It answers the
// statements the module sends (the table probes, the detail row, the package
// rows, the string lookup; statement_matcher.h reads them) and refuses any
// other.
#pragma once

#include "appdetail/appdetail.h"

// The detail table number the catalogue holds (Table_7_Detail).
enum { kMemoryDetailTableNumber = 7 };

// A new catalogue holding one reference, the caller's; NULL without memory.
// The last Release frees it and sets *closed (when not NULL) to 1, so that a
// host can see that every reference came back.
IHostDatabase* CreateMemoryCatalogue(int* closed);
