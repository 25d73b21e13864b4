// SqliteDatabase's bounds around a host's query: plain paths only, the busy
// timeout that lets a writer's short transaction pass, one read transaction
// that keeps a query on one state of the file, and the time limit.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "kit_test_support.h"

namespace {

using appdetail::hostkit::E_HOSTKIT_OPEN;
using appdetail::hostkit::E_HOSTKIT_SQL;
using hostkit_test::OpenMemory;
using hostkit_test::OpenMode;
using hostkit_test::Query;
using hostkit_test::RefPtr;
using hostkit_test::SqliteDatabase;

// Each test gets a fresh working directory, so relative names such as "c.db" reach SQLite
// unchanged and leave nothing behind. The current directory belongs to the whole process, so two
// of these tests must not run in parallel threads.
class Folder : public ::testing::Test {
protected:
    void SetUp() override {
        // Saved before anything can fail: googletest runs TearDown even after a failed ASSERT in
        // SetUp, and it needs a folder to return to.
        started_ = std::filesystem::current_path();
        std::random_device random;
        folder_ = std::filesystem::path(::testing::TempDir()) / ("hostkit-bounds-" + std::to_string(random()));
        // create_directory answers false for a folder that already exists, so a repeated random
        // number fails here instead of sharing another run's files.
        ASSERT_TRUE(std::filesystem::create_directory(folder_));
        std::filesystem::current_path(folder_);  // relative names land here
    }
    void TearDown() override {
        std::filesystem::current_path(started_);  // Windows removes no folder in use
        std::filesystem::remove_all(folder_);
    }

    RefPtr<SqliteDatabase> Open(const std::string& path, OpenMode mode) {
        SqliteDatabase* database = nullptr;
        std::string error;
        EXPECT_EQ(SqliteDatabase::OpenFile(path.c_str(), mode, &database, &error), S_OK) << error;
        // adopt takes over the reference OpenFile handed out without adding one. After a failed
        // open the pointer is null, so the caller gets an empty RefPtr along with the recorded
        // failure.
        return RefPtr<SqliteDatabase>::adopt(database);
    }

    // c.db with table t, a reader on it, and a writer on its own raw
    // connection (as another program would be) inside an exclusive
    // transaction that has not committed yet.
    sqlite3* LockedByAWriter(RefPtr<SqliteDatabase>* reader) {
        RefPtr<SqliteDatabase> setup = Open("c.db", OpenMode::Create);
        EXPECT_EQ(setup->ExecuteScript("CREATE TABLE t (n); INSERT INTO t VALUES (1);"), S_OK);
        // Row 1 is committed and the setup connection gone before the writer asks for its
        // exclusive lock.
        setup.reset();
        *reader = Open("c.db", OpenMode::ReadOnly);
        // The reader is opened first because OpenFile already reads the file, as its "file is not
        // a database" error shows, and would meet the writer's lock.
        sqlite3* writer = nullptr;
        EXPECT_EQ(sqlite3_open("c.db", &writer), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(writer, "BEGIN EXCLUSIVE; INSERT INTO t VALUES (2);", nullptr, nullptr, nullptr),
                  SQLITE_OK);
        // The caller owns this raw connection and has to close it. Closing it with the transaction
        // still open rolls row 2 back.
        return writer;
    }

