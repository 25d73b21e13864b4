// The built-in sample catalogue holds what its description in
// sample_catalogue.h says, so that end-to-end tests can rely on it.
#include "appdetail/hostkit/sample_catalogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "kit_test_support.h"

namespace {

namespace sample = appdetail::hostkit::sample;
using appdetail::hostkit::E_HOSTKIT_SQL;
using appdetail::hostkit::OpenSampleCatalogue;
using appdetail::hostkit::SampleCatalogueSql;
using hostkit_test::OpenMode;
using hostkit_test::Query;
using hostkit_test::ReadText;
using hostkit_test::RefPtr;
using hostkit_test::SqliteDatabase;
using hostkit_test::Utf8;

// Each test gets its own read-only sample catalogue, opened with detail table number 1000, which
// is why the SQL below names Table_1000_Detail. Ints and Texts read the column called v, so every
// query passed to them must alias its result AS v.
class SampleCatalogue : public ::testing::Test {
protected:
    void SetUp() override {
        SqliteDatabase* database = nullptr;
        std::string error;
        // A fatal failure in SetUp makes gtest skip the test body, so the tests use database_
        // without checking it.
        ASSERT_EQ(OpenSampleCatalogue(1000, OpenMode::ReadOnly, &database, &error), S_OK) << error;
        database_ = RefPtr<SqliteDatabase>::adopt(database);
    }

    // Returns column v of every row in the query's order. A value that fails to read, a NULL
    // included, fails the test but still adds an entry, so the result keeps one element per row.
    std::vector<int32_t> Ints(const std::string& sql) {
        std::vector<int32_t> out;
        RefPtr<IHostRecordset> rows = Query(database_.get(), sql);
        for (; rows && !rows->IsEOF(); rows->MoveNext()) {
            int32_t value = 0;
            EXPECT_EQ(rows->GetInt32(AD_TEXT("v"), &value), S_OK) << sql;
            out.push_back(value);
        }
        return out;
    }
    std::vector<std::string> Texts(const std::string& sql) {
        std::vector<std::string> out;
        RefPtr<IHostRecordset> rows = Query(database_.get(), sql);
        for (; rows && !rows->IsEOF(); rows->MoveNext()) out.push_back(Utf8(ReadText(rows.get(), "v")));
        return out;
    }

    // Held by the fixture, so it outlives the recordsets that the test bodies create as locals.
    RefPtr<SqliteDatabase> database_;
};

TEST_F(SampleCatalogue, HoldsTheApplicationsAndLanguagesItNames) {
    // Vectors compare element by element, so kApplicationIds has to be listed in ascending order
    // to match ORDER BY 1.
    EXPECT_EQ(Ints("SELECT ApplicationID AS v FROM Table_1000_Detail ORDER BY 1"),
              std::vector<int32_t>(std::begin(sample::kApplicationIds), std::end(sample::kApplicationIds)));
    EXPECT_EQ(Texts("SELECT DISTINCT Language AS v FROM Table_1002_Detail ORDER BY 1"),
              (std::vector<std::string>{"de-DE", "en-US", "fr-FR"}));
    // DISTINCT would return a NULL language as a row of its own, hence the filter.
    EXPECT_EQ(Texts("SELECT DISTINCT Language AS v FROM Table_1001_Detail_Ext WHERE Language IS NOT NULL ORDER BY 1"),
              (std::vector<std::string>{"de-DE", "en-US", "fr-FR"}));
}

// Every (row, column, language) whose string the table lacks, found by SQL,
// is exactly the list in the header.
TEST_F(SampleCatalogue, MissesExactlyTheTextsItNames) {
    // refs yields one row per application and text column, and the join with langs pairs each with
    // the three languages: 12 applications give 12 * 3 * 3 = 108 candidates. An id of 0 stands for
    // no text and is dropped. NOT EXISTS looks for the row alone, so a row whose String is NULL
    // does not count as missing.
    const char* query =
        "WITH refs(app, col, id) AS ("
        "  SELECT ApplicationID, 'Name', Name FROM Table_1000_Detail UNION ALL"
        "  SELECT ApplicationID, 'Company', Company FROM Table_1000_Detail UNION ALL"
        "  SELECT ApplicationID, 'Description', Description FROM Table_1000_Detail),"
        " langs(lang) AS (VALUES ('en-US'), ('de-DE'), ('fr-FR'))"
        " SELECT app || ' ' || col || ' ' || id || ' ' || lang AS v FROM refs, langs"
        " WHERE id <> 0 AND NOT EXISTS (SELECT 1 FROM Table_1002_Detail WHERE StringID = id AND Language = lang)"
        " ORDER BY app, lang";
    std::vector<std::string> expected;
    // Builds the same "application column id language" form as the query's v, so that both sides
    // compare as plain strings.
    for (const auto& m : sample::kMissingTexts)
        expected.push_back(std::to_string(m.applicationId) + " " + m.column + " " + std::to_string(m.stringId) + " " +
                           m.language);
    // The query leaves the order of columns within one application and language open, and the
    // header's list may be in any order. Sorting both sides removes the difference, while a
    // duplicate on either side still shows.
    std::sort(expected.begin(), expected.end());
    std::vector<std::string> found = Texts(query);
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, expected);
}

