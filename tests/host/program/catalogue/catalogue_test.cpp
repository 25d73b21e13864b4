// The catalogue commands in-process: the sample written to a file, and the
// check of what a catalogue holds against what the module reads.
#include "catalogue/catalogue.h"

#include <gtest/gtest.h>

#include "appdetail/hostkit/sample_catalogue.h"
#include "cli/errors.h"
#include "program_runner.h"

namespace {

namespace sample = appdetail::hostkit::sample;
using appdetail::host::CheckCatalogue;
using appdetail::host::CreateCatalogueFile;
using appdetail::host::MissingParts;
using appdetail::host::OpenCatalogue;
using appdetail::host::RuntimeFailure;
using appdetail::host::TableCheck;
using appdetail::host::UsageError;
using appdetail::hostkit::OpenMode;
using appdetail::hostkit::SqliteDatabase;

// GoogleTest builds a fresh fixture for each test, so each test works in its own scratch folder
// and finds no file another test left.
class Catalogue : public ::testing::Test {
protected:
    host_program_test::ScratchFolder folder_;
};

TEST_F(Catalogue, CreatedFileHoldsTheSampleAndChecksComplete) {
    const std::string path = folder_.File("c.db");
    CreateCatalogueFile(path, 1000, false);
    // The number passed here must be the one the file was created with, because it picks the table
    // names: 1000 gives Table_1000_Detail, Table_1002_Detail and Table_1001_Detail_Ext.
    auto database = OpenCatalogue(path, 1000);
    const std::vector<TableCheck> checks = CheckCatalogue(database.get(), 1000);
    // An ASSERT, because the indexing below would read past the end of a shorter list. The results
    // come in a fixed order, with the 1002 table ahead of the 1001 one.
    ASSERT_EQ(checks.size(), 3u);
    EXPECT_EQ(checks[0].name, "Table_1000_Detail");
    EXPECT_EQ(checks[0].rows, static_cast<int64_t>(std::size(sample::kApplicationIds)));
    EXPECT_EQ(checks[1].name, "Table_1002_Detail");
    EXPECT_EQ(checks[2].name, "Table_1001_Detail_Ext");
    EXPECT_EQ(checks[2].rows, sample::kPackageCount);
    for (const TableCheck& check : checks) {
        SCOPED_TRACE(check.name);
        EXPECT_TRUE(check.present);
        EXPECT_TRUE(check.missingColumns.empty());
    }
    // An empty string is how MissingParts says that every table and column was found.
    EXPECT_EQ(MissingParts(checks), "");
}

TEST_F(Catalogue, CheckNamesMissingTablesAndColumns) {
    const std::string path = folder_.File("partial.db");
    {
        SqliteDatabase* raw = nullptr;
        // A bare file built by hand, since CreateCatalogueFile would write the complete tables. On
        // failure the ASSERT leaves the test at once, so the script below never runs on a null
        // pointer.
        ASSERT_EQ(SqliteDatabase::OpenFile(path.c_str(), OpenMode::Create, &raw, nullptr), S_OK);
        // Column names compare without regard to case, as SQLite's do.
        EXPECT_EQ(raw->ExecuteScript("CREATE TABLE Table_1000_Detail (applicationid INTEGER, NAME INTEGER);"
                                     "INSERT INTO Table_1000_Detail VALUES (1, 2), (3, 4);"
                                     "CREATE TABLE Table_1001_Detail_Ext (ApplicationID, Language, Size, "
                                     "InstallMethod, PackageURL, InstallSize);"),
                  S_OK);
        // No RefPtr holds this object, so its reference is given up by hand, before OpenCatalogue
        // opens the same path.
        raw->Release();
    }
    auto database = OpenCatalogue(path, 1000);
    const std::vector<TableCheck> checks = CheckCatalogue(database.get(), 1000);
    // Rows are counted even in a table that lacks columns: the script inserted (1, 2) and (3, 4),
    // hence 2.
    EXPECT_EQ(checks[0].rows, 2);
    // "applicationid" and "NAME" satisfy ApplicationID and Name, so neither is listed. The order
    // of the other nine matters, since vectors compare element by element.
    EXPECT_EQ(checks[0].missingColumns,
              (std::vector<std::string>{"Company", "Version", "IconURL", "ReleaseDate", "OrderIndex", "Description",
                                        "PriceUnit", "Price", "DetailURL"}));
    EXPECT_FALSE(checks[1].present);
    // A table that exists but is empty has 0 rows and still has its columns checked.
    EXPECT_EQ(checks[2].rows, 0);
    EXPECT_EQ(checks[2].missingColumns, std::vector<std::string>{"ConfigString"});
    // A search with rfind from position 0 can match only at the start, so this tests a prefix.
    EXPECT_EQ(MissingParts(checks).rfind("column Table_1000_Detail.Company, column Table_1000_Detail.Version", 0), 0u);
    // Parts follow the order of the checks. A table that is absent altogether is one "table"
    // entry, with none of its columns listed.
    EXPECT_NE(MissingParts(checks).find("table Table_1002_Detail, column Table_1001_Detail_Ext.ConfigString"),
              std::string::npos);
}

TEST_F(Catalogue, CreateRefusesAnExistingFileAndAnUnusableNumber) {
    // The content is plain text, so reading it back below shows that the refusal left the file
    // untouched.
    const std::string path = folder_.Write("taken.db", "keep me");
    // Refused before anything is written, as every output file is: a usage error.
    EXPECT_THROW(CreateCatalogueFile(path, 1000, false), UsageError);
    EXPECT_EQ(folder_.Read("taken.db"), "keep me");
    EXPECT_THROW(CreateCatalogueFile(folder_.File("new.db"), 1002, false), UsageError);
    // A path that cannot be created is a RuntimeFailure, unlike the taken path and the unusable
    // number above, which are usage errors.
    EXPECT_THROW(CreateCatalogueFile(folder_.File("no/such/folder/new.db"), 1000, false), RuntimeFailure);
}

TEST_F(Catalogue, OpenRefusesWhatIsNoCatalogue) {
    EXPECT_THROW(OpenCatalogue(folder_.File("absent.db"), 1000), RuntimeFailure);
    EXPECT_THROW(OpenCatalogue(folder_.Write("text.db", "not SQLite at all, just some text"), 1000), RuntimeFailure);
    // A bad number is refused as a usage error, not as a failure to open, so callers can tell the
    // two apart.
    EXPECT_THROW(OpenCatalogue("", -1), UsageError) << "the sample cannot have a negative table";
    EXPECT_TRUE(OpenCatalogue("", 7)) << "the sample takes any usable number";
}

}  // namespace
