/*
 * Makes a catalogue of a given size in an in-memory database and keeps it for later requests.
 * CatalogueOf looks the size up and calls Generate on the first request; Generate opens a database
 * with the kit's schema and lets Fill insert all rows in one transaction through three reused
 * statements. Detail rows hold string numbers instead of texts, and Fill computes the same numbers
 * for the text rows, which links the two. The database is handed out only after a complete fill.
 */
#include "bench/generated_catalogue.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>

#include "appdetail/hostkit/catalogue.h"
#include "bench/sqlite_baselines.h"

namespace bench {
namespace {

using appdetail::RefPtr;
using appdetail::hostkit::OpenMode;
using appdetail::hostkit::SqliteDatabase;

// An insert statement with its binders.
struct Insert {
    appdetail::hostkit::Statement statement;
    Insert(sqlite3* connection, const char* sql) : statement(Compile(connection, sql)) {}

    void Text(int index, const std::string& text) {
        // SQLITE_TRANSIENT makes SQLite copy the text, which is needed because callers pass
        // temporaries that are gone before Run steps the statement.
        sqlite3_bind_text(statement.get(), index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    }
    void Int(int index, int64_t value) { sqlite3_bind_int64(statement.get(), index, value); }
    void Real(int index, double value) { sqlite3_bind_double(statement.get(), index, value); }
    bool Run() {
        // The result is kept before the reset, which readies the statement for the next row. A
        // reset does not clear bindings, so Fill binds every parameter anew.
        const bool done = sqlite3_step(statement.get()) == SQLITE_DONE;
        sqlite3_reset(statement.get());
        return done;
    }
};

const char* const kLanguages[] = {"en-US", "de-DE"};

// The three texts of application `id` in language `l` (0 en-US, 1 de-DE).
std::string TextOf(int32_t id, int which, int l) {
    const std::string n = std::to_string(id);
    switch (which) {
        case 0: return (l == 0 ? "Application " : "Anwendung ") + n;
        // At most 97 different publishers occur, but each application still gets text rows of its
        // own.
        case 1: return (l == 0 ? "Publisher " : "Herausgeber ") + std::to_string(id % 97) + " Software";
        default:
            return l == 0 ? "Application " + n + " does what its users need, quickly and well."
                          : "Anwendung " + n + " tut, was ihre Nutzer brauchen, schnell und gut.";
    }
}

bool Fill(sqlite3* connection, int32_t applications) {
    Insert detail(connection,
                  "INSERT INTO Table_1000_Detail (ApplicationID, Name, Company, Version, IconURL, ReleaseDate,"
                  " OrderIndex, Description, PriceUnit, Price, DetailURL) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9,"
                  " ?10, ?11)");
    Insert text(connection, "INSERT INTO Table_1002_Detail (StringID, Language, String) VALUES (?1, ?2, ?3)");
    Insert package(connection,
                   "INSERT INTO Table_1001_Detail_Ext (ApplicationID, Language, Size, InstallMethod, PackageURL,"
                   " InstallSize, ConfigString) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
    if (!detail.statement || !text.statement || !package.statement) return false;
    for (int32_t i = 0; i < applications; ++i) {
        const int32_t id = kFirstApplicationId + i;
        const std::string n = std::to_string(id);
        detail.Int(1, id);
        // Each application owns three consecutive string numbers: 100000 gets 300001 to 300003,
        // and 100001 starts at 300004. Name and company go to parameters 2 and 3, the description
        // to 8.
        for (int which = 0; which < 3; ++which) detail.Int(which == 2 ? 8 : 2 + which, id * 3 + 1 + which);
        detail.Text(4, "1." + std::to_string(i % 10) + "." + std::to_string(i % 100));
        detail.Text(5, "https://cdn.example.com/icons/" + n + ".png");
        detail.Real(6, 44000.5 + i % 1000);
        detail.Int(7, i % 50);
        detail.Text(9, i % 2 == 0 ? "USD" : "EUR");
        detail.Real(10, 0.99 + i % 20);
        detail.Text(11, "https://catalogue.example.com/apps/" + n);
        if (!detail.Run()) return false;
        // This adds six text rows and two package rows per application, so 1,000 applications make
        // 9,000 rows, detail rows included.
        for (int l = 0; l < 2; ++l) {
            for (int which = 0; which < 3; ++which) {
                text.Int(1, id * 3 + 1 + which);
                text.Text(2, kLanguages[l]);
                text.Text(3, TextOf(id, which, l));
                if (!text.Run()) return false;
            }
            package.Int(1, id);
            package.Text(2, kLanguages[l]);
            package.Int(3, 10000000 + i);
            package.Int(4, 1 + l);
            package.Text(5, "https://downloads.example.com/" + n + "/setup-" + kLanguages[l] + ".msi");
            package.Int(6, 30000000 + i);
            package.Text(7, "/quiet /norestart");
            if (!package.Run()) return false;
        }
    }
    return true;
}

std::unique_ptr<GeneratedCatalogue> Generate(int32_t applications) {
    auto made = std::make_unique<GeneratedCatalogue>();
    SqliteDatabase* database = nullptr;
    std::string error;
    const std::string schema = appdetail::hostkit::CatalogueSchemaSql(kDetailTable);
    if (SqliteDatabase::OpenMemory(schema.c_str(), OpenMode::ReadWrite, &database, &error) < 0) {
        std::fprintf(stderr, "cannot make the catalogue: %s\n", error.c_str());
        return made;
    }
    // Takes over the reference OpenMemory returned, so the early return below releases the
    // database.
    RefPtr<SqliteDatabase> held = RefPtr<SqliteDatabase>::adopt(database);
    sqlite3* connection = database->handle();
    sqlite3_exec(connection, "BEGIN", nullptr, nullptr, nullptr);
    const bool filled = Fill(connection, applications);
    sqlite3_exec(connection, filled ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr);
    if (!filled) {
        std::fprintf(stderr, "cannot fill the catalogue: %s\n", sqlite3_errmsg(connection));
        return made;
    }
    made->database = std::move(held);
    made->ids.reserve(static_cast<size_t>(applications));
    for (int32_t i = 0; i < applications; ++i) made->ids.push_back(kFirstApplicationId + i);
    // The fixed seed repeats the order from run to run, and queries that follow it do not walk the
    // table in insertion order.
    std::shuffle(made->ids.begin(), made->ids.end(), std::mt19937(20240601));
    return made;
}

}  // namespace

const GeneratedCatalogue& CatalogueOf(int32_t applications) {
    static std::map<int32_t, std::unique_ptr<GeneratedCatalogue>> made;
    std::unique_ptr<GeneratedCatalogue>& slot = made[applications];
    // A failed Generate also fills the slot, with a null database inside, so that size is not
    // tried again. The catalogues are on the heap, so references handed out earlier stay valid as
    // the map grows.
    if (!slot) slot = Generate(applications);
    return *slot;
}

}  // namespace bench
