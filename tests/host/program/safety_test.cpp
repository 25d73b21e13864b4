// The built appdetail-host as an unlucky user or an attacker would run it:
// no file is destroyed, no ID is lost without a word, no value is misread,
// numbers and text mean one thing, and every run ends in bounded time with
// one clear line when it fails.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "program_runner.h"

namespace {

using host_program_test::ProgramRun;
using host_program_test::RunProgram;
using host_program_test::ScratchFolder;
using host_program_test::Stdout;
using nlohmann::json;

constexpr const char* kSchema =
    "CREATE TABLE Table_1000_Detail (ApplicationID INTEGER PRIMARY KEY, Name, Company, Version, IconURL, "
    "ReleaseDate, OrderIndex, Description, PriceUnit, Price, DetailURL);"
    "CREATE TABLE Table_1002_Detail (StringID, Language, String, PRIMARY KEY (StringID, Language));"
    "CREATE TABLE Table_1001_Detail_Ext (ApplicationID, Language, Size, InstallMethod, PackageURL, InstallSize, "
    "ConfigString);"
    "CREATE INDEX Packages ON Table_1001_Detail_Ext (ApplicationID);";

class Safety : public ::testing::Test {
protected:
    ProgramRun Run(const std::vector<std::string>& arguments, const std::string& input = std::string(),
                   Stdout to = Stdout::File) {
        return RunProgram(folder_, arguments, input, to);
    }

    // A catalogue file made by SQLite itself from `sql` after kSchema.
    std::string Catalogue(const std::string& name, const std::string& sql, const char* schema = kSchema) {
        const std::string script = folder_.Write(name + ".sql", std::string(schema) + sql);
        const std::string command = "sqlite3 '" + folder_.File(name) + "' < '" + script + "'";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return name;
    }

    bool Exists(const std::string& name) const { return std::filesystem::exists(folder_.File(name)); }

    ScratchFolder folder_;
};

// --- 1. No file is ever destroyed ------------------------------------------

TEST_F(Safety, SaveReportNeverDestroysAFile) {
    ASSERT_EQ(Run({"catalogue", "create", "cat.db"}).exitCode, 0);
    const std::string catalogue = folder_.Read("cat.db");
    folder_.Write("ids.txt", "3001\n9999\n");
    folder_.Write("old.bin", "old");
    const struct {
        const char* label;
        std::vector<std::string> arguments;
        int exitCode;
        const char* text;
    } cases[] = {
        {"the catalogue read", {"query", "--db", "cat.db", "--save-report", "cat.db", "9999"}, 2, "never overwritten"},
        {"the catalogue read, with --force", {"query", "--db", "cat.db", "--force", "--save-report", "./cat.db", "1"},
         2, "never overwritten"},
        {"the ID list read", {"query", "--ids", "ids.txt", "--force", "--save-report", "ids.txt"}, 2,
         "never overwritten"},
        {"an existing file", {"query", "--save-report", "old.bin", "3001"}, 2, "exists already; --force replaces it"},
        {"standard output", {"query", "--save-report", "-", "3001"}, 2, "not '-'"},
        {"a missing folder", {"query", "--save-report", "no/such/r.bin", "9999"}, 1, "No such file or directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const ProgramRun run = Run(c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_EQ(run.ErrLines().size(), 1u) << run.err;
        EXPECT_NE(run.err.find(c.text), std::string::npos) << run.err;
    }
    EXPECT_EQ(folder_.Read("cat.db"), catalogue);
    EXPECT_EQ(folder_.Read("ids.txt"), "3001\n9999\n");
    EXPECT_EQ(folder_.Read("old.bin"), "old");

    const ProgramRun forced = Run({"query", "--save-report", "old.bin", "--force", "9999"});
    EXPECT_EQ(forced.exitCode, 0) << forced.err;
    EXPECT_EQ(folder_.Read("old.bin").size(), 56u) << "one message for one missing ID";
}

TEST_F(Safety, CatalogueCreateTakesAPlainPathAndNeverAltersAFile) {
    ASSERT_EQ(Run({"catalogue", "create", "other.db"}).exitCode, 0);
    const std::string other = folder_.Read("other.db");
    const ProgramRun uri = Run({"catalogue", "create", "file:other.db"});
    EXPECT_EQ(uri.exitCode, 0) << uri.err;
    EXPECT_EQ(folder_.Read("other.db"), other) << "'file:other.db' is a file of that name, not other.db";
    EXPECT_TRUE(Exists("file:other.db"));

    const ProgramRun again = Run({"catalogue", "create", "other.db"});
    EXPECT_EQ(again.exitCode, 2);
    EXPECT_NE(again.err.find("exists already"), std::string::npos) << again.err;
    EXPECT_EQ(folder_.Read("other.db"), other);

    const ProgramRun empty = Run({"catalogue", "create", ""});
    EXPECT_EQ(empty.exitCode, 2);
    EXPECT_EQ(empty.out, "");
    EXPECT_NE(empty.err.find("the file name is empty"), std::string::npos) << empty.err;

    const ProgramRun nowhere = Run({"catalogue", "create", "no/such/new.db"});
    EXPECT_EQ(nowhere.exitCode, 1);
    EXPECT_NE(nowhere.err.find("No such file or directory"), std::string::npos) << nowhere.err;
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder_.path()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{".stderr", ".stdin", ".stdout", "file:other.db", "other.db"}))
        << "no temporary file is left";
}