TEST_F(SampleCatalogue, HoldsTheNullsAndZeroItNames) {
    const auto& n = sample::kNullText;
    RefPtr<IHostRecordset> row =
        Query(database_.get(), "SELECT String FROM Table_1002_Detail WHERE StringID = " + std::to_string(n.stringId) +
                                   " AND Language = '" + n.language + "'");
    // Tells a row holding NULL from no row at all; only the first is what kNullText describes.
    ASSERT_EQ(row->IsEOF(), 0) << "the row exists";
    uint32_t length = 0;
    EXPECT_EQ(row->GetString(AD_TEXT("String"), nullptr, &length), E_HOSTDB_NULLVALUE);
    // The application's Description refers to that very string, so the NULL text is reached
    // through a real reference.
    EXPECT_EQ(
        Ints("SELECT Description AS v FROM Table_1000_Detail WHERE ApplicationID = " + std::to_string(n.applicationId)),
        std::vector<int32_t>{n.stringId});

    EXPECT_EQ(Ints("SELECT ApplicationID AS v FROM Table_1000_Detail WHERE Description = 0"),
              std::vector<int32_t>{sample::kApplicationWithoutDescription});
    EXPECT_EQ(Ints("SELECT ApplicationID AS v FROM Table_1000_Detail WHERE ReleaseDate IS NULL"),
              std::vector<int32_t>{sample::kApplicationWithoutReleaseDate});
    EXPECT_EQ(Ints("SELECT ApplicationID AS v FROM Table_1000_Detail WHERE IconURL IS NULL"),
              std::vector<int32_t>{sample::kApplicationWithoutIcon});
}

TEST_F(SampleCatalogue, PackagesAreWhereItSays) {
    EXPECT_EQ(Ints("SELECT count(*) AS v FROM Table_1001_Detail_Ext"), std::vector<int32_t>{sample::kPackageCount});
    // A NULL ApplicationID among the packages would make NOT IN true for no application, and this
    // list would come out empty.
    EXPECT_EQ(Ints("SELECT ApplicationID AS v FROM Table_1000_Detail WHERE ApplicationID NOT IN "
                   "(SELECT ApplicationID FROM Table_1001_Detail_Ext) ORDER BY 1"),
              std::vector<int32_t>(std::begin(sample::kApplicationsWithoutPackages),
                                   std::end(sample::kApplicationsWithoutPackages)));
    EXPECT_EQ(Ints("SELECT count(*) AS v FROM Table_1001_Detail_Ext WHERE ApplicationID NOT IN "
                   "(SELECT ApplicationID FROM Table_1000_Detail)"),
              std::vector<int32_t>{0})
        << "every package belongs to an application";
    // There is no ORDER BY: the expected order is the one in which SQLite walks the rows, not the
    // alphabetical one, so changing the table's rows or indexes can change it.
    EXPECT_EQ(Texts("SELECT Language AS v FROM Table_1001_Detail_Ext WHERE ApplicationID = " +
                    std::to_string(sample::kApplicationWithThreePackages)),
              (std::vector<std::string>{"en-US", "de-DE", "fr-FR"}));
    EXPECT_EQ(Ints("SELECT count(*) AS v FROM Table_1001_Detail_Ext WHERE Size IS NULL OR InstallSize IS NULL "
                   "OR InstallMethod IS NULL OR PackageURL IS NULL"),
              std::vector<int32_t>{0});

    RefPtr<IHostRecordset> rows = Query(database_.get(), "SELECT * FROM Table_1001_Detail_Ext WHERE ApplicationID = " +
                                                             std::to_string(sample::kApplicationWithLargePackages));
    int packages = 0;
    for (; !rows->IsEOF(); rows->MoveNext(), ++packages) {
        int64_t size = 0;
        int64_t installSize = 0;
        EXPECT_EQ(rows->GetInt64(AD_TEXT("Size"), &size), S_OK);
        EXPECT_EQ(rows->GetInt64(AD_TEXT("InstallSize"), &installSize), S_OK);
        // 2^32 is 4294967296, one more than an unsigned 32-bit integer holds, so these sizes need
        // GetInt64.
        EXPECT_GE(size, int64_t{1} << 32);
        EXPECT_GT(installSize, size);
    }
    // Without this count the loop would pass on an empty result.
    EXPECT_EQ(packages, 3);
}