    std::filesystem::path started_;
    std::filesystem::path folder_;
};

int64_t Count(SqliteDatabase* database) {
    RefPtr<IHostRecordset> rows = Query(database, "SELECT count(*) AS n FROM t");
    // -1 is no possible count, so a failed query or read cannot pass for an empty table.
    int64_t n = -1;
    if (rows) {
        EXPECT_EQ(rows->GetInt64(AD_TEXT("n"), &n), S_OK) << database->LastError();
    }
    return n;
}

TEST_F(Folder, PathsArePlainNamesNeverUris) {
    for (const char* name : {"file:other.db", ":memory:", "file:x.db?mode=memory"}) {
        SCOPED_TRACE(name);
#if defined(_WIN32)
        // '?' is in no Windows file name: the open fails, where the URI
        // would have opened a database in memory.
        if (std::string(name).find('?') != std::string::npos) {
            SqliteDatabase* database = nullptr;
            std::string error;
            EXPECT_EQ(SqliteDatabase::OpenFile(name, OpenMode::Create, &database, &error), E_HOSTKIT_OPEN);
            EXPECT_EQ(database, nullptr);
            continue;
        }
#endif
        RefPtr<SqliteDatabase> made = Open(name, OpenMode::Create);
        ASSERT_TRUE(made);
        // Creating a table writes to the database, so the name is proven on a catalogue with
        // content.
        EXPECT_EQ(made->ExecuteScript("CREATE TABLE t (n)"), S_OK) << made->LastError();
        made.reset();
        EXPECT_EQ(access(name, F_OK), 0) << "a file of exactly that name holds the catalogue";
    }
    // Read as a URI, the loop's first name would have created this file.
    EXPECT_NE(access("other.db", F_OK), 0) << "'file:other.db' never names other.db";
}

TEST_F(Folder, AnEmptyPathIsRefused) {
    // A junk pointer shows that a failed open writes null to the out address rather than leaving
    // it alone.
    SqliteDatabase* database = reinterpret_cast<SqliteDatabase*>(0xdeadbeef);
    std::string error;
    // SQLite itself takes an empty name as a request for a private temporary database and
    // succeeds, so the refusal has to come from OpenFile.
    EXPECT_EQ(SqliteDatabase::OpenFile("", OpenMode::Create, &database, &error), E_HOSTKIT_OPEN);
    EXPECT_EQ(database, nullptr);
    EXPECT_NE(error.find("empty"), std::string::npos) << error;
}

TEST_F(Folder, AReadTransactionKeepsOneStateAndWaitsOutAWriter) {
    RefPtr<SqliteDatabase> reader;
    sqlite3* writer = LockedByAWriter(&reader);
    // A writer's short transaction: the read waits for it (busy timeout)
    // instead of failing as "locked".
    const auto started = std::chrono::steady_clock::now();
    std::thread commit([writer] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        sqlite3_exec(writer, "COMMIT", nullptr, nullptr, nullptr);
    });
    // The writer still holds its exclusive lock here. With a busy timeout of zero this same call
    // fails at once, as the next test shows.
    ASSERT_EQ(reader->BeginReadTransaction(), S_OK) << reader->LastError();
    // After the join the writer's connection is used by this thread alone.
    commit.join();
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(250)) << "it waited";
    // One row from the setup and one from the writer's commit.
    EXPECT_EQ(Count(reader.get()), 2);

    // Inside the transaction no writer commits: the reader sees one state.
    sqlite3_busy_timeout(writer, 0);
    EXPECT_EQ(sqlite3_exec(writer, "INSERT INTO t VALUES (3)", nullptr, nullptr, nullptr), SQLITE_BUSY);
    EXPECT_EQ(Count(reader.get()), 2);
    // The refused call leaves the first transaction open, which is why EndReadTransaction still
    // succeeds below.
    EXPECT_EQ(reader->BeginReadTransaction(), E_HOSTKIT_SQL) << "no nested transaction";
    ASSERT_EQ(reader->EndReadTransaction(), S_OK) << reader->LastError();
    // The refused INSERT left nothing pending, so repeating it adds one row and the count becomes
    // 3, not 4.
    EXPECT_EQ(sqlite3_exec(writer, "INSERT INTO t VALUES (3)", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_EQ(Count(reader.get()), 3);
    sqlite3_close(writer);
}

TEST_F(Folder, ABusyTimeoutOfZeroFailsAtOnceAsLocked) {
    RefPtr<SqliteDatabase> reader;
    sqlite3* writer = LockedByAWriter(&reader);
    reader->SetBusyTimeout(0);
    EXPECT_EQ(reader->BeginReadTransaction(), E_HOSTKIT_SQL);
    EXPECT_NE(reader->LastError().find("locked"), std::string::npos) << reader->LastError();
    sqlite3_close(writer);
}

// The time limit bounds the wait for a lock too: with a busy timeout of 30
// s and a time limit of 100 ms, the wait gave up only after the 30 s, as
// "database is locked" alone. Now it ends at the time limit and says so.
TEST_F(Folder, TheTimeLimitEndsAWaitForAnotherConnectionsLock) {
    RefPtr<SqliteDatabase> reader;
    sqlite3* writer = LockedByAWriter(&reader);
    reader->SetBusyTimeout(30000);
    reader->SetTimeLimit(100);
    EXPECT_EQ(reader->BeginReadTransaction(), E_HOSTKIT_SQL);
    EXPECT_NE(reader->LastError().find("database is locked"), std::string::npos) << reader->LastError();
    EXPECT_NE(reader->LastError().find("the time limit of 100 ms ran out while waiting for the lock"),
              std::string::npos)
        << reader->LastError();
    EXPECT_TRUE(reader->TimeLimitReached());
    sqlite3_close(writer);
}

// A statement over billions of generated rows ends at the limit.
// A PRAGMA's integer answer on `database`'s connection.
sqlite3_int64 PragmaOf(SqliteDatabase* database, const char* pragma) {
    sqlite3_stmt* raw = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(database->handle(), pragma, -1, &raw, nullptr), SQLITE_OK);
    const appdetail::hostkit::Statement statement(raw);
    return raw != nullptr && sqlite3_step(raw) == SQLITE_ROW ? sqlite3_column_int64(raw, 0) : -1;
}

