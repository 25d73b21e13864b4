/*
 * Opens, writes and checks catalogue databases. Checking runs one pass per expected table, which
 * fills a TableCheck with presence, row count, missing columns, unreadable values and index state,
 * and then a second pass that compares packages with the detail table. The text functions only
 * read the finished checks: one writes the full report, others give the single-line lists of
 * faults, missing parts and warnings. Writing goes through an OutputFile made beforehand, whose
 * Fill supplies a temporary path; schema and rows are written there between one BEGIN and one
 * COMMIT.
 */
#include "catalogue/catalogue.h"

#include <iomanip>

#include "appdetail/hostkit/catalogue.h"
#include "appdetail/hostkit/sample_catalogue.h"
#include "appdetail/hostkit/text.h"
#include "appdetail/hostkit/text_reader.h"
#include "catalogue/catalogue_queries.h"
#include "catalogue/catalogue_tables.h"
#include "cli/errors.h"
#include "cli/visible_text.h"
#include "files/input_file.h"
#include "files/output_file.h"

namespace appdetail::host {
namespace {

using hostkit::OpenMode;
using hostkit::SqliteDatabase;

// Called before anything is opened or created, so that an unusable number ends the run as a usage
// error and not as a failed SQL statement.
void RefuseNumber(int32_t number) {
    if (!hostkit::IsUsableDetailTableNumber(number))
        throw UsageError("detail table number " + std::to_string(number) +
                         " cannot name a table of the sample (0 and up, except 1002, the string table's)");
}

// Table names come from numbers and fixed texts only, so they are written
// into the statements as they stand.
TableCheck Check(SqliteDatabase* database, const CatalogueTable& expected) {
    const std::string& name = expected.name;
    TableCheck check;
    check.name = name;
    check.role = expected.role;
    for (const CatalogueColumn& column : expected.columns) check.expectedColumns.push_back(column.name);
    // The probe matches the exact name. An absent table returns early, since the statements below
    // would fail on it; its rows stay 0 and its column, fault and index fields keep values that
    // raise no further complaint.
    check.present = HasTable(database, expected.probe);
    if (!check.present) {
        check.otherCase = TableInOtherCase(database, name);
        return check;
    }
    check.rows = ReadCount(database, "SELECT count(*) AS count FROM " + name);
    // Every column a statement can read, generated ones included.
    std::vector<std::string> found;
    for (RefPtr<IHostRecordset> rows = RunStatement(database, "SELECT name FROM pragma_table_xinfo('" + name + "')");
         !rows->IsEOF(); rows->MoveNext())
        found.push_back(ReadText(rows.get(), AD_TEXT("name")));
    for (const std::string& column : check.expectedColumns) {
        bool present = false;
        // Case is ignored here because SQLite resolves column names that way: a file's "price"
        // serves an expected "Price".
        for (const std::string& have : found) present = present || hostkit::SameAsciiName<char>(have, column);
        if (!present) check.missingColumns.push_back(column);
    }
    // Only columns marked as read are tested for unreadable values; the others merely have to
    // exist.
    std::vector<ColumnRead> reads;
    for (const CatalogueColumn& column : expected.columns)
        if (column.read) reads.push_back({column.name.c_str(), column.reader});
    check.faults = FindColumnFaults(database, name, expected.idColumn, reads, found);
    check.indexColumns = expected.indexColumns;
    check.indexed = HasIndexOn(database, name, expected.indexColumns);
    return check;
}

// Meant for expected columns only: a name that was never expected is not in missingColumns either
// and would count as present. Exact comparison is enough, as missingColumns holds the expected
// spelling.
bool HasColumn(const TableCheck& check, const std::string& column) {
    if (!check.present) return false;
    for (const std::string& missing : check.missingColumns)
        if (missing == column) return false;
    return true;
}

// The packages whose application the detail table has no row for: the
// module never finds them.
void FindPackagesOfNoApplication(SqliteDatabase* database, const TableCheck& details, TableCheck& packages) {
    const char* id = "\"ApplicationID\"";
    // Both sides need the column, or the statements below could not be prepared. Without it the
    // orphan count stays 0, and the gap is reported as a missing table or column instead.
    if (!HasColumn(details, "ApplicationID") || !HasColumn(packages, "ApplicationID")) return;
    // A package whose ApplicationID is NULL counts as an orphan too, since an equality with NULL
    // is never true and so NOT EXISTS holds.
    const std::string orphans = " FROM " + packages.name + " AS p WHERE NOT EXISTS (SELECT 1 FROM " + details.name +
                                " AS d WHERE d." + id + " = p." + id + ")";
    packages.orphanRows = ReadCount(database, "SELECT count(*) AS count" + orphans);
    if (packages.orphanRows == 0) return;
    // Rows are counted above, but IDs are listed once each because of the GROUP BY: three orphans
    // with ID 5 and one with ID 6 give a count of 4 and the IDs 5, 6. The coalesce turns a NULL ID
    // into readable text.
    const std::string first = "SELECT coalesce(CAST(p." + std::string(id) + " AS TEXT), 'NULL') AS id" + orphans +
                              " GROUP BY p." + id + " ORDER BY p." + id + " LIMIT " + std::to_string(kFirstIds);
    for (RefPtr<IHostRecordset> rows = RunStatement(database, first); !rows->IsEOF(); rows->MoveNext())
        packages.orphanIds.push_back(ReadText(rows.get(), AD_TEXT("id")));
}

std::string Joined(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& word : words) text += (text.empty() ? "" : ", ") + word;
    return text;
}

// "Package" follows the number of rows and "ID" the number of distinct IDs listed, so three
// packages of application 5 read "3 packages ... first ID: 5". An empty result means there is
// nothing to warn of, and callers test for that.
std::string OrphanWarning(const TableCheck& check) {
    if (check.orphanRows == 0) return std::string();
    std::vector<std::string> ids;
    for (const std::string& id : check.orphanIds) ids.push_back(VisibleText(id, 20));
    const bool one = check.orphanRows == 1;
    return check.name + " holds " + std::to_string(check.orphanRows) + (one ? " package" : " packages") +
           " of no application (no row of the detail table has " + (one ? "its" : "their") +
           " ApplicationID), which no query finds; first " + (ids.size() == 1 ? "ID" : "IDs") + ": " + Joined(ids);
}

void WriteFaults(std::ostream& out, const TableCheck& check) {
    for (const ColumnFault& fault : check.faults) {
        std::vector<std::string> ids;
        // The IDs are text taken from the file, so they pass through VisibleText before they reach
        // the output.
        for (const std::string& id : fault.firstIds) ids.push_back(VisibleText(id, 20));
        out << "    " << check.name << "." << fault.column << ": " << fault.rows << (fault.rows == 1 ? " row" : " rows")
            << " the module cannot read (" << DescribeReader(fault.reader) << "); first "
            << (fault.rows == 1 ? "ID" : "IDs") << ": " << Joined(ids) << "\n";
    }
    if (!check.indexed)
        out << "    warning: no index on " << check.name << " (" << Joined(check.indexColumns)
            << "): every query reads the whole table, so a query costs IDs x rows\n";
    // Non-empty for the package table alone, as the only one whose orphan fields are ever filled.
    const std::string orphans = OrphanWarning(check);
    if (!orphans.empty()) out << "    warning: " << orphans << "\n";
}

}  // namespace