TEST_F(SampleCatalogue, EveryReleaseDateReadsAsADate) {
    RefPtr<IHostRecordset> rows =
        Query(database_.get(), "SELECT ApplicationID, ReleaseDate FROM Table_1000_Detail ORDER BY ApplicationID");
    for (; !rows->IsEOF(); rows->MoveNext()) {
        int32_t id = 0;
        ASSERT_EQ(rows->GetInt32(AD_TEXT("ApplicationID"), &id), S_OK);
        SCOPED_TRACE(id);
        double date = 0;
        HRESULT hr = rows->GetDate(AD_TEXT("ReleaseDate"), &date);
        if (id == sample::kApplicationWithoutReleaseDate) {
            EXPECT_EQ(hr, E_HOSTDB_NULLVALUE);
            continue;
        }
        ASSERT_EQ(hr, S_OK) << database_->LastError();
        // Dates come out as days since 1899-12-30, whatever form they are stored in. The bounds
        // catch a value left in another scale: 2023-07-01 as Unix seconds is 1688169600, far
        // beyond 45658.
        EXPECT_GT(date, 43466.0) << "after 2019-01-01";
        EXPECT_LT(date, 45658.0) << "before 2025-01-01";
        if (id == sample::kApplicationWithOleDate) {
            // Day 44927 is 2023-01-01 and the half day is noon, so the time of day must survive
            // the read.
            EXPECT_EQ(date, 44927.5);
        } else if (id == sample::kApplicationWithUnixDate) {
            // 181 days after 2023-01-01: 44927 + 181 = 45108, which is midnight on 2023-07-01.
            EXPECT_EQ(date, 45108.0);
        } else if (id == 3001) {
            EXPECT_EQ(date, 45034.0) << "'2023-04-18'";
        }
    }
}

TEST_F(SampleCatalogue, TextsComeOutInEachLanguage) {
    // Rows come in the order de-DE, en-US, fr-FR. The French literal is split after \x89 because
    // the c that follows is a hex digit and would be taken into the escape.
    EXPECT_EQ(Texts("SELECT String AS v FROM Table_1002_Detail WHERE StringID = 110 ORDER BY Language"),
              (std::vector<std::string>{"Marmor-Schach", "Marble Chess",
                                        "\xC3\x89"
                                        "checs Marbre"}));
    EXPECT_EQ(
        Texts("SELECT String AS v FROM Table_1002_Detail WHERE StringID = 203 AND Language = 'fr-FR'"),
        std::vector<std::string>{"Suivez vos d\xC3\xA9penses, planifiez vos budgets et voyez o\xC3\xB9 va l'argent."});
}

TEST_F(SampleCatalogue, ReadOnlyLeavesEveryTableIntact) {
    for (const char* sql : {"DROP TABLE Table_1002_Detail", "DELETE FROM Table_1000_Detail",
                            "UPDATE Table_1001_Detail_Ext SET Size = 0"}) {
        SCOPED_TRACE(sql);
        EXPECT_EQ(database_->ExecuteScript(sql), E_HOSTKIT_SQL);
    }
    // The counts show that the refused DROP and DELETE removed nothing: 12 applications remain,
    // and string 110 still has its three languages.
    EXPECT_EQ(Ints("SELECT count(*) AS v FROM Table_1000_Detail"), std::vector<int32_t>{12});
    EXPECT_EQ(Ints("SELECT count(*) AS v FROM Table_1002_Detail WHERE StringID = 110"), std::vector<int32_t>{3});
}

TEST(SampleCatalogueOpen, TakesTheDetailTableNumber) {
    SqliteDatabase* database = nullptr;
    std::string error;
    ASSERT_EQ(OpenSampleCatalogue(7, OpenMode::ReadWrite, &database, &error), S_OK) << error;
    // Keeps the database alive to the end of the test, while the raw pointer goes on being used
    // below.
    RefPtr<SqliteDatabase> held = RefPtr<SqliteDatabase>::adopt(database);
    RefPtr<IHostRecordset> rows = Query(database, "SELECT count(*) AS count FROM Table_7_Detail");
    int32_t count = 0;
    EXPECT_EQ(rows->GetInt32(AD_TEXT("count"), &count), S_OK);
    EXPECT_EQ(count, 12);
    IHostRecordset* none = nullptr;
    // The number replaces the default name instead of adding a second table, so Table_1000_Detail
    // does not exist here.
    EXPECT_EQ(database->ExecuteQuery(AD_TEXT("SELECT * FROM Table_1000_Detail"), &none), E_HOSTKIT_SQL);
    EXPECT_EQ(database->ExecuteScript("DELETE FROM Table_7_Detail WHERE ApplicationID = 3001"), S_OK)
        << "ReadWrite leaves the sample writable";
}

TEST(SampleCatalogueOpen, RefusesNumbersThatCannotNameADetailTable) {
    // 1002 would give the detail table the name of the string table, Table_1002_Detail; -5 is
    // negative.
    for (int32_t number : {1002, -5}) {
        SCOPED_TRACE(number);
        // Starts from a junk pointer, so the null check below proves that a refused open clears
        // the output itself.
        SqliteDatabase* database = reinterpret_cast<SqliteDatabase*>(0xdeadbeef);
        std::string error;
        EXPECT_EQ(OpenSampleCatalogue(number, OpenMode::ReadOnly, &database, &error), E_INVALIDARG);
        EXPECT_EQ(database, nullptr);
        EXPECT_NE(error.find(std::to_string(number)), std::string::npos) << error;
        EXPECT_EQ(SampleCatalogueSql(number), "");
    }
}

}  // namespace
