// catalogue create --empty, export and import, run as a user runs them: the
// sample exported and imported answers every query with the same bytes;
// values of every storage class keep their class and bits; bad documents
// are refused with their line and reason, leaving no file behind.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "appdetail/hostkit/sample_catalogue.h"
#include "appdetail/hostkit/sqlite_database.h"
#include "appdetail/hostkit/stored_value.h"
#include "appdetail/ref_ptr.h"
#include "catalogue/catalogue.h"
#include "catalogue/catalogue_export.h"
#include "catalogue/catalogue_import.h"
#include "catalogue/catalogue_tables.h"
#include "program_runner.h"

namespace {

namespace sample = appdetail::hostkit::sample;
using appdetail::RefPtr;
using appdetail::hostkit::SqliteDatabase;
using appdetail::hostkit::StoredValue;
using host_program_test::ProgramRun;
using host_program_test::RunProgram;
using host_program_test::ScratchFolder;

// Google Test builds a new fixture object for each test, so every test starts with its own scratch
// folder and no file carries over from one test to the next. What a test does within the folder
// does add up: later steps read the files that earlier ones wrote.
class CatalogueDocument : public ::testing::Test {
protected:
    // Arguments may name files relatively: "sample.json" written by a run is the file that
    // folder_.Read("sample.json") returns afterwards. Calls made in-process take folder_.File(...)
    // instead.
    ProgramRun Run(const std::vector<std::string>& arguments) { return RunProgram(folder_, arguments); }

    // The names in the scratch folder: a refused import leaves none behind,
    // not even a hidden temporary file.
    std::set<std::string> Files() const {
        std::set<std::string> names;
        // directory_iterator also reports names that begin with a dot, which is what lets a
        // leftover hidden file show up. It does not descend into subfolders.
        for (const auto& entry : std::filesystem::directory_iterator(folder_.path()))
            names.insert(entry.path().filename().string());
        // A set compares by content, so the unspecified order of the directory listing cannot make
        // two equal listings differ.
        return names;
    }