RefPtr<SqliteDatabase> OpenCatalogue(const std::string& path, int32_t detailTableNumber,
                                     const hostkit::ConnectionSettings& settings) {
    SqliteDatabase* database = nullptr;
    std::string error;
    HRESULT hr;
    if (path.empty()) {
        RefuseNumber(detailTableNumber);
        // Opening the sample takes no settings, so they are applied to the finished connection
        // below. A file gets them within OpenFile, because there they must already hold while it
        // is first read.
        hr = hostkit::OpenSampleCatalogue(detailTableNumber, OpenMode::ReadOnly, &database, &error);
        if (hr >= 0) {  // built in memory: no other connection, nothing untrusted
            database->SetBusyTimeout(settings.busyTimeoutMilliseconds);
            database->SetValueLengthLimit(settings.valueLengthLimit);
            database->SetTimeLimit(settings.timeLimitMilliseconds);
        }
    } else {
        // Runs before SQLite sees the path, so an unsuitable file is refused without being opened
        // as a database.
        CheckInput({InputRole::Catalogue, path});
        hr = SqliteDatabase::OpenFile(path.c_str(), OpenMode::ReadOnly, settings, &database, &error);
    }
    // The opener's own message is preferred; the general one stands in when it left the text
    // empty.
    if (hr < 0) throw RuntimeFailure(error.empty() ? "cannot open the catalogue" : error);
    return RefPtr<SqliteDatabase>::adopt(database);
}

