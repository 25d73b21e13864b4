/*
 * Runs three hand-written ways of reading application details from one SQLite connection, plus a
 * reader for package rows. ReadDetails empties the output and hands it to one strategy, which
 * probes for the detail table, then takes the IDs in order and appends at most one record for
 * each. The strategies share the column positions, ReadRow for the plain columns and Text16 for
 * the texts, so their records can be compared field by field. They depend on the schema's column
 * order, because rows are selected with * and read by position.
 */
#include "bench/sqlite_baselines.h"

#include <sqlite3.h>

#include <cstdio>
#include <string>

#include "appdetail/hostkit/sqlite_handles.h"

namespace bench {
namespace {

using appdetail::hostkit::Statement;

// The module's texts (see src/data/query_helpers.cpp and
// src/services/application_detail_service.cpp), and the same with parameters.
constexpr char kProbeFormat[] =
    "SELECT count(*) as count FROM sqlite_master WHERE type='table' AND name = 'Table_1000_Detail'";
constexpr char kRowFormat[] = "SELECT * FROM Table_1000_Detail where ApplicationID = %d";
// The quotes around the language belong to the format, so string 3001 in en-US gives "StringID =
// 3001 AND Language = 'en-US'".
constexpr char kLookupFormat[] = "SELECT * FROM Table_1002_Detail WHERE StringID = %d AND Language = '%s'";
constexpr char kProbe[] = "SELECT count(*) as count FROM sqlite_master WHERE type='table' AND name = ?1";
constexpr char kRow[] = "SELECT * FROM Table_1000_Detail where ApplicationID = ?1";
// The language is parameter 2 here and in kJoined, which lets BindLanguage serve both.
constexpr char kLookup[] = "SELECT * FROM Table_1002_Detail WHERE StringID = ?1 AND Language = ?2";
// LEFT JOIN keeps the detail row when a text is missing; its column is then NULL and is read as an
// empty string, as when a separate lookup finds nothing. One binding of ?2 serves all three joins,
// and d.* comes first so that ReadRow's positions hold here too.
constexpr char kJoined[] =
    "SELECT d.*, n.String AS NameText, c.String AS CompanyText, s.String AS DescriptionText"
    " FROM Table_1000_Detail d"
    " LEFT JOIN Table_1002_Detail n ON n.StringID = d.Name AND n.Language = ?2"
    " LEFT JOIN Table_1002_Detail c ON c.StringID = d.Company AND c.Language = ?2"
    " LEFT JOIN Table_1002_Detail s ON s.StringID = d.Description AND s.Language = ?2"
    " WHERE d.ApplicationID = ?1";
constexpr char kPackageProbe[] =
    "SELECT count(*) as count FROM sqlite_master WHERE type='table' AND name = 'Table_1001_Detail_Ext';";
constexpr char kPackages[] = "SELECT * FROM Table_1001_Detail_Ext where ApplicationID = ?1";

// Column positions of "SELECT *" in the kit's schema (catalogue_schema.sql).
enum DetailColumn { kId, kName, kCompany, kVersion, kIcon, kDate, kOrder, kDescription, kUnit, kPrice, kUrl };
enum StringColumn { kStringText = 2 };
// Numbered on from 1: kSize is 2, kMethod 3, kPackageUrl 4, kInstallSize 5 and kConfig 6.
enum PackageColumn { kPackageLanguage = 1, kSize, kMethod, kPackageUrl, kInstallSize, kConfig };
// The joined texts follow the detail columns.
constexpr int kJoinedTexts = kUrl + 1;

std::u16string Text16(sqlite3_stmt* statement, int column) {
    // The text is fetched before its length: this call converts the value to UTF-16, and the byte
    // count below then describes that form. "en-US" gives 10 bytes, so 5 units.
    const void* text = sqlite3_column_text16(statement, column);
    // SQL NULL comes back as a null pointer, which must not reach the string constructor.
    if (text == nullptr) return std::u16string();
    return std::u16string(static_cast<const char16_t*>(text),
                          static_cast<size_t>(sqlite3_column_bytes16(statement, column)) / sizeof(char16_t));
}

// Fills all but name, company and description: in the detail row those columns hold string IDs,
// which each strategy resolves in its own way.
void ReadRow(sqlite3_stmt* row, PlainDetail& d) {
    d.applicationId = sqlite3_column_int(row, kId);
    d.orderIndex = sqlite3_column_int(row, kOrder);
    d.releaseDate = sqlite3_column_double(row, kDate);
    d.price = sqlite3_column_double(row, kPrice);
    d.version = Text16(row, kVersion);
    d.iconUrl = Text16(row, kIcon);
    d.priceUnit = Text16(row, kUnit);
    d.detailUrl = Text16(row, kUrl);
}

// The module's texts are UTF-16; baseline A compiles UTF-16 too.
Statement Compile16(sqlite3* connection, const char* ascii) {
    char16_t text[1024];
    size_t n = 0;
    // Widening unit by unit is right for ASCII only. The bound leaves room for the terminator, so
    // at most 1023 characters are copied and longer SQL would be cut.
    for (; ascii[n] != 0 && n + 1 < sizeof text / sizeof text[0]; ++n) text[n] = static_cast<char16_t>(ascii[n]);
    text[n] = 0;
    sqlite3_stmt* raw = nullptr;
    sqlite3_prepare16_v2(connection, text, -1, &raw, nullptr);
    return Statement(raw);
}

// B's and C's probe, prepared: true when the detail table is there.
bool ProbePrepared(sqlite3* connection) {
    Statement probe = Compile(connection, kProbe);
    if (!probe) return false;
    // The literal lives as long as the program, so SQLite can use it without a copy.
    sqlite3_bind_text(probe.get(), 1, "Table_1000_Detail", -1, SQLITE_STATIC);
    // count(*) yields a row even when nothing matches, so the value has to be tested as well as
    // the step.
    return sqlite3_step(probe.get()) == SQLITE_ROW && sqlite3_column_int(probe.get(), 0) != 0;
}

void BindLanguage(sqlite3_stmt* statement, const std::u16string& language) {
    // The length is in bytes, not units. SQLITE_STATIC makes SQLite keep the pointer, so the
    // language string must stay alive and unchanged while the statement is stepped.
    sqlite3_bind_text16(statement, 2, language.data(), static_cast<int>(language.size() * sizeof(char16_t)),
                        SQLITE_STATIC);
}

std::string Ascii(const std::u16string& text) {
    // Narrows each unit to one char, which keeps the text only when it is ASCII.
    return std::string(text.begin(), text.end());
}

bool CompiledPerQuery(sqlite3* connection, const std::vector<int32_t>& ids, const std::u16string& language,
                      std::vector<PlainDetail>& out) {
    {
        Statement probe = Compile16(connection, kProbeFormat);
        if (!probe || sqlite3_step(probe.get()) != SQLITE_ROW || sqlite3_column_int(probe.get(), 0) == 0) return false;
    }
    const std::string quoted = Ascii(language);  // the languages used hold no quote
    char sql[1024];
    for (int32_t id : ids) {
        std::snprintf(sql, sizeof sql, kRowFormat, id);
        Statement row = Compile16(connection, sql);
        if (!row) return false;
        // An unknown ID adds no record, so the output can be shorter than the ID list: IDs 7, 9, 7
        // with no row for 9 give two records, both for 7.
        if (sqlite3_step(row.get()) != SQLITE_ROW) continue;
        PlainDetail& d = out.emplace_back();
        ReadRow(row.get(), d);
        // The two arrays run in parallel: the text whose ID stands in columns[i] goes to texts[i].
        std::u16string* texts[] = {&d.name, &d.company, &d.description};
        const int columns[] = {kName, kCompany, kDescription};
        for (int i = 0; i < 3; ++i) {
            std::snprintf(sql, sizeof sql, kLookupFormat, sqlite3_column_int(row.get(), columns[i]), quoted.c_str());
            Statement lookup = Compile16(connection, sql);
            if (!lookup) return false;
            if (sqlite3_step(lookup.get()) == SQLITE_ROW) *texts[i] = Text16(lookup.get(), kStringText);
        }
    }
    return true;
}

bool Prepared(sqlite3* connection, const std::vector<int32_t>& ids, const std::u16string& language,
              std::vector<PlainDetail>& out) {
    Statement row = Compile(connection, kRow);
    Statement lookup = Compile(connection, kLookup);
    if (!row || !lookup || !ProbePrepared(connection)) return false;
    // Bound once for the whole loop, since sqlite3_reset keeps a statement's bindings.
    BindLanguage(lookup.get(), language);
    for (int32_t id : ids) {
        sqlite3_bind_int(row.get(), 1, id);
        if (sqlite3_step(row.get()) == SQLITE_ROW) {
            PlainDetail& d = out.emplace_back();
            ReadRow(row.get(), d);
            std::u16string* texts[] = {&d.name, &d.company, &d.description};
            const int columns[] = {kName, kCompany, kDescription};
            for (int i = 0; i < 3; ++i) {
                // The row statement must still stand on its row here, as the string IDs are read
                // from it; it is reset only after the three lookups.
                sqlite3_bind_int(lookup.get(), 1, sqlite3_column_int(row.get(), columns[i]));
                if (sqlite3_step(lookup.get()) == SQLITE_ROW) *texts[i] = Text16(lookup.get(), kStringText);
                // Needed before the next bind, because SQLite refuses to bind to a statement that
                // has been stepped and not reset. It runs whether or not a text was found.
                sqlite3_reset(lookup.get());
            }
        }
        sqlite3_reset(row.get());
    }
    return true;
}

bool Joined(sqlite3* connection, const std::vector<int32_t>& ids, const std::u16string& language,
            std::vector<PlainDetail>& out) {
    Statement joined = Compile(connection, kJoined);
    if (!joined || !ProbePrepared(connection)) return false;
    BindLanguage(joined.get(), language);
    for (int32_t id : ids) {
        sqlite3_bind_int(joined.get(), 1, id);
        if (sqlite3_step(joined.get()) == SQLITE_ROW) {
            PlainDetail& d = out.emplace_back();
            ReadRow(joined.get(), d);
            // The texts follow the 11 detail columns, at positions 11, 12 and 13, in the order
            // kJoined selects them.
            d.name = Text16(joined.get(), kJoinedTexts);
            d.company = Text16(joined.get(), kJoinedTexts + 1);
            d.description = Text16(joined.get(), kJoinedTexts + 2);
        }
        sqlite3_reset(joined.get());
    }
    return true;
}

}  // namespace

Statement Compile(sqlite3* connection, const char* sql) {
    sqlite3_stmt* raw = nullptr;
    // On failure SQLite leaves raw null, so the handle itself carries the result.
    sqlite3_prepare_v2(connection, sql, -1, &raw, nullptr);
    return Statement(raw);
}

bool ReadDetails(sqlite3* connection, Baseline baseline, const std::vector<int32_t>& ids,
                 const std::u16string& language, std::vector<PlainDetail>& out) {
    // Cleared here once, since the strategies only append.
    out.clear();
    switch (baseline) {
        case Baseline::CompiledPerQuery: return CompiledPerQuery(connection, ids, language, out);
        case Baseline::Prepared: return Prepared(connection, ids, language, out);
        case Baseline::Joined: return Joined(connection, ids, language, out);
    }
    // Reached only with a value outside the enumeration.
    return false;
}

// Both statements are compiled once, for use by every Read. If the package table does not exist
// yet, kPackages fails to compile and Read returns false for the life of this object.
PackageReader::PackageReader(sqlite3* connection)
    : probe_(Compile(connection, kPackageProbe)), rows_(Compile(connection, kPackages)) {}

bool PackageReader::Read(int32_t applicationId, std::vector<PlainPackage>& out) {
    out.clear();
    sqlite3_stmt* const probe = probe_.get();
    sqlite3_stmt* const rows = rows_.get();
    if (probe == nullptr || rows == nullptr) return false;
    const bool present = sqlite3_step(probe) == SQLITE_ROW && sqlite3_column_int(probe, 0) != 0;
    // Reset only after the count has been read, as a reset ends access to the row, and before any
    // return, so that the next call can step the probe afresh.
    sqlite3_reset(probe);
    if (!present) return false;
    sqlite3_bind_int(rows, 1, applicationId);
    while (sqlite3_step(rows) == SQLITE_ROW) {
        PlainPackage& p = out.emplace_back();
        p.size = sqlite3_column_int64(rows, kSize);
        p.installMethod = sqlite3_column_int(rows, kMethod);
        p.language = Text16(rows, kPackageLanguage);
        p.packageUrl = Text16(rows, kPackageUrl);
        p.installSize = sqlite3_column_int64(rows, kInstallSize);
        p.configString = Text16(rows, kConfig);
    }
    // Readies the statement for the next call's bind. An application with no packages leaves the
    // output empty and still returns true.
    sqlite3_reset(rows);
    return true;
}

}  // namespace bench