    ScratchFolder folder_;
};

// A query's output without what differs between two catalogue files by
// design: the catalogue's path and the request GUID.
std::string WithoutPathAndGuid(const std::string& output, const std::string& path) {
    // Static, so the pattern is compiled once for all the comparisons. It takes upper-case hex
    // digits in braces only; a GUID printed in another form would stay in the text and make the
    // comparison fail.
    static const std::regex guid("\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}");
    std::string text = std::regex_replace(output, guid, "{GUID}");
    // The search resumes at the replacement itself, which ends only because "PATH" contains
    // neither file name. The path must not be empty: find would then match at the same place for
    // ever, and the text would grow without end.
    for (size_t at = text.find(path); at != std::string::npos; at = text.find(path, at))
        text.replace(at, path.size(), "PATH");
    return text;
}

TEST_F(CatalogueDocument, TheSampleExportedAndImportedAnswersEveryQueryAlike) {
    ASSERT_EQ(Run({"catalogue", "create", "sample.db"}).exitCode, 0);
    ASSERT_EQ(Run({"catalogue", "export", "sample.db", "--to", "sample.json"}).exitCode, 0);
    const ProgramRun imported = Run({"catalogue", "import", "copy.db", "--from", "sample.json"});
    ASSERT_EQ(imported.exitCode, 0) << imported.err;
    EXPECT_EQ(imported.out, "");
    // The report goes to standard error and standard output stays empty. The counts are those of
    // the sample's rows, so a change to the sample's data has to be matched here.
    EXPECT_EQ(imported.err,
              "Wrote the catalogue from sample.json to copy.db: Table_1000_Detail 12 rows, "
              "Table_1002_Detail 78 rows, Table_1001_Detail_Ext 17 rows\n");

    std::vector<std::string> ids;
    for (int32_t id : sample::kApplicationIds) ids.push_back(std::to_string(id));
    ids.push_back("9999");
    std::vector<std::string> languages(std::begin(sample::kLanguages), std::end(sample::kLanguages));
    languages.push_back("es-ES");  // none of the sample's: every text missing
    // Each language is combined with four forms of output: plain, --json, --packages, and both
    // together. All the IDs go into one query, so the order of the answers is compared as well.
    for (const std::string& language : languages)
        for (const std::vector<std::string>& form :
             {std::vector<std::string>{}, {"--json"}, {"--packages"}, {"--packages", "--json"}}) {
            std::vector<std::string> arguments = {"query", "--lang", language};
            arguments.insert(arguments.end(), form.begin(), form.end());
            arguments.insert(arguments.end(), ids.begin(), ids.end());
            std::vector<std::string> original = arguments;
            // begin() + 1 is the place just after "query", so the command reads: query --db
            // sample.db --lang <language> [form] <ids>. The copy's command differs in the file
            // name alone.
            original.insert(original.begin() + 1, {"--db", "sample.db"});
            std::vector<std::string> copy = arguments;
            copy.insert(copy.begin() + 1, {"--db", "copy.db"});
            const ProgramRun a = Run(original);
            const ProgramRun b = Run(copy);
            // form.back() is the only option of a one-option form; for the two-option form it is
            // --json, and --packages is added after it. Each of the four forms thus gets a trace
            // of its own.
            SCOPED_TRACE(language + (form.empty() ? "" : " " + form.back()) + (form.size() == 2 ? " --packages" : ""));
            EXPECT_EQ(a.exitCode, 0) << a.err;
            EXPECT_EQ(b.exitCode, a.exitCode);
            // Shows that the output really names its catalogue, so the replacement in the next
            // comparison has something to work on. The copy must then name its own path in the
            // same places.
            EXPECT_NE(a.out.find("sample.db"), std::string::npos);
            EXPECT_EQ(WithoutPathAndGuid(b.out, "copy.db"), WithoutPathAndGuid(a.out, "sample.db"));
        }

    // And the copy exports to the same document, byte for byte.
    const ProgramRun again = Run({"catalogue", "export", "copy.db"});
    // Without --to the document goes to standard output, so the comparison below also holds the
    // two ways of exporting to the same bytes.
    ASSERT_EQ(again.exitCode, 0) << again.err;
    EXPECT_EQ(again.out, folder_.Read("sample.json"));
}

// Every row of a table as stored, with storage classes and bits.
std::vector<std::vector<StoredValue>> StoredRows(SqliteDatabase* database, const std::string& sql) {
    // The checks here are EXPECT, since ASSERT needs a function returning void. After a failure
    // the rows read so far are returned, so a caller must check the size before it indexes them.
    appdetail::hostkit::ValueStatement select;
    std::string error;
    EXPECT_TRUE(select.Prepare(database, sql, &error)) << error;
    std::vector<std::vector<StoredValue>> rows;
    // The empty list means that the statement has no parameters to bind. Rows arrive one at a time
    // and are copied into the result; their order is whatever the SQL gives, and callers pair rows
    // by position.
    EXPECT_TRUE(select.Run(
        {}, [&](const std::vector<StoredValue>& row) { rows.push_back(row); }, &error))
        << error;
    return rows;
}

// Exports in-process from an open database, with 1000 as the detail table's number, so the test
// can look at the document as a string without running the program.
std::string Exported(SqliteDatabase* database) {
    std::ostringstream out;
    appdetail::host::ExportCatalogue(database, 1000, out);
    return out.str();
}

// Two nulls are equal whatever their other fields hold. Otherwise the class and every value field
// must match, including those the class does not use. The REAL is compared by memcmp because ==
// takes -0.0 and 0.0 for equal, and would hide a lost sign.
bool SameStored(const StoredValue& a, const StoredValue& b) {
    return a.null == b.null && (a.null || (a.type == b.type && a.integer == b.integer && a.bytes == b.bytes &&
                                           std::memcmp(&a.real, &b.real, sizeof a.real) == 0));
}

TEST_F(CatalogueDocument, EveryValueKeepsItsStorageClassAndItsBits) {
    const std::string original = folder_.File("values.db");
    appdetail::host::WriteNewCatalogue(
        appdetail::host::NewCatalogueFile(original, 1000, false, {}), 1000, [](SqliteDatabase* database) {
            // ReleaseDate has no declared type: each value keeps its class. The
            // REALs are written as stored values, bit for bit.
            appdetail::hostkit::ValueStatement insert;
            std::string error;
            // ASSERT returns from the lambda only, not from the test: after a failure here the
            // test body goes on with whatever the catalogue holds by then.
            ASSERT_TRUE(
                insert.Prepare(database,
                               "INSERT INTO Table_1000_Detail (ApplicationID, Name, Version, ReleaseDate, Price, "
                               "PriceUnit) VALUES (?1, 0, ?2, ?3, ?4, ?5)",
                               &error))
                << error;
            // The bit pattern 1 is the smallest positive double, about 4.9e-324. It is copied in
            // as bits, so no conversion from decimal text can round it to zero before the test
            // begins.
            uint64_t denormal = 1;
            double tiny;
            std::memcpy(&tiny, &denormal, sizeof tiny);
            // Each row binds ?1 to ?5: ApplicationID, Version, ReleaseDate, Price, PriceUnit. The
            // texts cover characters of several bytes, a combining accent, the empty string beside
            // null, and characters JSON must escape. The numbers cover both ends of the 32-bit
            // range for IDs, fractions with no exact binary form, the largest finite double, both
            // infinities and a negative zero.
            const std::vector<std::vector<StoredValue>> rows = {
                {StoredValue::Integer(1), StoredValue::Text("\xF0\x9F\x98\x80 \xE6\x97\xA5\xE6\x9C\xAC e\xCC\x81"),
                 StoredValue::Real(0.1), StoredValue::Real(1.0 / 3.0), StoredValue::Null()},
                {StoredValue::Integer(2), StoredValue::Text(""), StoredValue::Integer(1688169600),
                 StoredValue::Real(2.5), StoredValue::Text("quote ' \" \\ \n tab\t")},
                {StoredValue::Integer(-2147483648), StoredValue::Null(), StoredValue::Text("2023-10-05 14:45"),
                 StoredValue::Real(tiny), StoredValue::Text("x")},
                {StoredValue::Integer(2147483647), StoredValue::Text("v"), StoredValue::Real(1.7976931348623157e308),
                 StoredValue::Real(std::numeric_limits<double>::infinity()), StoredValue::Null()},
                {StoredValue::Integer(5), StoredValue::Text("v"), StoredValue::Real(-0.0),
                 StoredValue::Real(-std::numeric_limits<double>::infinity()), StoredValue::Null()},
            };
            // One prepared statement serves all the rows, with new values bound on each run. An
            // INSERT yields no rows, hence no row callback.
            for (const auto& row : rows) ASSERT_TRUE(insert.Run(row, nullptr, &error)) << error;
            // These INSERTs name no columns, so they depend on the schema's column order. They set
            // a NULL text beside an empty one, and give application 1 two package rows, one with a
            // NULL language. The size -9223372036854775808 is the lowest 64-bit integer, which a
            // detour through a double type could blur at its neighbours.
            ASSERT_EQ(
                database->ExecuteScript("INSERT INTO Table_1002_Detail VALUES (7, 'x-\xC3\xA9', NULL), "
                                        "(9223, 'en-US', '');"
                                        "INSERT INTO Table_1001_Detail_Ext VALUES (1, NULL, -9223372036854775808, "
                                        "255, NULL, -1, 'c'), (1, 'en-US', NULL, NULL, 'u', NULL, NULL);"),
                S_OK);
        });
    RefPtr<SqliteDatabase> source = appdetail::host::OpenCatalogue(original, 1000);
    // The document is kept in memory as well as written to a file: the copy's own export is
    // compared with it at the end.
    const std::string document = Exported(source.get());
    const std::string from = folder_.Write("values.json", document);
    appdetail::host::ImportCatalogueFile(folder_.File("copy.db"), from, 1000, false);
    RefPtr<SqliteDatabase> copy = appdetail::host::OpenCatalogue(folder_.File("copy.db"), 1000);
    for (const char* table : {"Table_1000_Detail", "Table_1002_Detail", "Table_1001_Detail_Ext"}) {
        SCOPED_TRACE(table);
        const std::string sql = std::string("SELECT * FROM ") + table;
        const auto a = StoredRows(source.get(), sql);
        const auto b = StoredRows(copy.get(), sql);
        ASSERT_EQ(a.size(), b.size());
        // Without this, two empty tables would pass the loops below without comparing a single
        // value.
        EXPECT_FALSE(a.empty());
        for (size_t row = 0; row < a.size(); ++row)
            for (size_t column = 0; column < a[row].size(); ++column)
                EXPECT_TRUE(SameStored(a[row][column], b[row][column])) << "row " << row << ", column " << column;
    }
    // The rows compared above show that the values survive; this shows that the document's text
    // does too, with its row order and number formatting.
    EXPECT_EQ(Exported(copy.get()), document);
    // The comma belongs to the searched text: 1688169600.0 would not match, and on import it would
    // come back as a REAL.
    EXPECT_NE(document.find("\"ReleaseDate\": 1688169600,"), std::string::npos) << "INTEGER stays INTEGER";
    EXPECT_NE(document.find("\"ReleaseDate\": -0.0,"), std::string::npos) << "the sign of a zero kept";
    // JSON has no number for infinity, so such a REAL is written as an object with the one key
    // "real". The line breaks and spaces are part of what is checked.
    EXPECT_NE(document.find("\"Price\": {\n        \"real\": \"Infinity\"\n      }"), std::string::npos);
}

// A document of one application row, with `row` as its row text.
std::string Document(const std::string& applications, const std::string& strings = "",
                     const std::string& packages = "") {
    return "{\n  \"schemaVersion\": 1,\n  \"applications\": [" + applications + "],\n  \"strings\": [" + strings +
           "],\n  \"packages\": [" + packages + "]\n}\n";
}

// Expected columns are counted in this text: on its first line "Name" starts at column 26,
// "Version" at 51 and "IconURL" at 67, so a key put in after "IconURL": null, starts at 84. A
// change of spacing or key order here moves the positions in the cases below.
const std::string kRow =
    "\n    {\"ApplicationID\": 1, \"Name\": 1, \"Company\": 0, \"Version\": \"v\", \"IconURL\": null,\n"
    "     \"ReleaseDate\": \"2023-04-18\", \"OrderIndex\": 0, \"Description\": 0, \"PriceUnit\": null,\n"
    "     \"Price\": null, \"DetailURL\": null}";

// Replaces the first match only, and `from` must occur in kRow: otherwise find gives npos and
// replace throws std::out_of_range. The closing quote in "Price": null keeps it from matching
// "PriceUnit": null. An empty `to` removes a column.
std::string RowWith(const std::string& from, const std::string& to) {
    std::string row = kRow;
    row.replace(row.find(from), from.size(), to);
    return row;
}

TEST_F(CatalogueDocument, BadDocumentsAreRefusedWithTheirLineAndReasonLeavingNoFile) {
    const std::string string = "\n    {\"StringID\": 1, \"Language\": \"en-US\", \"String\": \"One\"}";
    const std::string package =
        "\n    {\"ApplicationID\": 1, \"Language\": null, \"Size\": 1, \"InstallMethod\": 1, \"PackageURL\": \"u\", "
        "\"InstallSize\": 2, \"ConfigString\": null}";
    // Goes first so that a refusal below can be put down to the one change its case makes, and not
    // to something in the shared row, string or package.
    ASSERT_EQ(
        Run({"catalogue", "import", "good.db", "--from", folder_.Write("good.json", Document(kRow, string, package))})
            .exitCode,
        0)
        << "the cases below differ from a good document in one place each";
    const struct {
        const char* what;
        std::string text;
        const char* expected;  // the end of the error line
    } cases[] = {
        {"a syntax error", Document(kRow + ",\n    }"),
         "line 7, column 5: syntax error while parsing value - unexpected '}'; expected '[', '{', or a literal"},
        {"no JSON at all", "",
         "line 1, column 1: syntax error while parsing value - unexpected end of input; expected '[', '{', or a "
         "literal"},
        {"a text where a string ID is", Document(RowWith("\"Name\": 1", "\"Name\": \"1\"")),
         "line 4, column 26: \"Name\" (a string ID into \"strings\"): a TEXT the module cannot read (GetInt32 refuses "
         "TEXT, BLOB, fractional, infinite and "
         "out-of-range values; the value is then absent)"},
        {"a fractional order index", Document(RowWith("\"OrderIndex\": 0", "\"OrderIndex\": 0.5")),
         "line 5, column 35: \"OrderIndex\" (an integer): a REAL the module cannot read (GetInt32 refuses TEXT, BLOB, "
         "fractional, infinite and "
         "out-of-range values; the value is then absent)"},
        {"a text that is no date", Document(RowWith("\"2023-04-18\"", "\"soon\"")),
         "line 5, column 6: \"ReleaseDate\" (a date): a TEXT the module cannot read (GetDate refuses BLOB and TEXT "
         "that is no ISO-8601 date, names a day its month lacks, holds a NUL or is not UTF-8; the value is then "
         "absent)"},
        {"a boolean", Document(RowWith("\"Price\": null", "\"Price\": true")),
         "line 6, column 6: \"Price\" (a number): true is no value"},
        {"the same ID twice", Document(kRow + "," + kRow),
         "line 7, column 5: Table_1000_Detail: UNIQUE constraint failed: Table_1000_Detail.ApplicationID"},
        {"the same text twice", Document(kRow, string + "," + string),
         "line 9, column 5: Table_1002_Detail: UNIQUE constraint failed: Table_1002_Detail.StringID, "
         "Table_1002_Detail.Language"},
        {"a key twice in a row", Document(RowWith("\"IconURL\": null", "\"IconURL\": null, \"Version\": \"w\"")),
         "line 4, column 84: \"Version\" twice in one row"},
        {"an unknown column with a NUL",
         Document(RowWith("\"IconURL\": null", "\"IconURL\": null, \"Ic\\u0000on\": 1")),
         "line 4, column 84: \"Ic\\u{0000}on\" is no column of Table_1000_Detail"},
        {"an unknown table with a NUL", "{\"schemaVersion\": 1, \"str\\u0000ings\": []}",
         "line 1, column 22: \"str\\u{0000}ings\" is no part of a catalogue document"},
        {"a missing column", Document(RowWith("\"Version\": \"v\", ", "")),
         "line 4, column 5: a row of \"applications\" has no \"Version\""},
        {"an unknown column", Document(RowWith("\"IconURL\": null", "\"IconURL\": null, \"Icon\": 1")),
         "line 4, column 84: \"Icon\" is no column of Table_1000_Detail"},
        {"a missing table", "{\"schemaVersion\": 1, \"applications\": [], \"strings\": []}",
         "line 1, column 1: the document has no \"packages\""},
        {"a table that is no list",
         Document(kRow, "", "").replace(Document(kRow).find("\"strings\": []"), 13, "\"strings\": {}"),
         "line 7, column 3: \"strings\" is a list of rows ([...])"},
        {"a null application ID", Document(RowWith("\"ApplicationID\": 1", "\"ApplicationID\": null")),
         "line 4, column 6: \"ApplicationID\" is null; every row of \"applications\" needs one"},
        {"a package without its application",
         Document(kRow, "",
                  "\n    {\"ApplicationID\": null, \"Language\": null, \"Size\": 1, \"InstallMethod\": 1, "
                  "\"PackageURL\": \"u\", \"InstallSize\": 2, \"ConfigString\": null}"),
         "line 9, column 6: \"ApplicationID\" is null; every row of \"packages\" needs one"},
        {"another version", "{\"schemaVersion\": 2, \"applications\": [], \"strings\": [], \"packages\": []}",
         "line 1, column 2: \"schemaVersion\" is 1 (this program's)"},
        {"a NUL byte after the document", Document(kRow) + std::string("\0{garbage", 9),
         "line 10, column 1: a NUL byte, which no JSON document holds"},
        {"text after the document", Document(kRow) + " x",
         "line 10, column 2: syntax error while parsing value - invalid literal; last read: '\"packages\": []<U+000A>}"
         "<U+000A> x'; expected end of input"},
        {"a NUL inside a text", Document(RowWith("\"Version\": \"v\"", "\"Version\": \"a\\u0000b\"")),
         "line 4, column 51: \"Version\" (a text): a TEXT the module cannot read (GetString refuses TEXT that holds a "
         "NUL or is not UTF-8; the value is then absent; a BLOB: GetString would misread its bytes as text)"},
        {"a day February lacks", Document(RowWith("\"2023-04-18\"", "\"2023-02-29\"")),
         "line 5, column 6: \"ReleaseDate\" (a date): a TEXT the module cannot read (GetDate refuses BLOB and TEXT "
         "that is no ISO-8601 date, names a day its month lacks, holds a NUL or is not UTF-8; the value is then "
         "absent)"},
        {"a day April lacks", Document(RowWith("\"2023-04-18\"", "\"2023-04-31T10:00\"")),
         "line 5, column 6: \"ReleaseDate\" (a date): a TEXT the module cannot read (GetDate refuses BLOB and TEXT "
         "that is no ISO-8601 date, names a day its month lacks, holds a NUL or is not UTF-8; the value is then "
         "absent)"},
        {"a key twice in a value",
         Document(RowWith("\"Price\": null", "\"Price\": {\"real\": \"Infinity\", \"real\": \"-Infinity\"}")),
         "line 6, column 6: \"Price\" (a number): \"real\" twice in one value"},
        {"a value nested 100,000 deep", Document(RowWith("\"Price\": null", "\"Price\": " + std::string(100000, '['))),
         "line 6, column 6: \"Price\" (a number): an array is no value"},
        {"a value object nested 100,000 deep",
         Document(RowWith("\"Price\": null", "\"Price\": {\"real\": " + std::string(100000, '['))),
         "line 6, column 6: \"Price\" (a number): {\"real\": ...} holds \"Infinity\" or \"-Infinity\" only (a finite "
         "REAL is a plain number)"},
        {"a document nested 100,000 deep", "\n\n  " + std::string(100000, '['),
         "line 3, column 3: the document is no object ({...})"},
        {"a value longer than a catalogue takes",
         Document(RowWith("\"Version\": \"v\"", "\"Version\": \"" + std::string(20 << 20, 'v') + "\"")),
         "line 4, column 51: \"Version\" (a text): a TEXT of 20971520 bytes, longer than a catalogue value may be "
         "(16777216 bytes)"},
    };
    // In the cases with 100,000 opening brackets, the brackets are never all closed, yet the
    // expected error is about the value or the document, not its syntax: the refusal has to come
    // at the outermost bracket, before the reader gets to the end of the text.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        folder_.Write("bad.json", c.text);
        // Taken after bad.json is written, so that file is in both listings. Every case uses the
        // same two names, and since none may leave new.db behind, each starts from the same
        // folder.
        const std::set<std::string> before = Files();
        const ProgramRun run = Run({"catalogue", "import", "new.db", "--from", "bad.json"});
        // A refused document is a failure of the run, exit code 1; a usage error, such as an
        // output file that exists already, gives 2.
        EXPECT_EQ(run.exitCode, 1);
        // The whole of standard error is compared, so a second message would fail the case too.
        // The failure note is cut to 2000 characters because one of the texts holds a value of 20
        // MiB.
        EXPECT_EQ(run.err, "appdetail-host: catalogue import: the import document 'bad.json' is refused at " +
                               std::string(c.expected) + "\n")
            << c.text.substr(0, 2000);
        // This matters most for the duplicate rows: their error is a UNIQUE constraint of the
        // database, so a database was already being filled when the import gave up, and it must be
        // gone again.
        EXPECT_EQ(Files(), before) << "no catalogue, no temporary file";
    }
}