TEST_F(Safety, EveryWriteToStandardOutputIsChecked) {
    ASSERT_EQ(Run({"catalogue", "create", "c.db"}).exitCode, 0);
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"query", "3001"}, {"query", "--json", "3001"}, {"catalogue", "check", "c.db"}}) {
        SCOPED_TRACE(arguments[1]);
        const ProgramRun full = Run(arguments, "", Stdout::FullDisk);
        EXPECT_EQ(full.exitCode, 1);
        EXPECT_EQ(full.err, "appdetail-host: cannot write to standard output: No space left on device\n");
        const ProgramRun closed = Run(arguments, "", Stdout::ClosedPipe);
        EXPECT_EQ(closed.exitCode, 0) << "a reader that went away ends the run as it would have ended";
        EXPECT_EQ(closed.err, "");
    }
    folder_.Write("ids.txt", "");
    const ProgramRun decoded = Run({"report", "decode", "ids.txt"}, "", Stdout::FullDisk);
    EXPECT_EQ(decoded.exitCode, 1);
}

// --- 2. Every requested ID is accounted for -------------------------------

TEST_F(Safety, AnIdWhoseRowQueryFailsIsListedAsUnanswered) {
    // Reading row 2 fails inside SQLite (an integer overflow in a generated
    // column), as a corrupt page or a lock would.
    // (Added after the rows, so that no insert computes it.)
    Catalogue("broken.db", "INSERT INTO Table_1000_Detail VALUES (1, 0, 0, 0), (2, 0, 0, 0), (3, 0, 0, 0);"
                           "ALTER TABLE Table_1000_Detail ADD COLUMN Version GENERATED ALWAYS AS "
                           "(CASE WHEN ApplicationID = 2 THEN abs(-9223372036854775807 - 1) END) VIRTUAL;",
              "CREATE TABLE Table_1000_Detail (ApplicationID INTEGER PRIMARY KEY, Name, Company, Description);");
    const ProgramRun text = Run({"query", "--db", "broken.db", "1", "2", "3", "4"});
    EXPECT_EQ(text.exitCode, 1);
    EXPECT_NE(text.out.find("Found: 2 of 4\n"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("\nUnanswered: 1 application ID, neither found nor reported missing"), std::string::npos)
        << text.out;
    EXPECT_NE(text.out.find("\n  2             statement fails to step: integer overflow"), std::string::npos)
        << text.out;
    ASSERT_EQ(text.ErrLines().size(), 1u) << text.err;
    EXPECT_NE(text.err.find("1 of 4 IDs unanswered, the first because: statement fails to step: integer overflow"),
              std::string::npos)
        << text.err;

    const ProgramRun run = Run({"query", "--json", "--db", "broken.db", "1", "2", "3", "4"});
    EXPECT_EQ(run.exitCode, 1);
    const json document = json::parse(run.out);
    EXPECT_EQ(document["found"], 2);
    EXPECT_EQ(document["missingData"]["applications"], json::array({4}));
    ASSERT_EQ(document["unanswered"].size(), 1u);
    EXPECT_EQ(document["unanswered"][0]["id"], 2);
    EXPECT_NE(document["unanswered"][0]["reason"].get<std::string>().find("integer overflow"), std::string::npos);
    EXPECT_EQ(document["timedOut"], false);
}

TEST_F(Safety, TheTimeLimitStopsAQueryAndListsWhatIsLeft) {
    // Every lookup of string 7 walks a view over ten billion generated rows.
    Catalogue("slow.db", "INSERT INTO Table_1000_Detail VALUES (1, 7, 0, 'v', 'u', 1.0, 1, 0, 'EUR', 1.5, 'd'), "
                         "(2, 7, 0, 'v', 'u', 1.0, 1, 0, 'EUR', 1.5, 'd');",
              "CREATE TABLE Table_1000_Detail (ApplicationID INTEGER PRIMARY KEY, Name, Company, Version, IconURL, "
              "ReleaseDate, OrderIndex, Description, PriceUnit, Price, DetailURL);"
              "CREATE VIEW Table_1002_Detail AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
              "WHERE i < 10000000000) SELECT i + 100 AS StringID, 'en-US' AS Language, 'x' AS String FROM n;");
    const ProgramRun run = Run({"query", "--json", "--timeout", "1", "--db", "slow.db", "1", "2", "3"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("IDs unanswered, the time limit of 1 s ran out"), std::string::npos) << run.err;
    const json document = json::parse(run.out);
    EXPECT_EQ(document["timedOut"], true);
    ASSERT_FALSE(document["unanswered"].empty());
    EXPECT_EQ(document["unanswered"].back()["id"], 3);
    EXPECT_NE(document["unanswered"].back()["reason"].get<std::string>().find("time limit"), std::string::npos);
    ASSERT_FALSE(document["failedStatements"].empty());
    EXPECT_NE(document["failedStatements"][0]["error"].get<std::string>().find("interrupted"), std::string::npos);
}

TEST_F(Safety, NegativeTableNumbersAreRefusedEverywhere) {
    ASSERT_EQ(Run({"catalogue", "create", "c.db"}).exitCode, 0);
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"query", "--table", "-5", "3001"},
          {"query", "--db", "c.db", "--table", "-5", "3001"},
          {"catalogue", "create", "--table", "-5", "n.db"},
          {"catalogue", "check", "--table", "-5", "c.db"}}) {
        SCOPED_TRACE(arguments[0] + " " + arguments[1]);
        const ProgramRun run = Run(arguments);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "appdetail-host: --table -5: SQLite cannot name the table Table_-5_Detail in the "
                           "statements the module forms (the name is not quoted there); use 0 or more\n");
    }
    EXPECT_FALSE(Exists("n.db"));
}

