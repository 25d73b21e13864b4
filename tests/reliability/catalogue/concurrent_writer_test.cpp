// A concurrent writer: a child process (this program started again, so that
// it runs on Windows too) commits to the catalogue again and again (every
// text and version rewritten with the commit's number, two applications and
// their packages deleted and inserted again), in rollback and WAL modes,
// while this process runs the whole session in a loop, each query in the
// kit's read transaction with its default busy timeout. Every query must see
// one commit's state (every text of every record carries the same commit
// number), lose no ID and meet no kit failure, and answer the healthy values
// once the numbers are taken off.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <set>
#include <string>

#include "appdetail/hostkit/sqlite_database.h"
#include "appdetail/hostkit/text.h"
#include "catalogue_files.h"
#include "catalogue_session.h"
#include "self_process.h"
#include "support/module_loader.h"

namespace reliability {
namespace {

using appdetail::hostkit::OpenMode;
using appdetail::hostkit::SqliteDatabase;
using appdetail::hostkit::WideText;

// One commit: texts and versions get " #<commit>" in place of the last one,
// and 3001 and 3004 (with their packages) are deleted and put back.
std::string CommitScript(int commit) {
    const std::string tag = "' #" + std::to_string(commit) + "'";
    auto retag = [&](const char* column) {
        return std::string(column) + " = CASE WHEN instr(" + column + ", ' #') > 0 THEN substr(" + column +
               ", 1, instr(" + column + ", ' #') - 1) ELSE " + column + " END || " + tag;
    };
    return "BEGIN IMMEDIATE;"
           "UPDATE Table_1002_Detail SET " +
           retag("String") +
           ";"
           "UPDATE Table_1000_Detail SET " +
           retag("Version") +
           ";"
           "CREATE TEMP TABLE IF NOT EXISTS kept_detail AS SELECT * FROM Table_1000_Detail WHERE 0;"
           "CREATE TEMP TABLE IF NOT EXISTS kept_packages AS SELECT * FROM Table_1001_Detail_Ext WHERE 0;"
           "DELETE FROM kept_detail; DELETE FROM kept_packages;"
           "INSERT INTO kept_detail SELECT * FROM Table_1000_Detail WHERE ApplicationID IN (3001, 3004);"
           "INSERT INTO kept_packages SELECT * FROM Table_1001_Detail_Ext WHERE ApplicationID IN (3001, 3004);"
           "DELETE FROM Table_1001_Detail_Ext WHERE ApplicationID IN (3001, 3004);"
           "DELETE FROM Table_1000_Detail WHERE ApplicationID IN (3001, 3004);"
           "INSERT INTO Table_1000_Detail SELECT * FROM kept_detail;"
           "INSERT INTO Table_1001_Detail_Ext SELECT * FROM kept_packages;"
           "COMMIT;";
}

// The child's environment variable naming the folder of the catalogue.
constexpr char kWriterFolder[] = "APPDETAIL_WRITER_FOLDER";

// The writer process: commits once for every byte on its standard input
// until the input ends, then writes the number of commits to the folder's
// `commits` file. Any failure ends it with 1.
int Writer(const std::string& folder) {
    SqliteDatabase* database = nullptr;
    std::string error;
    if (SqliteDatabase::OpenFile((folder + "/catalogue.db").c_str(), OpenMode::ReadWrite, &database, &error) < 0) {
        std::fprintf(stderr, "writer: %s\n", error.c_str());
        return 1;
    }
    int commits = 0;
    while (std::fgetc(stdin) != EOF) {
        if (database->ExecuteScript(CommitScript(commits + 1).c_str()) < 0) {
            std::fprintf(stderr, "writer: %s\n", database->LastError().c_str());
            database->Release();
            return 1;
        }
        ++commits;
    }
    database->Release();
    std::ofstream(folder + "/commits") << commits;
    return 0;
}

// Takes " #<n>" off a text, noting n; false when a text carries none.
bool Untag(std::optional<WideText>* text, std::set<std::string>* tags) {
    if (!*text) return true;
    std::string utf8 = appdetail::hostkit::ToUtf8(**text);
    const size_t at = utf8.rfind(" #");
    if (at == std::string::npos) return false;
    tags->insert(utf8.substr(at + 2));
    **text = appdetail::hostkit::ToUtf16(utf8.substr(0, at));
    return true;
}

class ConcurrentWriter : public testing::TestWithParam<const char*> {};

TEST_P(ConcurrentWriter, EveryQuerySeesOneCommitAndLosesNothing) {
    testing_support::LoadedModule module(testing_support::BuiltModulePath());
    ASSERT_TRUE(module.loaded()) << module.error();
    const std::string folder = FreshFolder(std::string("writer-") + GetParam());
    const std::string path = folder + "/catalogue.db";
    ASSERT_EQ(MakeSampleCatalogue(path, GetParam()), "");
    const SessionOutcome healthy = RunSession(module.factory(), path);
    ASSERT_EQ(healthy.kitFailures, 0) << Describe({}, healthy);

    // The writer commits once for every byte it reads and waits while there
    // is none: this process paces it, a few commits per query, and ends it by
    // closing its input.
    SelfProcess writer(kWriterFolder, folder);
    ASSERT_TRUE(writer.started()) << "cannot start the writer";

    const int queries = CountFromEnvironment("APPDETAIL_WRITER_QUERIES", 150);
    SessionRequest request;
    request.busyTimeoutMilliseconds = appdetail::hostkit::kDefaultBusyTimeoutMilliseconds;
    std::set<std::string> seen;
    int failures = 0;
    for (int q = 0; q < queries; ++q) {
        // Room for a few commits between queries.
        const char go[4] = {1, 1, 1, 1};
        ASSERT_TRUE(writer.Send(go, sizeof go)) << "the writer ended early";
        SessionOutcome run = RunSession(module.factory(), path, request);
        std::set<std::string> tags;
        bool tagged = true;
        for (ApplicationValues& record : run.records) {
            tagged = Untag(&record.name, &tags) && Untag(&record.company, &tags) && Untag(&record.version, &tags) &&
                     Untag(&record.description, &tags) && tagged;
        }
        if (run.kitFailures != 0) ++failures;
        const std::vector<std::string> violations = Classify(healthy, run, request);
        ASSERT_TRUE(violations.empty()) << "query " << q << ":\n" << Describe(violations, run);
        ASSERT_EQ(run.kitFailures, 0) << "query " << q << ": " << Describe({}, run);
        ASSERT_EQ(run.records.size(), healthy.records.size()) << "query " << q;
        ASSERT_LE(tags.size(), 1u) << "query " << q << " saw texts of several commits";
        ASSERT_TRUE(tagged || tags.empty()) << "query " << q << " saw texts before and after a commit";
        seen.insert(tags.begin(), tags.end());
    }
    ASSERT_EQ(writer.Finish(), 0) << "the writer failed";
    int commits = 0;
    std::ifstream(folder + "/commits") >> commits;
    EXPECT_GT(commits, queries / 2);
    EXPECT_GT(seen.size(), 10u) << "the queries hardly met the writer";
    std::printf(
        "[ figures  ] %s: %d queries, %d writer commits, %zu commit states seen, %d queries with kit failures\n",
        GetParam(), queries, commits, seen.size(), failures);
}

INSTANTIATE_TEST_SUITE_P(JournalModes, ConcurrentWriter, testing::Values("delete", "wal"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param == std::string("wal") ? "Wal" : "Rollback");
                         });

}  // namespace
}  // namespace reliability

// The same program is the writer when started with the writer's variable.
int main(int argc, char** argv) {
    if (const char* folder = std::getenv(reliability::kWriterFolder)) return reliability::Writer(folder);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