// A row whose values are each within the value limit but together longer
// (a query reads it whole, and check passes it) is imported, each value
// whole, up to one of the limit's length.
TEST_F(CatalogueDocument, ARowOfLongValuesIsImportedWhole) {
    // The Version takes the full limit by itself, so with the 9 MiB icon (9437184 bytes) the row
    // is longer than the limit while neither value is.
    const std::string most(appdetail::hostkit::kDefaultValueLengthLimit, 'v');
    const std::string icon(9 << 20, 'i');
    // Version and IconURL are neighbours on one line of kRow, so a single replacement sets both.
    folder_.Write("long.json", Document(RowWith("\"Version\": \"v\", \"IconURL\": null",
                                                "\"Version\": \"" + most + "\", \"IconURL\": \"" + icon + "\"")));
    const ProgramRun imported = Run({"catalogue", "import", "long.db", "--from", "long.json"});
    ASSERT_EQ(imported.exitCode, 0) << imported.err;
    SqliteDatabase* raw = nullptr;
    ASSERT_EQ(SqliteDatabase::OpenFile(folder_.File("long.db").c_str(), appdetail::hostkit::OpenMode::ReadOnly, &raw,
                                       nullptr),
              S_OK);
    // The raw pointer goes to the RefPtr only after the open has been asserted, so a failed open
    // never gets this far.
    RefPtr<SqliteDatabase> database = RefPtr<SqliteDatabase>::adopt(raw);
    const auto rows = StoredRows(database.get(), "SELECT Version, IconURL FROM Table_1000_Detail");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0].bytes, most);
    EXPECT_EQ(rows[0][1].bytes, icon);
}