// Name and number are checked before the OutputFile is made, so a usage error comes before any
// work on the output. The caller keeps the result and passes it to WriteNewCatalogue, which can
// happen much later.
OutputFile NewCatalogueFile(const std::string& path, int32_t detailTableNumber, bool replace,
                            std::vector<InputName> reads) {
    if (path.empty()) throw UsageError("the new catalogue: the file name is empty");
    RefuseNumber(detailTableNumber);
    return OutputFile(path, "catalogue", replace, std::move(reads), OutputKind::Database);
}

void WriteNewCatalogue(const OutputFile& output, int32_t detailTableNumber,
                       const std::function<void(SqliteDatabase*)>& fill) {
    const std::string& path = output.path();
    output.Fill([&](const std::string& temporary) {
        SqliteDatabase* made = nullptr;
        std::string error;
        // The messages name `path`, the file the user asked for, and not the temporary one that
        // SQLite is working on.
        if (SqliteDatabase::OpenFile(temporary.c_str(), OpenMode::ReadWrite, &made, &error) < 0)
            throw RuntimeFailure("cannot write the catalogue " + Quoted(path) + ": " + error);
        // Held inside the lambda, so this reference to the connection is dropped when the lambda
        // returns or throws, before Fill carries on with the temporary file.
        RefPtr<SqliteDatabase> database = RefPtr<SqliteDatabase>::adopt(made);
        // The transaction opened here stays open across `fill` and ends with the COMMIT below, so
        // `fill` must not begin or commit one of its own. If anything throws in between, the
        // COMMIT is never reached.
        const std::string schema = "BEGIN;\n" + hostkit::CatalogueSchemaSql(detailTableNumber);
        if (database->ExecuteScript(schema.c_str()) < 0)
            throw RuntimeFailure("cannot write the catalogue " + Quoted(path) + ": " + database->LastError());
        fill(database.get());
        if (database->ExecuteScript("COMMIT;") < 0)
            throw RuntimeFailure("cannot write the catalogue " + Quoted(path) + ": " + database->LastError());
    });
}

void CreateCatalogueFile(const std::string& path, int32_t detailTableNumber, bool replace, bool withSample) {
    // The list of files read is empty: schema and sample both come from built-in text.
    const OutputFile output = NewCatalogueFile(path, detailTableNumber, replace, {});
    WriteNewCatalogue(output, detailTableNumber, [&](SqliteDatabase* database) {
        // Returning early still leaves a valid catalogue, since the schema is already written and
        // the COMMIT follows.
        if (!withSample) return;
        const std::string sample = hostkit::SampleCatalogueSql(detailTableNumber);
        if (database->ExecuteScript(sample.c_str()) < 0)
            throw RuntimeFailure("cannot write the catalogue " + Quoted(path) + ": " + database->LastError());
    });
}

bool HasTable(SqliteDatabase* database, const hostkit::ModuleStatement& probe) {
    // The probe is a counting statement, kept as UTF-16 for the module and converted here because
    // the kit's count takes UTF-8.
    return ReadCount(database, hostkit::ToUtf8(hostkit::StatementText(probe))) > 0;
}

// Would return the exact name as well if that table existed, so it tells of another case only
// after HasTable has said no. NOCASE folds ASCII letters only, and of several matches the first
// row is taken.
std::string TableInOtherCase(SqliteDatabase* database, const std::string& name) {
    // `name` comes from a number and fixed text: written into the statement as it stands.
    RefPtr<IHostRecordset> rows = RunStatement(
        database, "SELECT name FROM sqlite_schema WHERE type = 'table' AND name = '" + name + "' COLLATE NOCASE");
    return rows->IsEOF() ? std::string() : ReadText(rows.get(), AD_TEXT("name"));
}