// --- 3. Values are read strictly -------------------------------------------

TEST_F(Safety, ValuesOfTheWrongStorageClassShowAsAbsentAndFailTheCheck) {
    Catalogue("odd.db",
              "INSERT INTO Table_1000_Detail VALUES (1, 0, 0, 'v', 'u', 45000.0, 2.5, 0, 'EUR', 'free', 'd'), "
              "(2, 0, 0, 'v', 'u', 45000.0, 1, 0, 'EUR', 4.5, 'd');"
              "INSERT INTO Table_1001_Detail_Ext VALUES (1, NULL, 'big', 1, 'u', 9e999, 'c'), "
              "(2, NULL, x'00', 1, 'u', 1.5, 'c');");
    const ProgramRun run = Run({"query", "--json", "--packages", "--db", "odd.db", "1", "2"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const json document = json::parse(run.out);
    const json& one = document["records"][0];
    EXPECT_TRUE(one["Price"].is_null()) << "'free' is no price of 0";
    EXPECT_TRUE(one["OrderIndex"].is_null()) << "2.5 is no order index of 2";
    EXPECT_TRUE(one["Packages"][0]["Size"].is_null()) << "'big' is no size of 0";
    EXPECT_TRUE(one["Packages"][0]["InstallSize"].is_null()) << "infinity is no size of 8 EiB";
    EXPECT_EQ(document["records"][1]["Price"], 4.5);
    EXPECT_TRUE(document["records"][1]["Packages"][0]["InstallSize"].is_null());

    const ProgramRun check = Run({"catalogue", "check", "odd.db"});
    EXPECT_EQ(check.exitCode, 1);
    for (const char* line :
         {"    Table_1000_Detail.OrderIndex: 1 row the module cannot read (GetInt32 refuses", "first ID: 1\n",
          "    Table_1000_Detail.Price: 1 row the module cannot read (GetDouble refuses TEXT and BLOB",
          "    Table_1001_Detail_Ext.Size: 2 rows the module cannot read", "first IDs: 1, 2\n",
          "    Table_1001_Detail_Ext.InstallSize: 2 rows"})
        EXPECT_NE(check.out.find(line), std::string::npos) << line << "\n" << check.out;
    EXPECT_EQ(check.out.find("warning"), std::string::npos) << "every index is there: " << check.out;
    EXPECT_EQ(check.err, "appdetail-host: the catalogue 'odd.db' holds values the module cannot read (they show as "
                         "absent): Table_1000_Detail.OrderIndex (1 row), Table_1000_Detail.Price (1 row), "
                         "Table_1001_Detail_Ext.Size (2 rows), Table_1001_Detail_Ext.InstallSize (2 rows)\n");
}

TEST_F(Safety, CheckWarnsOfEveryMissingIndexButPassesTheFile) {
    Catalogue("plain.db", "",
              "CREATE TABLE Table_1000_Detail (ApplicationID, Name, Company, Version, IconURL, "
              "ReleaseDate, OrderIndex, Description, PriceUnit, Price, DetailURL);"
              "CREATE INDEX ByName ON Table_1000_Detail (Name, ApplicationID);"
              "CREATE TABLE Table_1002_Detail (StringID, Language, String);"
              "CREATE INDEX ByLanguage ON Table_1002_Detail (Language, StringID);"
              "CREATE TABLE Table_1001_Detail_Ext (ApplicationID, Language, Size, InstallMethod, PackageURL, "
              "InstallSize, ConfigString);");
    const ProgramRun check = Run({"catalogue", "check", "plain.db"});
    EXPECT_EQ(check.exitCode, 0) << check.err;
    for (const char* table : {"Table_1000_Detail (ApplicationID)", "Table_1002_Detail (StringID, Language)",
                              "Table_1001_Detail_Ext (ApplicationID)"})
        EXPECT_NE(check.out.find(std::string("    warning: no index on ") + table +
                                 ": every query reads the whole table, so a query costs IDs x rows\n"),
                  std::string::npos)
            << table << "\n" << check.out;
}

// --- 4. Numbers on the command line ----------------------------------------

TEST_F(Safety, NumbersAreDecimalEverywhereWithOneMessage) {
    const json table = json::parse(Run({"query", "--json", "--table", "01000", "--client-tag", "010", "3001", "9999"}).out);
    EXPECT_EQ(table["catalogue"]["detailTable"], "Table_1000_Detail");
    EXPECT_EQ(table["clientTag"], 10);
    EXPECT_EQ(table["missingData"]["clientTag"], 10);
    const struct {
        std::vector<std::string> arguments;
        const char* message;
    } cases[] = {
        {{"query", "0x10"}, "application ID '0x10' is not a decimal integer from -2147483648 to 2147483647"},
        {{"query", "--table", "0x10", "3001"}, "--table '0x10' is not a decimal integer from"},
        {{"query", "--client-tag", "0x10", "3001"}, "--client-tag '0x10' is not a decimal integer from 0 to 4294967295"},
        {{"query", "--table", "", "3001"}, "--table '' is not a decimal integer"},
        {{"query", "--client-tag", "", "3001"}, "--client-tag '' is not a decimal integer"},
        {{"query", "--timeout", "1.5", "3001"}, "--timeout '1.5' is not a decimal integer from 0 to 86400"},
        {{"query", "--busy-timeout", "-1", "3001"}, "--busy-timeout '-1' is not a decimal integer"},
        {{"query", ""}, "application ID '' is not a decimal integer"},
        {{"catalogue", "check", "--table", "1e3", "x.db"}, "--table '1e3' is not a decimal integer"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        const ProgramRun run = Run(c.arguments);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err.rfind(std::string("appdetail-host: ") + c.message, 0), 0u) << run.err;
    }
    for (const std::vector<std::string>& help :
         {std::vector<std::string>{"--help"}, {"query", "--help"}}) {
        const ProgramRun run = Run(help);
        EXPECT_EQ(run.exitCode, 0);
        for (const char* text : {"Numbers are decimal only", "--force", "must be valid UTF-8", "regular file",
                                 "Exit codes: 0 success: every ID answered", "1 runtime failure: an ID left",
                                 "2 usage error", "closed pipe"})
            EXPECT_NE(run.out.find(text), std::string::npos) << text << "\n" << run.out;
    }
    const ProgramRun version = Run({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out.rfind("appdetail-host ", 0), 0u) << version.out;
    EXPECT_EQ(version.out.back(), '\n');
}

TEST_F(Safety, ADashMeansStandardInputForIdsAndReports) {
    const ProgramRun ids = Run({"query", "--ids", "-", "--save-report", "r.bin"}, "\xEF\xBB\xBF" "3001\n9999\n");
    EXPECT_EQ(ids.exitCode, 0) << ids.err;
    EXPECT_NE(ids.out.find("Found: 1 of 2"), std::string::npos) << ids.out;
    const ProgramRun decoded = Run({"report", "decode", "-"}, folder_.Read("r.bin"));
    EXPECT_EQ(decoded.exitCode, 0) << decoded.err;
    EXPECT_NE(decoded.out.find("Report file -: 1 message, 56 bytes"), std::string::npos) << decoded.out;
}

// --- 5. Text -----------------------------------------------------------------

TEST_F(Safety, AnArgumentThatIsNotUtf8StopsTheRunBeforeAnything) {
    const ProgramRun run = Run({"query", "--json", "--save-report", "r.bin", "--lang", "\xff", "3001"});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "appdetail-host: argument 6 is not valid UTF-8: '\\x{FF}'\n");
    EXPECT_FALSE(Exists("r.bin")) << "no query ran, no file was written";
}

TEST_F(Safety, CatalogueTextCannotForgeALineAndJsonTellsInfinityFromAbsence) {
    Catalogue("text.db",
              "INSERT INTO Table_1000_Detail VALUES (1, 5, 0, 'v1' || char(10) || 'Result: S_OK', "
              "char(27) || '[2J', 9e999, 1, 0, 'EUR', 9e999, char(8233)), "
              "(2, 0, 0, 'v', 'u', NULL, 1, 0, 'EUR', NULL, 'd');"
              "INSERT INTO Table_1002_Detail VALUES (5, 'en-US', 'Name' || char(13) || char(55296) || 'x');");
    const ProgramRun text = Run({"query", "--db", "text.db", "1"});
    ASSERT_EQ(text.exitCode, 0) << text.err;
    EXPECT_NE(text.out.find("  Version       v1\\nResult: S_OK\n"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("  Icon URL      \\e[2J\n"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("  Detail URL    \\u{2029}\n"), std::string::npos) << text.out;
    EXPECT_EQ(text.out.find('\x1b'), std::string::npos);
    EXPECT_EQ(text.out.find('\r'), std::string::npos);
    EXPECT_NE(text.out.find("  Name          Name\\r\xEF\xBF\xBDx\n"), std::string::npos) << text.out;

    const ProgramRun run = Run({"query", "--json", "--db", "text.db", "1", "2"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const json document = json::parse(run.out);
    EXPECT_EQ(document["records"][0]["ReleaseDateValue"], "Infinity");
    EXPECT_EQ(document["records"][0]["Price"], "Infinity");
    EXPECT_TRUE(document["records"][1]["ReleaseDateValue"].is_null()) << "absent";
    EXPECT_TRUE(document["records"][1]["Price"].is_null()) << "absent";
    EXPECT_EQ(document["records"][0]["Version"], "v1\nResult: S_OK") << "JSON keeps the text as it is";
    EXPECT_EQ(document["records"][0]["Name"], "Name\r\xEF\xBF\xBDx") << "a lone surrogate is U+FFFD";
}

// --- 6. Bounded time, 7. Messages --------------------------------------------

TEST_F(Safety, OnlyARegularFileIsACatalogue) {
    ASSERT_EQ(mkfifo(folder_.File("fifo").c_str(), 0600), 0);
    ASSERT_EQ(mkdir(folder_.File("dir").c_str(), 0700), 0);
    const struct {
        const char* path;
        const char* kind;
    } cases[] = {{"fifo", "a FIFO"}, {"dir", "a folder"}, {"/dev/null", "a device"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        for (const char* command : {"query", "check"}) {
            const ProgramRun run = std::string(command) == "query" ? Run({"query", "--db", c.path, "3001"})
                                                                   : Run({"catalogue", "check", c.path});
            EXPECT_EQ(run.exitCode, 1);
            EXPECT_EQ(run.err, std::string("appdetail-host: cannot open catalogue '") + c.path + "': it is " + c.kind +
                                   ", not a regular file\n");
        }
    }
}

TEST_F(Safety, IdListErrorsNameTheFileAndLineAndShowTheLineSafely) {
    folder_.Write("nul.txt", std::string("3001\n30\0" "01\n", 10));
    folder_.Write("long.txt", std::string(10'000'000, '7') + "x\n");
    folder_.Write("utf16.txt", std::string("\xFF\xFE" "3\0" "0\0" "0\0" "1\0", 10));
    const struct {
        const char* file;
        std::string line;
    } cases[] = {
        {"nul.txt", "appdetail-host: 'nul.txt':2: application ID '30\\u{0000}01' is not a decimal integer from "
                    "-2147483648 to 2147483647"},
        {"long.txt", "appdetail-host: 'long.txt':1: application ID '" + std::string(40, '7') +
                         "...' is not a decimal integer from -2147483648 to 2147483647"},
        {"utf16.txt", "appdetail-host: 'utf16.txt': the ID list is UTF-16 text; save it as UTF-8 (or ASCII), one ID "
                      "per line"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const ProgramRun run = Run({"query", "--ids", c.file});
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.err, c.line + "\n");
    }
    const ProgramRun folder = Run({"query", "--ids", "."});
    EXPECT_EQ(folder.err, "appdetail-host: cannot read the ID list '.': Is a directory\n");
    const ProgramRun decode = Run({"report", "decode", "."});
    EXPECT_EQ(decode.err, "appdetail-host: cannot read the report file '.': Is a directory\n");
}

}  // namespace