TEST_F(CatalogueDocument, ImportAndExportFollowTheOutputFileRules) {
    ASSERT_EQ(Run({"catalogue", "create", "sample.db"}).exitCode, 0);
    ASSERT_EQ(Run({"catalogue", "export", "sample.db", "--to", "sample.json"}).exitCode, 0);
    // An existing catalogue is never written over: a usage error.
    folder_.Write("taken.db", "keep me");
    // The target is no database at all, only a few bytes of text: that the file exists is enough
    // to refuse it, and its content must stay as it was.
    const ProgramRun taken = Run({"catalogue", "import", "taken.db", "--from", "sample.json"});
    EXPECT_EQ(taken.exitCode, 2);
    EXPECT_EQ(taken.err, "appdetail-host: the catalogue 'taken.db' exists already; --force replaces it\n");
    EXPECT_EQ(folder_.Read("taken.db"), "keep me");
    // The document is named as its own target. It exists, so without --force this is refused like
    // any other existing file.
    EXPECT_EQ(Run({"catalogue", "import", "sample.json", "--from", "sample.json"}).exitCode, 2);
    // The document file: replaced only with --force, never the catalogue read.
    const ProgramRun again = Run({"catalogue", "export", "sample.db", "--to", "sample.json"});
    EXPECT_EQ(again.exitCode, 2);
    EXPECT_EQ(again.err, "appdetail-host: the document 'sample.json' exists already; --force replaces it\n");
    folder_.Write("old.json", "old");
    EXPECT_EQ(Run({"catalogue", "export", "sample.db", "--to", "old.json", "--force"}).exitCode, 0);
    // sample.json was exported from the same catalogue, so equal bytes show that the old content
    // was replaced whole, with nothing of it left at the end.
    EXPECT_EQ(folder_.Read("old.json"), folder_.Read("sample.json"));
    // --force gives leave to replace a file, but not the one being read: here the output is the
    // source catalogue, and the run must still end as a usage error.
    EXPECT_EQ(Run({"catalogue", "export", "sample.db", "--to", "sample.db", "--force"}).exitCode, 2);
    // A catalogue without a package table cannot be exported whole.
    ASSERT_EQ(Run({"catalogue", "create", "--empty", "empty.db"}).exitCode, 0);
    // empty.db was created without --table, while this export asks for number 7, so the table it
    // misses is Table_7_Detail. The command line itself is valid, hence exit code 1 and not 2.
    const ProgramRun wrongTable = Run({"catalogue", "export", "empty.db", "--table", "7"});
    EXPECT_EQ(wrongTable.exitCode, 1);
    EXPECT_EQ(wrongTable.err,
              "appdetail-host: the catalogue has no table Table_7_Detail (catalogue check lists what "
              "it lacks)\n");
}