// A file's page cache holds every page of the file (so that a query reads
// each at most once), but no more than half the heap limit in force takes;
// SQLite's default is the least. Each case opens c.db (about 4 MB) under a
// heap limit and checks the cache's size in pages.
TEST_F(Folder, APageCacheHoldsTheWholeFileWithinHalfTheHeapLimit) {
    {
        RefPtr<SqliteDatabase> setup = Open("c.db", OpenMode::Create);
        ASSERT_EQ(setup->ExecuteScript("CREATE TABLE t (b); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
                                       "FROM n WHERE i < 4000) INSERT INTO t SELECT zeroblob(1000) FROM n;"),
                  S_OK);
    }
    const sqlite3_int64 before = sqlite3_hard_heap_limit64(-1);
    const sqlite3_int64 perPage = 4096 + 256;  // a page and what the cache keeps beside it
    const struct {
        sqlite3_int64 limit;
        const char* bound;
    } cases[] = {{0, "the file"},
                 {1024LL * 1024 * 1024, "the file"},
                 {6LL * 1024 * 1024, "the limit"},
                 {3LL * 1024 * 1024, "the default"}};
    for (const auto& c : cases) {
        sqlite3_hard_heap_limit64(c.limit);
        RefPtr<SqliteDatabase> database = Open("c.db", OpenMode::ReadOnly);
        const sqlite3_int64 pages = PragmaOf(database.get(), "PRAGMA page_count");
        const sqlite3_int64 cache = PragmaOf(database.get(), "PRAGMA cache_size");
        ASSERT_EQ(PragmaOf(database.get(), "PRAGMA page_size"), 4096);
        ASSERT_GT(pages + appdetail::hostkit::kPageCacheRoomPages, 3LL * 1024 * 1024 / perPage)
            << "the file must outgrow half of the 6 MiB limit";
        const std::string bound = c.bound;
        const sqlite3_int64 expected = bound == "the file"    ? pages + appdetail::hostkit::kPageCacheRoomPages
                                       : bound == "the limit" ? c.limit / 2 / perPage
                                                              : -2000;  // SQLite's default, 2000 KiB
        EXPECT_EQ(cache, expected) << bound << " at a limit of " << c.limit;
        EXPECT_EQ(PragmaOf(database.get(), "PRAGMA mmap_size"), 0);
    }
    sqlite3_hard_heap_limit64(before);
}

// A statement over billions of generated rows ends at the limit.
TEST(SqliteDatabaseTimeLimit, InterruptsARunningStatementAndRefusesFurtherOnes) {
    RefPtr<SqliteDatabase> database = OpenMemory("CREATE TABLE t (n);");
    database->SetTimeLimit(200);
    EXPECT_FALSE(database->TimeLimitReached());
    const auto started = std::chrono::steady_clock::now();
    IHostRecordset* rows = nullptr;
    // The recursion has no end condition, and count(*) needs all rows before it gives its first,
    // so the time limit has to break into a single running step.
    EXPECT_EQ(database->ExecuteQuery(AD_TEXT("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) "
                                             "SELECT count(*) AS c FROM n"),
                                     &rows),
              E_HOSTKIT_SQL);
    EXPECT_EQ(rows, nullptr);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    EXPECT_TRUE(database->TimeLimitReached());
    EXPECT_NE(database->LastError().find("time limit of 200 ms"), std::string::npos) << database->LastError();

    // The limit belongs to the connection, not to one statement: once it is reached, later queries
    // fail until SetTimeLimit is called again.
    EXPECT_EQ(database->ExecuteQuery(AD_TEXT("SELECT 1 AS one"), &rows), E_HOSTKIT_SQL) << "even a short one";
    EXPECT_EQ(rows, nullptr);
    EXPECT_NE(database->LastError().find("time limit"), std::string::npos) << database->LastError();

    // Zero removes the limit and also clears the reached state.
    database->SetTimeLimit(0);
    EXPECT_FALSE(database->TimeLimitReached());
    EXPECT_TRUE(Query(database.get(), "SELECT 1 AS one")) << "no limit any more";
}

TEST(SqliteDatabaseTimeLimit, StopsAWalkOverRowsAtTheNextRow) {
    RefPtr<SqliteDatabase> database = OpenMemory("CREATE TABLE t (n); INSERT INTO t VALUES (1), (2), (3);");
    database->SetTimeLimit(50);
    RefPtr<IHostRecordset> rows = Query(database.get(), "SELECT n FROM t");
    ASSERT_TRUE(rows);
    // Query already fetched row 1 within the 50 ms. Sleeping 80 ms passes the limit between two
    // steps, with no statement running.
    std::this_thread::sleep_for(std::chrono::milliseconds(80));
    EXPECT_EQ(rows->MoveNext(), E_HOSTKIT_SQL);
    // The failed step also sets the end of the rows, so a loop on IsEOF stops. MoveNext's result
    // is what tells this from a complete walk.
    EXPECT_NE(rows->IsEOF(), 0);
    EXPECT_NE(database->LastError().find("time limit"), std::string::npos) << database->LastError();
}

