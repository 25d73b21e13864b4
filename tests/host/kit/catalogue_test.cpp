// The catalogue schema: the tables, columns, keys and index it makes for a
// detail table number, the numbers it refuses, and the constraints and
// storage classes it keeps.
#include "appdetail/hostkit/catalogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kit_test_support.h"

namespace {

using appdetail::hostkit::CatalogueSchemaSql;
using appdetail::hostkit::DetailTableName;
using appdetail::hostkit::E_HOSTKIT_SQL;
using appdetail::hostkit::WithDetailTableNumber;
using hostkit_test::OpenMemory;
using hostkit_test::Query;
using hostkit_test::ReadText;
using hostkit_test::RefPtr;
using hostkit_test::SqliteDatabase;
using hostkit_test::Utf8;

// One text column of every row, in order.
std::vector<std::string> Column(SqliteDatabase* database, const std::string& sql, const char* column) {
    // The loop tests the pointer as well as the end of the rows, so a null recordset gives an
    // empty list and the comparison at the call fails instead of the program crashing.
    std::vector<std::string> out;
    RefPtr<IHostRecordset> rows = Query(database, sql);
    for (; rows && !rows->IsEOF(); rows->MoveNext()) out.push_back(Utf8(ReadText(rows.get(), column)));
    return out;
}

TEST(CatalogueSchema, MakesTheThreeTablesAndTheIndex) {
    RefPtr<SqliteDatabase> database = OpenMemory(CatalogueSchemaSql().c_str());
    ASSERT_TRUE(database);
    // Names sort by byte value, which puts the uppercase "Table_" names before the lowercase
    // "sqlite_" one. That last index is not a separate statement of the schema: SQLite makes it by
    // itself to enforce the two-column key of Table_1002_Detail.
    EXPECT_EQ(Column(database.get(), "SELECT type || ' ' || name AS x FROM sqlite_master ORDER BY name", "x"),
              (std::vector<std::string>{"table Table_1000_Detail", "table Table_1001_Detail_Ext",
                                        "index Table_1001_Detail_Ext_ApplicationID", "table Table_1002_Detail",
                                        "index sqlite_autoindex_Table_1002_Detail_1"}));

    // Ordering by cid gives the columns as declared, so a column moved within the table fails here
    // just as a missing one does.
    EXPECT_EQ(Column(database.get(), "SELECT name FROM pragma_table_info('Table_1000_Detail') ORDER BY cid", "name"),
              (std::vector<std::string>{"ApplicationID", "Name", "Company", "Version", "IconURL", "ReleaseDate",
                                        "OrderIndex", "Description", "PriceUnit", "Price", "DetailURL"}));
    // pk is 0 for a column outside the primary key and otherwise its place in the key, counted
    // from 1.
    EXPECT_EQ(Column(database.get(), "SELECT name FROM pragma_table_info('Table_1000_Detail') WHERE pk > 0", "name"),
              (std::vector<std::string>{"ApplicationID"}));
    // Ordering by pk checks the order inside the key too: StringID first, then Language.
    EXPECT_EQ(Column(database.get(), "SELECT name FROM pragma_table_info('Table_1002_Detail') WHERE pk > 0 ORDER BY pk",
                     "name"),
              (std::vector<std::string>{"StringID", "Language"}));
    EXPECT_EQ(Column(database.get(), "SELECT name FROM pragma_table_info('Table_1002_Detail') ORDER BY cid", "name"),
              (std::vector<std::string>{"StringID", "Language", "String"}));
    EXPECT_EQ(
        Column(database.get(), "SELECT name FROM pragma_table_info('Table_1001_Detail_Ext') ORDER BY cid", "name"),
        (std::vector<std::string>{"ApplicationID", "Language", "Size", "InstallMethod", "PackageURL", "InstallSize",
                                  "ConfigString"}));
    EXPECT_EQ(
        Column(database.get(), "SELECT name FROM pragma_index_info('Table_1001_Detail_Ext_ApplicationID')", "name"),
        (std::vector<std::string>{"ApplicationID"}));
}

TEST(CatalogueSchema, TheNumberNamesTheDetailTable) {
    // The number 1001 gives Table_1001_Detail, which stands beside Table_1001_Detail_Ext without a
    // clash. The others are both ends of the accepted range and a one-digit number.
    for (int32_t number : {0, 7, 1001, 2147483647}) {
        SCOPED_TRACE(number);
        RefPtr<SqliteDatabase> database = OpenMemory(CatalogueSchemaSql(number).c_str());
        ASSERT_TRUE(database);
        std::vector<std::string> expected = {DetailTableName(number), "Table_1002_Detail"};
        // Text order is not number order: Table_0_Detail comes before Table_1002_Detail, but
        // Table_7_Detail comes after it. Sorting the expected names by bytes matches SQLite's
        // default ordering.
        std::sort(expected.begin(), expected.end());
        // The pattern has no wildcard at its end, so it drops Table_1001_Detail_Ext, its index,
        // and the automatic index whose name ends in _1.
        EXPECT_EQ(
            Column(database.get(), "SELECT name FROM sqlite_master WHERE name LIKE '%Detail' ORDER BY name", "name"),
            expected);
    }
}

TEST(CatalogueSchema, RefusesNumbersThatCannotNameADetailTable) {
    // 1002 is refused although it is positive, because Table_1002_Detail is already the string
    // table. Negative numbers are refused down to INT32_MIN.
    struct Case {
        int32_t number;
        bool usable;
    } cases[] = {{0, true},     {1000, true}, {1001, true},      {INT32_MAX, true},
                 {1002, false}, {-1, false},  {INT32_MIN, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        // A refusal shows as an empty script, not as an error code, so a caller has to test for
        // empty text before running it.
        EXPECT_EQ(CatalogueSchemaSql(c.number).empty(), !c.usable);  // the protocol's IsUsableDetailTableNumber
    }
}

TEST(CatalogueSchema, PlaceholdersAreAllReplaced) {
    // Both whole placeholders become 42, while an unknown name in braces and a placeholder cut
    // short at the end of the text stay as they are.
    EXPECT_EQ(WithDetailTableNumber("{detail}/{detail} {other} {detai", 42), "42/42 {other} {detai");
    EXPECT_EQ(WithDetailTableNumber("", 42), "");
    EXPECT_EQ(CatalogueSchemaSql().find("{detail}"), std::string::npos);
}

TEST(CatalogueSchema, KeysAndChecksHold) {
    RefPtr<SqliteDatabase> database = OpenMemory(CatalogueSchemaSql().c_str());
    ASSERT_TRUE(database);
    // The two spellings of the language both go in, so the key compares language tags by case. The
    // lowest 32-bit ApplicationID is accepted as well. These rows must be in place first, since
    // the duplicate cases below collide with them.
    ASSERT_EQ(database->ExecuteScript("INSERT INTO Table_1002_Detail VALUES (5, 'en-US', 'Hello');"
                                      "INSERT INTO Table_1002_Detail VALUES (5, 'en-us', 'Hello');"
                                      "INSERT INTO Table_1000_Detail (ApplicationID) VALUES (-2147483648);"),
              S_OK)
        << database->LastError();
    // The range cases sit one past a limit: 2147483648 is INT32_MAX + 1, and 4294967296 is one
    // more than an unsigned 32-bit number holds. The string ID 0 is refused by a check, not by the
    // key.
    struct Case {
        const char* sql;
        const char* error;
    } cases[] = {
        {"INSERT INTO Table_1002_Detail VALUES (5, 'en-US', 'again')", "UNIQUE constraint failed"},
        {"INSERT INTO Table_1002_Detail VALUES (0, 'en-US', 'no text')", "CHECK constraint failed"},
        {"INSERT INTO Table_1002_Detail VALUES (6, NULL, 'x')", "NOT NULL constraint failed"},
        {"INSERT INTO Table_1000_Detail (ApplicationID) VALUES (-2147483648)", "UNIQUE constraint failed"},
        {"INSERT INTO Table_1000_Detail (ApplicationID) VALUES (2147483648)", "CHECK constraint failed"},
        {"INSERT INTO Table_1000_Detail (ApplicationID, Name) VALUES (1, 4294967296)", "CHECK constraint failed"},
        {"INSERT INTO Table_1001_Detail_Ext (ApplicationID) VALUES (NULL)", "NOT NULL constraint failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        // A refused INSERT leaves no row behind, so the cases can share one database and do not
        // depend on their order.
        EXPECT_EQ(database->ExecuteScript(c.sql), E_HOSTKIT_SQL);
        EXPECT_NE(database->LastError().find(c.error), std::string::npos) << database->LastError();
    }
}

// ReleaseDate has no declared type, so each value keeps the storage class
// that tells GetDate how to read it.
TEST(CatalogueSchema, ReleaseDateKeepsTheStorageClassItWasWrittenWith) {
    RefPtr<SqliteDatabase> database = OpenMemory(CatalogueSchemaSql().c_str());
    ASSERT_TRUE(database);
    // The two numbers differ in form on purpose, 44927.0 and 1688169600, and '44927' is a number
    // written as text. A column with numeric affinity would turn both 44927.0 and '44927' into
    // integers, and the difference would be lost.
    ASSERT_EQ(database->ExecuteScript("INSERT INTO Table_1000_Detail (ApplicationID, ReleaseDate) VALUES "
                                      "(1, 44927.0), (2, 1688169600), (3, '2023-01-01'), (4, '44927')"),
              S_OK);
    EXPECT_EQ(
        Column(database.get(), "SELECT typeof(ReleaseDate) AS t FROM Table_1000_Detail ORDER BY ApplicationID", "t"),
        (std::vector<std::string>{"real", "integer", "text", "text"}));
    double dates[2] = {};
    RefPtr<IHostRecordset> rows =
        Query(database.get(), "SELECT ReleaseDate FROM Table_1000_Detail ORDER BY ApplicationID");
    // The array has two places, so the walk stops after the real and the integer row and does not
    // read the text rows.
    for (double& date : dates) {
        EXPECT_EQ(rows->GetDate(AD_TEXT("ReleaseDate"), &date), S_OK);
        rows->MoveNext();
    }
    EXPECT_EQ(dates[0], 44927.0);
    // The integer is read as Unix seconds: 1688169600 / 86400 = 19539 days, and 19539 + 25569, the
    // day number of 1970-01-01, gives 45108. The real value above is already a day number and
    // comes back unchanged.
    EXPECT_EQ(dates[1], 45108.0);
}

}  // namespace
