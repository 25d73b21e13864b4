// appdetail_bench_files: the two halves of scripts/bench-program, which
// measures appdetail-host as a user runs it.
//   appdetail_bench_files catalogue FILE N
//       writes the generated catalogue of N applications (generated_catalogue.h)
//       to FILE, and its shuffled IDs, one per line, to FILE.ids;
//   appdetail_bench_files handwritten FILE IDS
//       the same work as "appdetail-host query --json --ids IDS --db FILE",
//       hand-written with prepared statements (baseline B) in one read
//       transaction: each record read and written to standard output as a
//       JSON object, as it is read.
#include <sqlite3.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "appdetail/hostkit/text.h"
#include "bench/generated_catalogue.h"
#include "bench/sqlite_baselines.h"

namespace {

using Json = nlohmann::ordered_json;

// IDs asked in one go of the baseline: its statements are prepared once per go.
constexpr size_t kIdsPerGo = 1000;

int WriteCatalogue(const std::string& path, int32_t applications) {
    const bench::GeneratedCatalogue& catalogue = bench::CatalogueOf(applications);
    if (!catalogue.database) return 1;
    std::remove(path.c_str());
    const std::string vacuum = "VACUUM INTO '" + path + "'";
    if (catalogue.database->ExecuteScript(vacuum.c_str()) < 0) {
        std::cerr << "cannot write " << path << ": " << catalogue.database->LastError() << "\n";
        return 1;
    }
    std::ofstream ids(path + ".ids");
    for (int32_t id : catalogue.ids) ids << id << "\n";
    return ids ? 0 : 1;
}

// The baseline's text is char16_t; wchar16 is the same 16-bit unit under
// another type on Windows (wchar_t).
std::string ToUtf8(const std::u16string& text) {
    static_assert(sizeof(char16_t) == sizeof(wchar16), "UTF-16 units on every platform");
    return appdetail::hostkit::ToUtf8(reinterpret_cast<const wchar16*>(text.data()), text.size());
}

Json DetailJson(const bench::PlainDetail& detail) {
    Json json;
    json["ApplicationID"] = detail.applicationId;
    json["Name"] = ToUtf8(detail.name);
    json["Company"] = ToUtf8(detail.company);
    json["Version"] = ToUtf8(detail.version);
    json["IconURL"] = ToUtf8(detail.iconUrl);
    json["ReleaseDateValue"] = detail.releaseDate;
    json["OrderIndex"] = detail.orderIndex;
    json["Description"] = ToUtf8(detail.description);
    json["PriceUnit"] = ToUtf8(detail.priceUnit);
    json["Price"] = detail.price;
    json["DetailURL"] = ToUtf8(detail.detailUrl);
    return json;
}

int Handwritten(const std::string& path, const std::string& idsPath) {
    std::ios::sync_with_stdio(false);  // buffered as the program's own output is
    std::vector<int32_t> ids;
    std::ifstream in(idsPath);
    for (int32_t id = 0; in >> id;) ids.push_back(id);
    sqlite3* connection = nullptr;
    if (sqlite3_open_v2(path.c_str(), &connection, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return 1;
    // One read transaction around the whole query, as appdetail-host holds.
    if (sqlite3_exec(connection, "BEGIN; SELECT count(*) FROM sqlite_schema;", nullptr, nullptr, nullptr) != SQLITE_OK)
        return 1;
    std::cout << "{\n  \"records\": [";
    bool first = true;
    int result = 0;
    std::vector<bench::PlainDetail> details;
    for (size_t at = 0; at < ids.size() && result == 0; at += kIdsPerGo) {
        const std::vector<int32_t> go(ids.begin() + static_cast<std::ptrdiff_t>(at),
                                      ids.begin() + static_cast<std::ptrdiff_t>(std::min(ids.size(), at + kIdsPerGo)));
        if (!bench::ReadDetails(connection, bench::Baseline::Prepared, go, u"en-US", details)) result = 1;
        for (const bench::PlainDetail& detail : details) {
            std::cout << (first ? "\n" : ",\n") << DetailJson(detail).dump(2, ' ', false, Json::error_handler_t::replace);
            first = false;
        }
    }
    std::cout << "\n  ]\n}\n";
    sqlite3_exec(connection, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(connection);
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> a(argv + 1, argv + argc);
    if (a.size() == 3 && a[0] == "catalogue") return WriteCatalogue(a[1], std::stoi(a[2]));
    if (a.size() == 3 && a[0] == "handwritten") return Handwritten(a[1], a[2]);
    std::cerr << "usage: appdetail_bench_files catalogue FILE N | handwritten FILE IDS\n";
    return 2;
}
