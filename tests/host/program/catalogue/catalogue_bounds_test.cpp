// What catalogue import, export and check hold to beyond single documents:
// the round trip keeps each application's package order as the module's
// look-up gives it; export writes as it reads and import hands rows over
// as it reads, each byte once; check reads generated columns, flags texts
// and dates no reader may hand out, and warns of packages of no
// application, as import does; export's memory bound holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <regex>
#include <sstream>
#include <streambuf>
#include <string>
#include <thread>
#include <vector>

#include "appdetail/hostkit/sqlite_database.h"
#include "appdetail/ref_ptr.h"
#include "catalogue/catalogue.h"
#include "catalogue/catalogue_export.h"
#include "catalogue/catalogue_tables.h"
#include "catalogue/document_reader.h"
#include "cli/errors.h"
#include "program_runner.h"

namespace {

using appdetail::RefPtr;
using appdetail::hostkit::OpenMode;
using appdetail::hostkit::SqliteDatabase;
using host_program_test::ProgramRun;
using host_program_test::RunProgram;
using host_program_test::ScratchFolder;

// Each test has a scratch folder of its own. The program is given bare file names, while the test
// opens the same files through folder_.File.
class CatalogueBounds : public ::testing::Test {
protected:
    ProgramRun Run(const std::vector<std::string>& arguments) { return RunProgram(folder_, arguments); }

    // The sample as a file, changed by `script`.
    std::string Sample(const std::string& name, const std::string& script) {
        // EXPECT rather than ASSERT, since a fatal assertion returns without a value and so works
        // only in functions returning void. A failure here is recorded, but the rest still runs.
        EXPECT_EQ(Run({"catalogue", "create", name}).exitCode, 0);
        const std::string path = folder_.File(name);
        SqliteDatabase* raw = nullptr;
        std::string error;
        EXPECT_EQ(SqliteDatabase::OpenFile(path.c_str(), OpenMode::ReadWrite, &raw, &error), S_OK) << error;
        // Takes over the reference that OpenFile handed out without adding one. The connection
        // closes when Sample returns, so the program later opens the file with no other user on
        // it.
        RefPtr<SqliteDatabase> database = RefPtr<SqliteDatabase>::adopt(raw);
        EXPECT_EQ(database->ExecuteScript(script.c_str()), S_OK) << database->LastError();
        return path;
    }

    ScratchFolder folder_;
};

// Replaces each braced GUID with a fixed word, so two outputs can be compared even where their
// GUIDs differ. Only uppercase hexadecimal digits match.
std::string WithoutGuid(const std::string& output) {
    static const std::regex guid("\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}");
    return std::regex_replace(output, guid, "{GUID}");
}

// The copy is imported into a catalogue without the special index, so it can list the packages in
// the same order only if the document carries the order of the look-up rather than that of the
// table.
TEST_F(CatalogueBounds, TheRoundTripKeepsThePackageOrderOfTheModulesLookUp) {
    // With this index alone the module's look-up lists 3001's packages fr,
    // en, de; the table holds them en, de, fr.
    Sample("a.db",
           "DROP INDEX Table_1001_Detail_Ext_ApplicationID;"
           "CREATE INDEX ByLanguage ON Table_1001_Detail_Ext (ApplicationID, Language DESC);");
    ASSERT_EQ(Run({"catalogue", "export", "a.db", "--to", "a.json"}).exitCode, 0);
    ASSERT_EQ(Run({"catalogue", "import", "b.db", "--from", "a.json"}).exitCode, 0);
    const std::vector<std::string> query = {"query", "--packages", "3001", "3004", "3002"};
    std::vector<std::string> original = query;
    // Inserts behind the first word, giving query --db a.db --packages and then the IDs.
    original.insert(original.begin() + 1, {"--db", "a.db"});
    std::vector<std::string> copy = query;
    copy.insert(copy.begin() + 1, {"--db", "b.db"});
    const ProgramRun a = Run(original);
    const ProgramRun b = Run(copy);
    ASSERT_EQ(a.exitCode, 0) << a.err;
    // Checks the premise: if the index did not change the order in the original, equal outputs
    // would prove nothing about it.
    EXPECT_NE(a.out.find("1. Language      fr-FR"), std::string::npos) << "the index puts fr first:\n" << a.out;
    std::string expected = WithoutGuid(a.out);
    // The file name is expected to differ, so its first occurrence is exchanged before comparing.
    // Both names are four characters long.
    expected.replace(expected.find("a.db"), 4, "b.db");
    EXPECT_EQ(WithoutGuid(b.out), expected);
}

// Counts what reaches it and when: a write before the last row was read
// shows a document written as it is read.
class CountingBuffer : public std::streambuf {
public:
    // Keeps a pointer to the caller's counter, which therefore has to outlive the buffer and is
    // read live at the first write.
    explicit CountingBuffer(const uint64_t* rowsDone) : rowsDone_(rowsDone) {}
    // Reports the full count as written; a smaller answer would make the stream set its bad bit
    // and look like a failed export. The bytes themselves are dropped.
    std::streamsize xsputn(const char*, std::streamsize count) override {
        Note(static_cast<size_t>(count));
        return count;
    }
    // No put area is ever set, so every character written singly arrives here and counts as a
    // write of one byte.
    int_type overflow(int_type c) override {
        Note(1);
        return c;
    }

