// What each missing ID stands for, named from a small catalogue: the fields
// that refer to a string, bounded; NULL and text values that refer to
// nothing; a row that appeared since; a catalogue without the table.
#include "report/missing_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "appdetail/hostkit/sqlite_database.h"
#include "appdetail/ref_ptr.h"

namespace {

using appdetail::RefPtr;
using appdetail::host::MissingData;
using appdetail::host::MissingNameLines;
using appdetail::host::NameMissingData;
using appdetail::hostkit::SqliteDatabase;

// String 50 is referred to by seven fields of six rows; 60 by a Company
// stored as text ('60', which GetInt32 refuses: no reference) and by
// nothing else; application 3 has a row.
constexpr const char* kCatalogue =
    "CREATE TABLE Table_7_Detail (ApplicationID INTEGER PRIMARY KEY, Name, Company, Description);"
    "INSERT INTO Table_7_Detail VALUES (1, 50, 50, NULL), (2, 51, '60', 50), (3, 50, 0, 0), (4, 50, 0, 0),"
    " (5, 50, 0, 0), (6, 50, 0, 0);";

RefPtr<SqliteDatabase> Open(const char* script) {
    SqliteDatabase* raw = nullptr;
    std::string error;
    EXPECT_EQ(SqliteDatabase::OpenMemory(script, appdetail::hostkit::OpenMode::ReadOnly, &raw, &error), S_OK) << error;
    return RefPtr<SqliteDatabase>::adopt(raw);
}

MissingData Missing(std::vector<int32_t> applications, std::vector<int32_t> strings) {
    MissingData missing;
    missing.applications = std::move(applications);
    missing.strings = std::move(strings);
    return missing;
}

TEST(MissingNames, NamesWhatRefersToEachIdOnce) {
    RefPtr<SqliteDatabase> database = Open(kCatalogue);
    const MissingData missing = Missing({9999, 3, 9999}, {60, 50, 60, 51});
    const struct {
        const char* label;
        const std::vector<int32_t>* candidates;
        std::vector<std::string> lines;
    } cases[] = {
        {"the whole table",
         nullptr,
         {"9999: no row in Table_7_Detail", "3: the catalogue has a row for it in Table_7_Detail now",
          "60: no detail row refers to it",
          "50: Name of 1, Company of 1, Description of 2, Name of 3, Name of 4, and 2 more", "51: Name of 2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(MissingNameLines(NameMissingData(database.get(), 7, missing, c.candidates)), c.lines);
    }
    // Only the rows of the applications known to refer to them.
    const std::vector<int32_t> referrers = {2, 2};
    EXPECT_EQ(MissingNameLines(NameMissingData(database.get(), 7, Missing({}, {50, 51}), &referrers)),
              (std::vector<std::string>{"50: Description of 2", "51: Name of 2"}));
}

TEST(MissingNames, ACatalogueWithoutTheTableSaysSo) {
    RefPtr<SqliteDatabase> database = Open(kCatalogue);
    EXPECT_EQ(MissingNameLines(NameMissingData(database.get(), 8, Missing({1}, {50}), nullptr)),
              (std::vector<std::string>{"1: the catalogue has no table Table_8_Detail",
                                        "50: the catalogue has no table Table_8_Detail"}));
}

TEST(MissingNames, NamesAThousandOfEachAndCountsTheRest) {
    RefPtr<SqliteDatabase> database = Open(kCatalogue);
    MissingData missing;
    for (int32_t id = 10000; id < 11005; ++id) missing.applications.push_back(id);
    const auto names = NameMissingData(database.get(), 7, missing, nullptr);
    EXPECT_EQ(names.applications.size(), 1000u);
    EXPECT_EQ(names.unnamedApplications, 5u);
    EXPECT_EQ(MissingNameLines(names).back(),
              "not named: 5 application IDs and 0 string IDs past the first 1000 of each");
}

}  // namespace
