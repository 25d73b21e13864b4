// What a query saves and says when the catalogue cannot answer it as asked:
// a run that fails (exit 1) saves no report under the final name and says
// so; a file without a table is no catalogue; a detail table named in
// another case is named in a warning, by the query and by catalogue check.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "appdetail/hostkit/sqlite_database.h"
#include "catalogue/catalogue.h"
#include "program_runner.h"

namespace {

using appdetail::hostkit::OpenMode;
using appdetail::hostkit::SqliteDatabase;
using host_program_test::ProgramRun;
using host_program_test::RunProgram;

class FailedRun : public ::testing::Test {
protected:
    // Runs `sql` on the file `name` (made when missing).
    void Change(const std::string& name, const std::string& sql) {
        SqliteDatabase* raw = nullptr;
        ASSERT_EQ(SqliteDatabase::OpenFile(folder_.File(name).c_str(), OpenMode::Create, &raw, nullptr), S_OK);
        EXPECT_GE(raw->ExecuteScript(sql.c_str()), 0) << raw->LastError();
        raw->Release();
    }

    bool Exists(const std::string& name) const {
        return std::filesystem::exists(std::filesystem::u8path(folder_.File(name)));
    }

    host_program_test::ScratchFolder folder_;
};

TEST_F(FailedRun, AFailedRunSavesNoReportAndSaysSo) {
    ASSERT_EQ(RunProgram(folder_, {"catalogue", "create", "c.db"}).exitCode, 0);
    // 3002's row holds a value longer than the limit: its row query fails.
    Change("c.db", "UPDATE Table_1000_Detail SET Version = hex(zeroblob(10000)) WHERE ApplicationID = 3002;");
    folder_.Write("old.bin", "old report");
    const struct {
        const char* label;
        std::vector<std::string> arguments;
        const char* name;
        const char* kept;  // the file's content after the run, or null for none
    } cases[] = {
        {"a new file", {"--save-report", "r.bin"}, "r.bin", nullptr},
        {"an existing file, with --force", {"--save-report", "old.bin", "--force"}, "old.bin", "old report"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<std::string> arguments = {"query", "--db", "c.db", "--value-limit", "10000"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        arguments.insert(arguments.end(), {"3001", "3002", "9999"});
        const ProgramRun run = RunProgram(folder_, arguments);
        EXPECT_EQ(run.exitCode, 1);
        ASSERT_EQ(run.ErrLines().size(), 2u) << run.err;
        EXPECT_EQ(run.ErrLines()[0], std::string("appdetail-host: the report file '") + c.name +
                                         "' is not saved, since the run failed; nothing was written");
        EXPECT_EQ(run.ErrLines()[1].rfind("appdetail-host: 1 of 3 IDs unanswered", 0), 0u) << run.err;
        if (c.kept == nullptr)
            EXPECT_FALSE(Exists(c.name));
        else
            EXPECT_EQ(folder_.Read(c.name), c.kept);
    }
    // The same query, answered whole, saves its report.
    const ProgramRun whole = RunProgram(folder_, {"query", "--db", "c.db", "--save-report", "r.bin", "3001", "9999"});
    EXPECT_EQ(whole.exitCode, 0) << whole.err;
    EXPECT_EQ(folder_.Read("r.bin").size(), 56u) << "one message for one missing ID";
}

TEST_F(FailedRun, AFileWithoutATableIsNoCatalogue) {
    folder_.Write("zero.db", "");
    Change("empty.db", "PRAGMA user_version = 7;");
    for (const char* name : {"zero.db", "empty.db"}) {
        SCOPED_TRACE(name);
        const ProgramRun run = RunProgram(folder_, {"query", "--db", name, "--save-report", "r.bin", "3001"});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, std::string("appdetail-host: the catalogue '") + name +
                               "' holds no table at all (an empty file or database), so it is no catalogue; nothing "
                               "was queried and no report saved\n");
        EXPECT_FALSE(Exists("r.bin"));
    }
    // Nor does report decode name a report's IDs from it.
    ASSERT_EQ(RunProgram(folder_, {"query", "--save-report", "sample.bin", "9999"}).exitCode, 0);
    for (const char* name : {"zero.db", "empty.db"}) {
        SCOPED_TRACE(name);
        const ProgramRun run = RunProgram(folder_, {"report", "decode", "sample.bin", "--db", name});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, std::string("appdetail-host: the catalogue '") + name +
                               "' holds no table at all (an empty file or database), so it is no catalogue; nothing "
                               "was named\n");
    }
}

TEST_F(FailedRun, ADetailTableInAnotherCaseIsNamed) {
    Change("case.db",
           "CREATE TABLE TABLE_1000_DETAIL (ApplicationID INTEGER PRIMARY KEY, Name);"
           "INSERT INTO TABLE_1000_DETAIL VALUES (3001, 1);");
    const ProgramRun run = RunProgram(folder_, {"query", "--db", "case.db", "3001"});
    EXPECT_EQ(run.exitCode, 0) << "the module answers: every ID is missing";
    EXPECT_EQ(run.ErrLines().at(0),
              "appdetail-host: warning: the catalogue has no table Table_1000_Detail, only TABLE_1000_DETAIL, which "
              "the module does not find (it compares table names exactly), so every ID is reported missing (rename "
              "the table to Table_1000_Detail)");

    const ProgramRun check = RunProgram(folder_, {"catalogue", "check", "case.db"});
    EXPECT_EQ(check.exitCode, 1);
    EXPECT_NE(check.out.find("Table_1000_Detail       application details  absent; warning: there is "
                             "TABLE_1000_DETAIL, which the module does not find (it compares table names exactly)\n"),
              std::string::npos)
        << check.out;
    EXPECT_NE(check.out.find("Table_1002_Detail       localized strings    absent\n"), std::string::npos)
        << "a table absent in every case says no more";
}

}  // namespace
