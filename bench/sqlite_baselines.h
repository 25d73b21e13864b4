// Hand-written SQLite doing the module's work for a list of IDs in the same
// catalogue: probe the detail table once, then for every ID read the detail
// row and its three texts in the language into a plain record.
//   A  the module's own SQL texts, each compiled for its query;
//   B  the same statements prepared once, with bound parameters;
//   C  one prepared JOIN statement per ID, the texts joined in.
// And GetPackages' work for one application with B's approach.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "appdetail/hostkit/sqlite_handles.h"

struct sqlite3;

namespace bench {

struct PlainDetail {
    int32_t applicationId = 0;
    int32_t orderIndex = 0;
    double releaseDate = 0;
    double price = 0;
    std::u16string version, iconUrl, priceUnit, detailUrl;
    std::u16string name, company, description;
};

struct PlainPackage {
    std::u16string language, packageUrl, configString;
    int64_t size = 0;
    int64_t installSize = 0;
    int32_t installMethod = 0;
};

enum class Baseline { CompiledPerQuery, Prepared, Joined };

// Reads the details of `ids` in `language` (UTF-16) into `out` (cleared
// first); false when a statement fails.
bool ReadDetails(sqlite3* connection, Baseline baseline, const std::vector<int32_t>& ids,
                 const std::u16string& language, std::vector<PlainDetail>& out);

// Reusable prepared statements for the package baseline.
class PackageReader {
public:
    explicit PackageReader(sqlite3* connection);

    // Probes the package table, then reads the application's packages into
    // `out` (cleared first); false when a statement fails.
    bool Read(int32_t applicationId, std::vector<PlainPackage>& out);

private:
    appdetail::hostkit::Statement probe_;
    appdetail::hostkit::Statement rows_;
};

// A statement compiled from `sql`; null when it does not compile.
appdetail::hostkit::Statement Compile(sqlite3* connection, const char* sql);

}  // namespace bench