    size_t writes = 0;
    size_t bytes = 0;
    size_t largest = 0;
    uint64_t rowsAtFirstWrite = 0;

private:
    void Note(size_t count) {
        // The post-increment makes this true for the first write alone, so later writes leave the
        // recorded row count as it was.
        if (writes++ == 0) rowsAtFirstWrite = *rowsDone_;
        bytes += count;
        largest = std::max(largest, count);
    }
    const uint64_t* rowsDone_;
};

TEST_F(CatalogueBounds, ExportWritesAsItReads) {
    constexpr int kStrings = 20000;
    // The recursive query adds 20000 strings with IDs 100001 to 120000, clear of the sample's own,
    // so that the document grows far beyond one piece.
    const std::string path =
        Sample("big.db",
               "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(kStrings) +
                   ") INSERT INTO Table_1002_Detail SELECT 100000 + i, 'en-US', printf('text %08d', i) FROM n;");
    RefPtr<SqliteDatabase> database = appdetail::host::OpenCatalogue(path, 1000);
    uint64_t rows = 0;
    CountingBuffer counting(&rows);
    std::ostream out(&counting);
    appdetail::host::ExportCatalogue(database.get(), 1000, out, [&](uint64_t done) {
        // rows still holds the previous count here, so each call must report exactly one more; a
        // skipped or repeated row fails at once.
        EXPECT_EQ(done, rows + 1) << "one call per row, counting up";
        rows = done;
    });
    // The sample's own 12, 78 and 17 rows plus the 20000 added make 20107.
    EXPECT_EQ(rows, 12u + 78u + kStrings + 17u);
    // Together with the bound on the largest piece this forces at least 15 writes, since 14 pieces
    // of 70000 bytes come to only 980000.
    EXPECT_GT(counting.bytes, 1000000u);
    // A quarter of 20107 rows is 5026, so the first write has to come well before the reading
    // ends. An exporter that collected the document first would record a count near the total.
    EXPECT_LT(counting.rowsAtFirstWrite, rows / 4) << "nothing was written before every row was read";
    EXPECT_LE(counting.largest, 70000u) << "pieces of about 64 KiB, never the whole document";
    // Lets go of the connection before the program opens the same file.
    database.reset();
    const ProgramRun run = Run({"catalogue", "export", "big.db"});
    // Without --to the document goes to standard output, so the library call and the program must
    // produce the same number of bytes.
    EXPECT_EQ(run.out.size(), counting.bytes);
}

TEST_F(CatalogueBounds, ImportHandsRowsOverAsItReadsEachByteOnce) {
    std::string document = "{\"schemaVersion\": 1, \"applications\": [], \"packages\": [], \"strings\": [";
    constexpr int kStrings = 20000;
    for (int i = 1; i <= kStrings; ++i)
        document += std::string(i == 1 ? "" : ",") + "\n {\"StringID\": " + std::to_string(i) +
                    ", \"Language\": \"en-US\", \"String\": \"text\"}";
    document += "]}\n";
    size_t given = 0;
    std::vector<size_t> givenAtRow;
    // Hands out at most 1024 bytes a call, however much is asked for, and 0 once the document is
    // used up. It only moves forward, so a reader that wanted a byte again could not get it.
    const appdetail::host::DocumentBytes read = [&](char* buffer, size_t size) {
        const size_t count = std::min({size, document.size() - given, size_t{1024}});
        std::copy(document.data() + given, document.data() + given + count, buffer);
        given += count;
        return count;
    };
    const auto tables = appdetail::host::CatalogueTables(1000);
    appdetail::host::ReadCatalogueDocument(read, tables, [&](size_t table, const appdetail::host::DocumentRow& row) {
        EXPECT_EQ(table, 1u);
        EXPECT_EQ(row.values[0].integer, static_cast<int64_t>(givenAtRow.size() + 1));
        EXPECT_EQ(row.place.line, givenAtRow.size() + 2);
        givenAtRow.push_back(given);
    });
    ASSERT_EQ(givenAtRow.size(), static_cast<size_t>(kStrings));
    // The first row ends well inside the first 1024 bytes, so the limit allows one more piece of
    // reading ahead.
    EXPECT_LE(givenAtRow.front(), 2048u) << "the first row handed over before the rest was read";
    EXPECT_EQ(given, document.size()) << "every byte read once";
}

TEST_F(CatalogueBounds, CheckReadsGeneratedColumns) {
    // The scope closes the connection before the program reads the file.
    const std::string path = folder_.File("generated.db");
    {
        SqliteDatabase* raw = nullptr;
        ASSERT_EQ(SqliteDatabase::OpenFile(path.c_str(), OpenMode::Create, &raw, nullptr), S_OK);
        RefPtr<SqliteDatabase> database = RefPtr<SqliteDatabase>::adopt(raw);
        ASSERT_EQ(database->ExecuteScript(
                      "CREATE TABLE Table_1000_Detail (ApplicationID INTEGER PRIMARY KEY, Name, Company, "
                      "Version TEXT GENERATED ALWAYS AS ('v-' || ApplicationID), IconURL, ReleaseDate, OrderIndex, "
                      "Description, PriceUnit, Price, DetailURL);"
                      "INSERT INTO Table_1000_Detail (ApplicationID, Name, Company, OrderIndex, Description) "
                      "VALUES (3001, 0, 0, 0, 0);"
                      "CREATE TABLE Table_1002_Detail (StringID, Language, String, PRIMARY KEY (StringID, Language));"
                      "CREATE TABLE Table_1001_Detail_Ext (ApplicationID, Language, Size, InstallMethod, PackageURL, "
                      "InstallSize, ConfigString);"
                      "CREATE INDEX p ON Table_1001_Detail_Ext (ApplicationID);"),
                  S_OK)
            << database->LastError();
    }
    const ProgramRun check = Run({"catalogue", "check", "generated.db"});
    // An empty error output also rules out warnings, which alone would leave the exit code at 0.
    EXPECT_EQ(check.err, "");
    EXPECT_EQ(check.exitCode, 0);
    EXPECT_NE(check.out.find("Table_1000_Detail       application details  1 row, 11 of 11 columns\n"),
              std::string::npos)
        << check.out;
}

TEST_F(CatalogueBounds, CheckFlagsTextsAndDatesNoReaderMayHandOut) {
    // One fault of each sort: a NUL inside a text, bytes that are not UTF-8, and two dates whose
    // month lacks the day. 2023 is no leap year, so it has no 29 February, and April ends on the
    // 30th even when a time follows.
    Sample("faults.db",
           "UPDATE Table_1002_Detail SET String = 'Quill' || char(0) || ' (withdrawn: malware)' WHERE StringID = 101 "
           "AND Language = 'en-US';"
           "UPDATE Table_1000_Detail SET Version = CAST(X'41C29B9B42' AS TEXT) WHERE ApplicationID = 3002;"
           "UPDATE Table_1000_Detail SET ReleaseDate = '2023-02-29' WHERE ApplicationID = 3003;"
           "UPDATE Table_1000_Detail SET ReleaseDate = '2023-04-31 12:00' WHERE ApplicationID = 3004;");
    const ProgramRun check = Run({"catalogue", "check", "faults.db"});
    EXPECT_EQ(check.exitCode, 1);
    // Each expected line carries its table, column, count and first IDs; the two faulty dates
    // share one line because they are in the same column.
    for (const char* line :
         {"    Table_1000_Detail.Version: 1 row the module cannot read (GetString refuses TEXT that holds a NUL or is "
          "not UTF-8; the value is then absent; a BLOB: GetString would misread its bytes as text); first ID: 3002\n",
          "    Table_1000_Detail.ReleaseDate: 2 rows the module cannot read (GetDate refuses BLOB and TEXT that is no "
          "ISO-8601 date, names a day its month lacks, holds a NUL or is not UTF-8; the value is then absent); first "
          "IDs: 3003, 3004\n",
          "    Table_1002_Detail.String: 1 row the module cannot read (GetString refuses TEXT that holds a NUL or is "
          "not "
          "UTF-8; the value is then absent; a BLOB: GetString would misread its bytes as text); first ID: 101\n"})
        EXPECT_NE(check.out.find(line), std::string::npos) << line << "\nin:\n" << check.out;
    // Compared whole, so the summary must name each faulty column once, with its row count, and
    // contain nothing else.
    EXPECT_EQ(check.err,
              "appdetail-host: the catalogue 'faults.db' holds values the module cannot read (they show as absent): "
              "Table_1000_Detail.Version (1 row), Table_1000_Detail.ReleaseDate (2 rows), Table_1002_Detail.String "
              "(1 row)\n");
}

TEST_F(CatalogueBounds, ImportAndCheckWarnOfPackagesOfNoApplication) {
    // Three packages are added for IDs 5 and 6, and deleting application 3010 strands its one
    // package, which makes 4. The warning lists IDs rather than packages, so 5 appears once
    // although two rows carry it.
    Sample("orphans.db",
           "INSERT INTO Table_1001_Detail_Ext (ApplicationID, PackageURL) VALUES (5, 'u'), (5, 'v'), (6, 'w');"
           "DELETE FROM Table_1000_Detail WHERE ApplicationID = 3010;");
    const std::string warning =
        "Table_1001_Detail_Ext holds 4 packages of no application (no row of the detail table "
        "has their ApplicationID), which no query finds; first IDs: 5, 6, 3010";
    const ProgramRun check = Run({"catalogue", "check", "orphans.db"});
    // Stranded packages are a warning only: the exit code stays 0 and the report still says that
    // every value can be read.
    EXPECT_EQ(check.exitCode, 0) << check.err;
    EXPECT_NE(check.out.find("rows, 7 of 7 columns\n    warning: " + warning + "\n"), std::string::npos) << check.out;
    EXPECT_NE(check.out.find("every value can be read"), std::string::npos);
    ASSERT_EQ(Run({"catalogue", "export", "orphans.db", "--to", "orphans.json"}).exitCode, 0);
    const ProgramRun import = Run({"catalogue", "import", "copy.db", "--from", "orphans.json"});
    EXPECT_EQ(import.exitCode, 0);
    // rfind with position 0 tests for a prefix, so the success message has to come first and the
    // warning after it.
    EXPECT_EQ(import.err.rfind("Wrote the catalogue from orphans.json to copy.db: ", 0), 0u) << import.err;
    EXPECT_NE(import.err.find("\nappdetail-host: warning: " + warning + "\n"), std::string::npos) << import.err;
    std::string copied = check.out;
    copied.replace(copied.find("orphans.db"), 10, "copy.db");
    // Apart from the file name the copy must be reported exactly like the original, which shows
    // that export and import carried the stranded packages along.
    EXPECT_EQ(Run({"catalogue", "check", "copy.db"}).out, copied);
}

TEST_F(CatalogueBounds, ExportHoldsTheMemoryLimit) {
    // A single value of 8000000 characters is enough to exceed the limit, so no large number of
    // rows is needed.
    Sample("long.db",
           "UPDATE Table_1000_Detail SET IconURL = printf('%.*c', 8000000, 'x') WHERE ApplicationID = 3001;");
    const ProgramRun bounded = Run({"catalogue", "export", "long.db", "--memory-limit", "4", "--to", "long.json"});
    EXPECT_EQ(bounded.exitCode, 1);
    EXPECT_EQ(bounded.err, "appdetail-host: cannot read Table_1000_Detail: out of memory\n");
    // A failed export must leave no file under the target name, not even a partial one.
    EXPECT_FALSE(std::filesystem::exists(folder_.File("long.json")));
    // The same export without the limit succeeds, so the failure above came from the limit and not
    // from the value.
    EXPECT_EQ(Run({"catalogue", "export", "long.db", "--to", "long.json"}).exitCode, 0);
    // A time limit that is no number is refused as a wrong command line with exit code 2, apart
    // from the 1 of an export that fails while running.
    const ProgramRun refused = Run({"catalogue", "export", "long.db", "--timeout", "soon"});
    EXPECT_EQ(refused.exitCode, 2);
}

}  // namespace

