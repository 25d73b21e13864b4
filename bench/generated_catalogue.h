// A generated catalogue in a private in-memory SQLite database, through the
// host kit: `applications` detail rows (IDs from kFirstApplicationId), each
// with three texts (name, company, description) in two languages (en-US,
// de-DE) and two install packages (one per language). Release dates are
// REAL OLE dates, which the kit hands on as they are. The schema is the
// kit's own, with detail table number 1000.
#pragma once

#include <cstdint>
#include <vector>

#include "appdetail/hostkit/sqlite_database.h"
#include "appdetail/ref_ptr.h"

namespace bench {

constexpr int32_t kFirstApplicationId = 100000;
constexpr int32_t kDetailTable = 1000;
constexpr const wchar16* kLanguage = AD_TEXT("en-US");

struct GeneratedCatalogue {
    appdetail::RefPtr<appdetail::hostkit::SqliteDatabase> database;
    // Every application ID, shuffled (the same order for every run).
    std::vector<int32_t> ids;
};

// The catalogue of that size, made once per size and kept for the program's
// life; null database when it cannot be made (the reason on stderr).
const GeneratedCatalogue& CatalogueOf(int32_t applications);

}  // namespace bench
