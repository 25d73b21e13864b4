// appdetail_bench_files: the two halves of scripts/bench-program, which
// measures appdetail-host as a user runs it.
//   appdetail_bench_files catalogue FILE N
//       writes the generated catalogue of N applications (generated_catalogue.h)
//       to FILE, and its shuffled IDs, one per line, to FILE.ids;
//   appdetail_bench_files handwritten FILE IDS
//       the same work as "appdetail-host query --json --ids IDS --db FILE",
//       hand-written with prepared statements (baseline B) in one read
//       transaction: each record read and written to standard output as a
//       JSON object, as it is read, by hand (as appdetail-host writes its
//       records). Its connection is opened by the kit
//       (SqliteDatabase::OpenFile), with the kit's settings (page cache,
//       locking), under appdetail-host's default memory limit;
//   appdetail_bench_files reads FILE IDS
//       the reads of FILE's pages from the file (system calls, counted by a
//       VFS that wraps the default one, counting_vfs.h) for the query of all
//       IDS in one read transaction, by the module over the kit and by
//       baseline B over the kit's connection, and the page cache each held
//       at the end: one line "pages P reads-module R bytes-module N
//       cache-module C reads-B R bytes-B N cache-B C ids I".
#include <sqlite3.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "appdetail/hostkit/sqlite_database.h"
#include "appdetail/hostkit/text.h"
#include "appdetail/ref_ptr.h"
#include "bench/counting_vfs.h"
#include "bench/detail_session.h"
#include "bench/generated_catalogue.h"
#include "bench/sqlite_baselines.h"

namespace {

using appdetail::RefPtr;
using appdetail::hostkit::SqliteDatabase;
using Json = nlohmann::ordered_json;

// The --memory-limit scripts/bench-program gives appdetail-host, which
// bounds the page cache the kit sizes.
constexpr sqlite3_int64 kProgramMemoryLimit = 1024LL * 1024 * 1024;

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

// Writes each record as a JSON object as it is read, by hand, in the
// layout of nlohmann's dump(2) of the program's documents: the generated
// catalogue's texts are printable ASCII without quotes or backslashes, and
// any other text goes through nlohmann's escaping.
class DetailWriter {
public:
    void Write(const bench::PlainDetail& detail, bool first) {
        line_.assign(first ? "\n    {" : ",\n    {");
        members_ = 0;
        Integer("ApplicationID", detail.applicationId);
        Text("Name", detail.name);
        Text("Company", detail.company);
        Text("Version", detail.version);
        Text("IconURL", detail.iconUrl);
        Real("ReleaseDateValue", detail.releaseDate);
        Integer("OrderIndex", detail.orderIndex);
        Text("Description", detail.description);
        Text("PriceUnit", detail.priceUnit);
        Real("Price", detail.price);
        Text("DetailURL", detail.detailUrl);
        line_ += "\n    }";
        std::cout.write(line_.data(), static_cast<std::streamsize>(line_.size()));
    }

private:
    void Name(const char* name) {
        line_ += members_++ == 0 ? "\n      \"" : ",\n      \"";
        line_ += name;
        line_ += "\": ";
    }
    void Integer(const char* name, int32_t value) {
        Name(name);
        line_ += std::to_string(value);
    }
    void Real(const char* name, double value) {
        Name(name);
        serializer_.dump(Json(value), true, false, 2, 6);
    }
    void Text(const char* name, const std::u16string& text) {
        Name(name);
        const std::string utf8 = ToUtf8(text);
        for (const char c : utf8) {
            if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7f || c == '"' ||
                c == '\\') {
                serializer_.dump(Json(utf8), true, false, 2, 6);
                return;
            }
        }
        line_ += '"';
        line_ += utf8;
        line_ += '"';
    }

    std::string line_;
    size_t members_ = 0;
    nlohmann::detail::serializer<Json> serializer_{nlohmann::detail::output_adapter<char, std::string>(line_), ' ',
                                                   Json::error_handler_t::replace};
};

std::vector<int32_t> ReadIds(const std::string& idsPath) {
    std::vector<int32_t> ids;
    std::ifstream in(idsPath);
    for (int32_t id = 0; in >> id;) ids.push_back(id);
    return ids;
}