TEST_F(CatalogueDocument, CreateEmptyWritesTheSchemaAlone) {
    const ProgramRun created = Run({"catalogue", "create", "--empty", "--table", "7", "empty.db"});
    ASSERT_EQ(created.exitCode, 0) << created.err;
    EXPECT_EQ(created.out, "");
    EXPECT_EQ(created.err, "Wrote an empty catalogue to empty.db (detail table Table_7_Detail)\n");
    // The same number as in the create command: it decides which detail table is looked for, and
    // the check below depends on it.
    RefPtr<SqliteDatabase> database = appdetail::host::OpenCatalogue(folder_.File("empty.db"), 7);
    const auto checks = appdetail::host::CheckCatalogue(database.get(), 7);
    // One check for each of the three tables, the detail table first. Only its name changes with
    // --table.
    ASSERT_EQ(checks.size(), 3u);
    EXPECT_EQ(checks[0].name, "Table_7_Detail");
    for (const auto& check : checks) {
        SCOPED_TRACE(check.name);
        EXPECT_TRUE(check.present);
        EXPECT_TRUE(check.missingColumns.empty());
        // Zero rows together with no missing columns is what tells an empty catalogue from an
        // incomplete one.
        EXPECT_EQ(check.rows, 0);
    }
    // Lets go of this process's connection before the program opens the same file.
    database.reset();
    const ProgramRun exported = Run({"catalogue", "export", "--table", "7", "empty.db"});
    // A table without rows is still written, as [] on its own line: an import refuses a document
    // in which one of the three lists is missing.
    EXPECT_EQ(exported.out,
              "{\n  \"schemaVersion\": 1,\n  \"applications\": [],\n  \"strings\": [],\n  \"packages\": []\n}\n");
}