namespace {

// The connection's time limit stops an export: here it has run out before
// the export starts.
TEST_F(CatalogueBounds, ExportStopsAtTheTimeLimit) {
    // The empty script leaves the sample as created.
    const std::string path = Sample("timed.db", "");
    appdetail::hostkit::ConnectionSettings settings;
    settings.timeLimitMilliseconds = 1;
    RefPtr<SqliteDatabase> database = appdetail::host::OpenCatalogue(path, 1000, settings);
    // Sleeps fifty times the limit of 1 millisecond, so it has surely passed before the export
    // begins, even with a coarse clock.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::ostringstream out;
    try {
        appdetail::host::ExportCatalogue(database.get(), 1000, out);
        // Reached only if nothing was thrown. It records a failure without leaving the test, so
        // the check of the connection below still runs.
        ADD_FAILURE() << "the export ran past its time limit";
    } catch (const appdetail::host::RuntimeFailure& e) {
        EXPECT_NE(std::string(e.what()).find("time limit"), std::string::npos) << e.what();
    }
    // Asks the connection itself, so the test does not rest on the wording of the message alone.
    EXPECT_TRUE(database->TimeLimitReached());
}

}  // namespace

namespace {

TEST_F(CatalogueBounds, ImportHelpSaysWhereTheSchemaIsInstalled) {
    const ProgramRun help = Run({"catalogue", "import", "--help"});
    EXPECT_EQ(help.exitCode, 0);
    // The expected text includes the line break, so wrapping the help differently makes this fail
    // even with the same words.
    EXPECT_NE(help.out.find("catalogue.schema.json, the document's JSON Schema, is installed with this program in\n"
                            "share/appdetail/schemas/ under its install prefix"),
              std::string::npos)
        << help.out;
}

}  // namespace

namespace {

// Written as it is read, the document still shows nothing of a failure
// found within its first piece.
TEST_F(CatalogueBounds, AnExportThatFailsEarlyPrintsNothing) {
    // The faulty value sits in the second application, early in the document, so it is met before
    // the first piece of about 64 KiB is full and written. A fault far later could come after
    // output had begun.
    Sample("bad.db", "UPDATE Table_1000_Detail SET Version = CAST(X'41C29B9B42' AS TEXT) WHERE ApplicationID = 3002;");
    const ProgramRun run = Run({"catalogue", "export", "bad.db"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "");
    // The export names the row by its position, 2, where the check command names the ID, 3002.
    EXPECT_EQ(run.err,
              "appdetail-host: Table_1000_Detail.Version of row 2 holds a TEXT that is not UTF-8, which a "
              "document cannot hold exactly\n");
}

}  // namespace
