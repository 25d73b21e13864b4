/*
 * Opens a catalogue database for reading, creates a new one from the built-in schema and sample,
 * and compares a catalogue's tables with fixed lists of expected columns. CheckCatalogue makes one
 * TableCheck per expected table through Check, which queries presence, row count and column names.
 * WriteCatalogueCheck and MissingParts then turn those results into text without touching the
 * database. The check's queries go through Run, so a failing statement ends the whole check with
 * RuntimeFailure.
 */
#include "catalogue.h"

#include <filesystem>
#include <iomanip>
#include <system_error>

#include "appdetail/hostkit/catalogue.h"
#include "appdetail/hostkit/sample_catalogue.h"
#include "appdetail/hostkit/text.h"
#include "appdetail/hostkit/text_reader.h"
#include "errors.h"

namespace appdetail::host {
namespace {

using hostkit::OpenMode;
using hostkit::SqliteDatabase;

// The role is only a label for the report; the columns are matched by name, and their order here
// is the order in which missing ones are listed.
struct ExpectedTable {
    const char* role;
    std::vector<std::string> columns;
};

// The columns the module reads from each table, by name.
const ExpectedTable kDetailTable = {"application details",
                                    {"ApplicationID", "Name", "Company", "Version", "IconURL", "ReleaseDate",
                                     "OrderIndex", "Description", "PriceUnit", "Price", "DetailURL"}};
const ExpectedTable kStringTable = {"localized strings", {"StringID", "Language", "String"}};
const ExpectedTable kPackageTable = {
    "install packages",
    {"ApplicationID", "Language", "Size", "InstallMethod", "PackageURL", "InstallSize", "ConfigString"}};

// Called before the number is built into SQL or a file is made. 1002 is refused because the detail
// table would then take the string table's name.
void RefuseNumber(int32_t number) {
    if (!hostkit::IsUsableDetailTableNumber(number))
        throw UsageError("detail table number " + std::to_string(number) +
                         " cannot name a table of the sample (0 and up, except 1002, the string table's)");
}

// Runs one statement of the program's own (never the module's).
RefPtr<IHostRecordset> Run(SqliteDatabase* database, const std::string& sql) {
    RefPtr<IHostRecordset> rows;
    const hostkit::WideText text = hostkit::ToUtf16(sql);
    if (database->ExecuteQuery(text.c_str(), rows.put()) < 0)
        throw RuntimeFailure("catalogue query failed: " + database->LastError());
    return rows;
}

// The value is looked up by name, so the statement must call its result column "count". A missing
// row or unreadable value throws, so that a broken query cannot pass for an empty table.
int64_t ReadCount(SqliteDatabase* database, const std::string& sql) {
    RefPtr<IHostRecordset> rows = Run(database, sql);
    int64_t count = 0;
    if (rows->IsEOF() || rows->GetInt64(AD_TEXT("count"), &count) < 0)
        throw RuntimeFailure("catalogue query gave no count: " + sql);
    return count;
}

// A result other than S_OK gives an empty string, so callers cannot tell an unreadable value from
// an empty one.
std::string ReadText(IHostRecordset* rows, const wchar16* column) {
    hostkit::WideText text;
    if (hostkit::ReadColumnText(rows, column, &text) != S_OK) return std::string();
    return hostkit::ToUtf8(text);
}

// Table names come from numbers and fixed texts only, so they are written
// into the statements as they stand.
TableCheck Check(SqliteDatabase* database, const std::string& name, const ExpectedTable& expected) {
    TableCheck check;
    check.name = name;
    check.role = expected.role;
    check.expectedColumns = expected.columns;
    check.present = HasTable(database, name);
    // The count below would fail on an absent table. Returning here leaves rows at 0 and
    // missingColumns empty, so the table is reported once and not column by column.
    if (!check.present) return check;
    check.rows = ReadCount(database, "SELECT count(*) AS count FROM " + name);
    std::vector<std::string> found;
    for (RefPtr<IHostRecordset> rows = Run(database, "SELECT name FROM pragma_table_info('" + name + "')");
         !rows->IsEOF(); rows->MoveNext())
        found.push_back(ReadText(rows.get(), AD_TEXT("name")));
    // Columns beyond the expected ones are ignored. With "stringid" and "Language" found, the
    // localized strings table lacks only "String", since case does not matter.
    for (const std::string& column : expected.columns) {
        bool present = false;
        for (const std::string& have : found) present = present || hostkit::SameAsciiName<char>(have, column);
        if (!present) check.missingColumns.push_back(column);
    }
    return check;
}

}  // namespace

RefPtr<SqliteDatabase> OpenCatalogue(const std::string& path, int32_t detailTableNumber) {
    SqliteDatabase* database = nullptr;
    std::string error;
    HRESULT hr;
    // The number matters only for the built-in sample; for a file it is neither checked nor used
    // here.
    if (path.empty()) {
        RefuseNumber(detailTableNumber);
        hr = hostkit::OpenSampleCatalogue(detailTableNumber, OpenMode::ReadOnly, &database, &error);
    } else {
        hr = SqliteDatabase::OpenFile(path.c_str(), OpenMode::ReadOnly, &database, &error);
    }
    if (hr < 0) throw RuntimeFailure(error.empty() ? "cannot open the catalogue" : error);
    // adopt takes over the reference the open call handed out, without adding another.
    return RefPtr<SqliteDatabase>::adopt(database);
}

void CreateCatalogueFile(const std::string& path, int32_t detailTableNumber) {
    RefuseNumber(detailTableNumber);
    std::error_code ignored;
    if (std::filesystem::exists(path, ignored))
        throw RuntimeFailure("'" + path + "' exists already; catalogue create writes a new file only");
    SqliteDatabase* made = nullptr;
    std::string error;
    if (SqliteDatabase::OpenFile(path.c_str(), OpenMode::Create, &made, &error) < 0) throw RuntimeFailure(error);
    RefPtr<SqliteDatabase> database = RefPtr<SqliteDatabase>::adopt(made);
    // One transaction covers schema and rows, so they are committed together or not at all.
    const std::string script = "BEGIN;\n" + hostkit::CatalogueSchemaSql(detailTableNumber) +
                               hostkit::SampleCatalogueSql(detailTableNumber) + "COMMIT;\n";
    if (database->ExecuteScript(script.c_str()) < 0) {
        // The message is copied while the connection still exists. The reference is dropped before
        // the file is removed, since some platforms refuse to delete an open file, and a failed
        // removal does not hide the first error.
        error = database->LastError();
        database.reset();
        std::filesystem::remove(path, ignored);
        throw RuntimeFailure("cannot write the catalogue '" + path + "': " + error);
    }
}

// The type test leaves out views and indexes, so a view of the same name does not count as the
// table.
bool HasTable(SqliteDatabase* database, const std::string& table) {
    return ReadCount(database, "SELECT count(*) AS count FROM sqlite_master WHERE type='table' AND name = '" + table +
                                   "'") > 0;
}

std::vector<TableCheck> CheckCatalogue(SqliteDatabase* database, int32_t detailTableNumber) {
    return {Check(database, hostkit::DetailTableName(detailTableNumber), kDetailTable),
            Check(database, hostkit::DetailTableName(hostkit::kStringTableNumber), kStringTable),
            Check(database, "Table_1001_Detail_Ext", kPackageTable)};
}

void WriteCatalogueCheck(std::ostream& out, const std::string& path, const std::vector<TableCheck>& checks) {
    out << "Catalogue " << path << "\n";
    for (const TableCheck& check : checks) {
        out << "  " << std::left << std::setw(24) << check.name << std::setw(21) << check.role;
        if (!check.present) {
            out << "absent\n";
            continue;
        }
        const size_t expected = check.expectedColumns.size();
        // Missing columns are drawn from the expected ones, so the subtraction cannot go below
        // zero: 11 expected and 1 missing prints "10 of 11 columns".
        out << check.rows << (check.rows == 1 ? " row, " : " rows, ") << expected - check.missingColumns.size()
            << " of " << expected << " columns";
        const char* separator = "; missing: ";
        for (const std::string& column : check.missingColumns) {
            out << separator << column;
            separator = ", ";
        }
        out << "\n";
    }
}

std::string MissingParts(const std::vector<TableCheck>& checks) {
    std::string parts;
    // The comma is written before a part, and only when the text already holds one, so an empty
    // result means that nothing is missing.
    auto add = [&](const std::string& part) { parts += (parts.empty() ? "" : ", ") + part; };
    for (const TableCheck& check : checks) {
        if (!check.present) {
            add("table " + check.name);
            continue;
        }
        for (const std::string& column : check.missingColumns) add("column " + check.name + "." + column);
    }
    return parts;
}

}  // namespace appdetail::host