// The schema names each table's columns as the program's tables do, in
// their order.
TEST(CatalogueDocumentSchema, NamesTheColumnsOfEveryTable) {
    // The folder is a macro that the build has to define. The test reads the schema file itself
    // and needs no scratch folder, so it does without the fixture.
    std::ifstream in(std::string(APPDETAIL_SCHEMA_FOLDER) + "/catalogue.schema.json");
    // Checked before parsing, since nlohmann's parse throws on an empty stream, which would hide
    // that the file could not be opened.
    ASSERT_TRUE(in.good());
    const nlohmann::json schema = nlohmann::json::parse(in);
    const std::vector<appdetail::host::CatalogueTable> tables = appdetail::host::CatalogueTables(1000);
    // One required key for each table and one more for "schemaVersion": with three tables, four.
    EXPECT_EQ(schema["required"].size(), tables.size() + 1);
    for (const auto& table : tables) {
        SCOPED_TRACE(table.key);
        std::vector<std::string> columns;
        for (const auto& column : table.columns) columns.push_back(column.name);
        // The rows of each table are described under "$defs" and reached through "$ref". The name
        // is what follows the last slash, so "#/$defs/row" would give "row".
        const std::string ref = schema["properties"][table.key]["items"]["$ref"];
        const std::string name = ref.substr(ref.rfind('/') + 1);
        // "required" is an array, so comparing it as a vector checks names and order together, and
        // that no column is optional.
        EXPECT_EQ(schema["$defs"][name]["required"].get<std::vector<std::string>>(), columns);
        // For the properties only the count is compared: nlohmann::json sorts an object's keys by
        // default, so their order in the file is lost on parsing. The count still catches a
        // property that the table lacks.
        EXPECT_EQ(schema["$defs"][name]["properties"].size(), columns.size());
    }
}

}  // namespace