// The catalogue opened as appdetail-host opens it, in one read transaction;
// null (with a message) when that fails.
RefPtr<SqliteDatabase> OpenAsTheProgram(const std::string& path) {
    sqlite3_hard_heap_limit64(kProgramMemoryLimit);
    SqliteDatabase* opened = nullptr;
    std::string error;
    if (SqliteDatabase::OpenFile(path.c_str(), appdetail::hostkit::OpenMode::ReadOnly, &opened, &error) < 0) {
        std::cerr << error << "\n";
        return RefPtr<SqliteDatabase>();
    }
    RefPtr<SqliteDatabase> database = RefPtr<SqliteDatabase>::adopt(opened);
    if (database->BeginReadTransaction() < 0) {
        std::cerr << database->LastError() << "\n";
        return RefPtr<SqliteDatabase>();
    }
    return database;
}

// B over `connection`, `each` called with every record as it is read.
template <class Each>
bool RunBaseline(sqlite3* connection, const std::vector<int32_t>& ids, Each each) {
    std::vector<bench::PlainDetail> details;
    for (size_t at = 0; at < ids.size(); at += kIdsPerGo) {
        const std::vector<int32_t> go(ids.begin() + static_cast<std::ptrdiff_t>(at),
                                      ids.begin() + static_cast<std::ptrdiff_t>(std::min(ids.size(), at + kIdsPerGo)));
        if (!bench::ReadDetails(connection, bench::Baseline::Prepared, go, u"en-US", details)) return false;
        for (const bench::PlainDetail& detail : details) each(detail);
    }
    return true;
}

int Handwritten(const std::string& path, const std::string& idsPath) {
    std::ios::sync_with_stdio(false);  // buffered as the program's own output is
    const std::vector<int32_t> ids = ReadIds(idsPath);
    const RefPtr<SqliteDatabase> database = OpenAsTheProgram(path);
    if (!database) return 1;
    std::cout << "{\n  \"records\": [";
    bool first = true;
    DetailWriter writer;
    const bool read = RunBaseline(database->handle(), ids, [&](const bench::PlainDetail& detail) {
        writer.Write(detail, first);
        first = false;
    });
    std::cout << "\n  ]\n}\n";
    return read && database->EndReadTransaction() >= 0 ? 0 : 1;
}

// The page cache's bytes in use on `connection`.
int CacheUsed(sqlite3* connection) {
    int used = 0;
    int highest = 0;
    sqlite3_db_status(connection, SQLITE_DBSTATUS_CACHE_USED, &used, &highest, 0);
    return used;
}

int CountReads(const std::string& path, const std::string& idsPath) {
    if (!bench::InstallCountingVfs()) return 1;
    const std::vector<int32_t> ids = ReadIds(idsPath);
    sqlite3_int64 pages = 0;
    bench::FileReads module{0, 0};
    bench::FileReads baseline{0, 0};
    int moduleCache = 0;
    int baselineCache = 0;
    {
        bench::ResetCountedReads();
        const RefPtr<SqliteDatabase> database = OpenAsTheProgram(path);
        if (!database) return 1;
        bench::DetailSession session(database.get());
        if (bench::CountAndRelease(session.Query(ids)) != ids.size()) {
            std::cerr << "the module did not find every ID\n";
            return 1;
        }
        module = bench::CountedReads();
        moduleCache = CacheUsed(database->handle());
        sqlite3_stmt* raw = nullptr;
        sqlite3_prepare_v2(database->handle(), "PRAGMA page_count", -1, &raw, nullptr);
        const appdetail::hostkit::Statement count(raw);
        if (raw == nullptr || sqlite3_step(raw) != SQLITE_ROW) return 1;
        pages = sqlite3_column_int64(raw, 0);
    }
    {
        bench::ResetCountedReads();
        const RefPtr<SqliteDatabase> database = OpenAsTheProgram(path);
        if (!database) return 1;
        size_t found = 0;
        if (!RunBaseline(database->handle(), ids, [&](const bench::PlainDetail&) { ++found; }) || found != ids.size())
            return 1;
        baseline = bench::CountedReads();
        baselineCache = CacheUsed(database->handle());
    }
    std::cout << "pages " << pages << " reads-module " << module.reads << " bytes-module " << module.bytes
              << " cache-module " << moduleCache << " reads-B " << baseline.reads << " bytes-B " << baseline.bytes
              << " cache-B " << baselineCache << " ids " << ids.size() << "\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> a(argv + 1, argv + argc);
    if (a.size() == 3 && a[0] == "catalogue") return WriteCatalogue(a[1], std::stoi(a[2]));
    if (a.size() == 3 && a[0] == "handwritten") return Handwritten(a[1], a[2]);
    if (a.size() == 3 && a[0] == "reads") return CountReads(a[1], a[2]);
    std::cerr << "usage: appdetail_bench_files catalogue FILE N | handwritten FILE IDS | reads FILE IDS\n";
    return 2;
}