bool HoldsNoTable(SqliteDatabase* database) {
    // Views and indexes do not count: a file holding nothing but views is still tableless.
    return ReadCount(database, "SELECT count(*) AS count FROM sqlite_schema WHERE type = 'table'") == 0;
}

void RefuseTablelessCatalogue(SqliteDatabase* database, const std::string& path, const std::string& consequence) {
    if (HoldsNoTable(database))
        throw RuntimeFailure("the catalogue " + Quoted(path) +
                             " holds no table at all (an empty file or database), so it is no catalogue; " +
                             consequence);
}

std::vector<TableCheck> CheckCatalogue(SqliteDatabase* database, int32_t detailTableNumber, const RowsDone& progress) {
    std::vector<TableCheck> checks;
    uint64_t rows = 0;
    for (const CatalogueTable& table : CatalogueTables(detailTableNumber)) {
        checks.push_back(Check(database, table));
        rows += static_cast<uint64_t>(checks.back().rows);
        // The figure is a running total and not the table's own count: tables of 100, 0 and 50
        // rows report 100 and then 150. An empty or absent table reports nothing, and an empty
        // `progress` is never called.
        if (progress && checks.back().rows > 0) progress(rows);
    }
    const std::string packages = hostkit::PackageTableName();
    // A second pass, because it needs the finished column checks of both tables. It takes the
    // first check to be the detail table, so the order in which CatalogueTables lists them matters
    // here.
    for (TableCheck& check : checks)
        if (check.name == packages) FindPackagesOfNoApplication(database, checks.front(), check);
    return checks;
}

// Carries orphan warnings only. A missing index or a table name in another case appears in
// WriteCatalogueCheck's report and not in this list.
std::vector<std::string> CatalogueWarnings(const std::vector<TableCheck>& checks) {
    std::vector<std::string> warnings;
    for (const TableCheck& check : checks) {
        const std::string orphans = OrphanWarning(check);
        if (!orphans.empty()) warnings.push_back(orphans);
    }
    return warnings;
}

void WriteCatalogueCheck(std::ostream& out, const std::string& path, const std::vector<TableCheck>& checks) {
    out << "Catalogue " << path << "\n";
    for (const TableCheck& check : checks) {
        // The width applies to the next item only and so is set twice. It pads but never cuts: a
        // longer name pushes the rest of its line to the right.
        out << "  " << std::left << std::setw(24) << check.name << std::setw(21) << check.role;
        if (!check.present) {
            out << "absent";
            if (!check.otherCase.empty())
                out << "; warning: there is " << VisibleText(check.otherCase)
                    << ", which the module does not find (it compares table names exactly)";
            out << "\n";
            continue;
        }
        const size_t expected = check.expectedColumns.size();
        // With 12 columns expected and 2 missing this reads "10 of 12 columns". Extra columns in
        // the file are not counted.
        out << check.rows << (check.rows == 1 ? " row, " : " rows, ") << expected - check.missingColumns.size()
            << " of " << expected << " columns";
        // The first missing column is introduced by this text and later ones by a comma, so
        // nothing is added when none is missing.
        const char* separator = "; missing: ";
        for (const std::string& column : check.missingColumns) {
            out << separator << column;
            separator = ", ";
        }
        out << "\n";
        WriteFaults(out, check);
    }
}

// One entry per faulty column, so a table with two such columns appears twice. An empty result
// doubles as the sign that all values can be read.
std::string UnreadableParts(const std::vector<TableCheck>& checks) {
    std::string parts;
    for (const TableCheck& check : checks)
        for (const ColumnFault& fault : check.faults)
            parts += (parts.empty() ? "" : ", ") + check.name + "." + fault.column + " (" + std::to_string(fault.rows) +
                     (fault.rows == 1 ? " row)" : " rows)");
    return parts;
}

std::string MissingParts(const std::vector<TableCheck>& checks) {
    std::string parts;
    auto add = [&](const std::string& part) { parts += (parts.empty() ? "" : ", ") + part; };
    for (const TableCheck& check : checks) {
        if (!check.present) {
            // An absent table is named once, without its columns: Check returned before looking at
            // them, so its missingColumns is empty.
            add("table " + check.name);
            continue;
        }
        for (const std::string& column : check.missingColumns) add("column " + check.name + "." + column);
    }
    return parts;
}

}  // namespace appdetail::host