namespace value_memory {

using appdetail::hostkit::StatementEvent;
using appdetail::hostkit::StatementOutcome;
using appdetail::hostkit::StatementStage;

// The texts a connection hands out are counted at the UTF-16 size a caller
// makes room for (units and terminator, 2 bytes each), once per column of a
// row; the one that would pass the bound is refused and the connection runs
// nothing more, as past its time limit. Before, nothing counted them: a
// catalogue of computed texts made a host hold gigabytes.
TEST(SqliteDatabaseValueMemory, CountsTheTextsHandedOutAndStopsAtTheBound) {
    RefPtr<SqliteDatabase> database =
        OpenMemory("CREATE TABLE t (a, b); INSERT INTO t VALUES ('abcd', 'xy'), ('efgh', 'z');");
    std::vector<std::string> events;
    database->SetStatementHook([&](const StatementEvent& event) {
        if (event.stage == StatementStage::Execute) return;
        events.push_back(std::string(event.stage == StatementStage::Handed ? "handed " : "refused ") +
                         hostkit_test::Utf8(event.column != nullptr ? event.column : AD_TEXT("")) + " " +
                         std::to_string(event.units) + (*event.reason != 0 ? std::string(" / ") + event.reason : ""));
    });
    // Row 1: 'abcd' (10 bytes), 'xy' (6); row 2: 'efgh' (10), then 'z' (4) would pass 29.
    database->SetValueMemoryLimit(29);
    RefPtr<IHostRecordset> rows = Query(database.get(), "SELECT a, b FROM t");
    uint32_t units = 0;
    EXPECT_EQ(rows->GetString(AD_TEXT("a"), nullptr, &units), S_OK);
    EXPECT_EQ(hostkit_test::ReadText(rows.get(), "a"), AD_TEXT("abcd")) << "the same text again counts once";
    EXPECT_EQ(rows->GetString(AD_TEXT("b"), nullptr, &units), S_OK);
    EXPECT_EQ(database->ValuesHandedOut(), 16u);
    ASSERT_EQ(rows->MoveNext(), S_OK);
    EXPECT_EQ(rows->GetString(AD_TEXT("a"), nullptr, &units), S_OK);
    EXPECT_EQ(database->ValuesHandedOut(), 26u);
    units = 77;
    EXPECT_EQ(rows->GetString(AD_TEXT("b"), nullptr, &units), E_OUTOFMEMORY);
    EXPECT_EQ(units, 77u) << "nothing written";
    EXPECT_EQ(database->ValuesHandedOut(), 26u) << "the refused text is not counted";
    const std::string reason = "the memory limit of 29 bytes for the values handed out ran out";
    EXPECT_EQ(database->LastError(), "column 'b': " + reason);
    EXPECT_EQ(events, (std::vector<std::string>{"handed a 4", "handed b 2", "handed a 4",
                                                "refused b 0 / column 'b': " + reason}));

    // From then on nothing runs: the walk ends, and every statement fails.
    EXPECT_EQ(rows->MoveNext(), E_HOSTKIT_SQL);
    EXPECT_EQ(database->LastError(), reason + " before the next row");
    rows.reset();
    IHostRecordset* more = nullptr;
    EXPECT_EQ(database->ExecuteQuery(AD_TEXT("SELECT 1 AS x"), &more), E_HOSTKIT_SQL);
    EXPECT_EQ(more, nullptr);
    EXPECT_EQ(database->LastError(), reason + " before the statement: SELECT 1 AS x");

    // A new bound counts from nothing; 0 is none.
    database->SetValueMemoryLimit(0);
    rows = Query(database.get(), "SELECT a, b FROM t");
    EXPECT_EQ(rows->GetString(AD_TEXT("b"), nullptr, &units), S_OK);
    EXPECT_EQ(database->ValuesHandedOut(), 6u);
}

// 2^20 bytes and more show in MiB, as the program's --memory-limit gives them.
TEST(SqliteDatabaseValueMemory, TheBoundsReasonNamesItInMebibytesWhenWhole) {
    RefPtr<SqliteDatabase> database = OpenMemory("SELECT 1");
    database->SetValueMemoryLimit(2u * 1024 * 1024);
    RefPtr<IHostRecordset> rows = Query(database.get(), "SELECT hex(zeroblob(600000)) AS x");
    uint32_t units = 0;
    EXPECT_EQ(rows->GetString(AD_TEXT("x"), nullptr, &units), E_OUTOFMEMORY);
    EXPECT_EQ(database->LastError(), "column 'x': the memory limit of 2 MiB for the values handed out ran out");
}

}  // namespace value_memory

}  // namespace
