// SqliteDatabase reads a catalogue file as untrusted input: defensive mode,
// an untrusted schema, a bound on every value's length; what a read that
// SQLite rolled back says; what a hot journal says; and that past the time
// limit no statement reaches SQLite.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "kit_test_support.h"

namespace {

using appdetail::hostkit::ConnectionSettings;
using appdetail::hostkit::E_HOSTKIT_OPEN;
using appdetail::hostkit::E_HOSTKIT_SQL;
using appdetail::hostkit::kDefaultValueLengthLimit;
using appdetail::hostkit::StatementEvent;
using appdetail::hostkit::StatementOutcome;
using hostkit_test::OpenMemory;
using hostkit_test::OpenMode;
using hostkit_test::Query;
using hostkit_test::RefPtr;
using hostkit_test::SqliteDatabase;

int Config(sqlite3* connection, int option) {
    int value = -1;
    sqlite3_db_config(connection, option, -1, &value);
    return value;
}

TEST(SqliteDatabaseUntrusted, EveryConnectionIsDefensiveWithAnUntrustedSchema) {
    RefPtr<SqliteDatabase> database = OpenMemory("CREATE TABLE t (n);");
    EXPECT_EQ(Config(database->handle(), SQLITE_DBCONFIG_DEFENSIVE), 1);
    EXPECT_EQ(Config(database->handle(), SQLITE_DBCONFIG_TRUSTED_SCHEMA), 0);
    EXPECT_EQ(sqlite3_limit(database->handle(), SQLITE_LIMIT_LENGTH, -1), static_cast<int>(kDefaultValueLengthLimit));
    // Defensive: no statement may write the schema by hand.
    EXPECT_EQ(database->ExecuteScript("PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = 'x';"),
              E_HOSTKIT_SQL);
}

// A value over the limit fails the statement that meets it, with a reason
// that says so; within the limit it reads.
TEST(SqliteDatabaseUntrusted, AValueOverTheLengthLimitFailsItsStatement) {
    RefPtr<SqliteDatabase> database = OpenMemory(
        "CREATE TABLE t (id INTEGER PRIMARY KEY, s TEXT); INSERT INTO t VALUES (1, printf('%.*c', 2000, 'x')), (2, "
        "'short');");
    database->SetValueLengthLimit(1000);
    std::string reason;
    database->SetStatementHook([&](const StatementEvent& event) {
        if (event.outcome != StatementOutcome::Ok) reason = event.reason;
    });
    IHostRecordset* rows = nullptr;
    EXPECT_EQ(database->ExecuteQuery(AD_TEXT("SELECT * FROM t WHERE id = 1"), &rows), E_HOSTKIT_SQL);
    EXPECT_EQ(rows, nullptr);
    EXPECT_NE(reason.find("longer than the limit of 1000 bytes"), std::string::npos) << reason;
    EXPECT_TRUE(Query(database.get(), "SELECT * FROM t WHERE id = 2"));
    // A view that makes the value fails the same way, however short the file.
    EXPECT_EQ(database->ExecuteQuery(AD_TEXT("SELECT replace(hex(zeroblob(150000000)), '0', 'x') AS s"), &rows),
              E_HOSTKIT_SQL);
    EXPECT_EQ(rows, nullptr);
    EXPECT_NE(reason.find("longer than the limit of 1000 bytes"), std::string::npos) << reason;
}

// SQLite ends a read transaction itself when a statement in it runs out of
// memory; its end then says so instead of "no transaction is active".
TEST(SqliteDatabaseUntrusted, AReadSqliteRolledBackSaysWhy) {
    RefPtr<SqliteDatabase> database = OpenMemory("CREATE TABLE t (n); INSERT INTO t VALUES (1);");
    database->SetValueLengthLimit(1000 * 1000 * 1000);
    ASSERT_EQ(database->BeginReadTransaction(), S_OK) << database->LastError();
    const sqlite3_int64 before = sqlite3_hard_heap_limit64(-1);
    sqlite3_hard_heap_limit64(sqlite3_memory_used() + 8 * 1024 * 1024);
    IHostRecordset* rows = nullptr;
    const HRESULT hr = database->ExecuteQuery(AD_TEXT("SELECT hex(zeroblob(50000000)) AS s FROM t"), &rows);
    sqlite3_hard_heap_limit64(before);
    EXPECT_EQ(hr, E_HOSTKIT_SQL);
    EXPECT_EQ(database->EndReadTransaction(), E_HOSTKIT_SQL);
    EXPECT_NE(database->LastError().find("rolled it back, after: out of memory"), std::string::npos)
        << database->LastError();
    EXPECT_EQ(database->LastError().find("no transaction is active"), std::string::npos) << database->LastError();
}

// Once the limit has run out, a statement costs the kit a refusal: SQLite
// compiles and runs nothing more.
TEST(SqliteDatabaseUntrusted, PastTheTimeLimitNoStatementReachesSqlite) {
    RefPtr<SqliteDatabase> database = OpenMemory("CREATE TABLE t (n); INSERT INTO t VALUES (1), (2);");
    database->SetStatementCacheCapacity(0);
    int reached = 0;
    sqlite3_trace_v2(
        database->handle(), SQLITE_TRACE_STMT,
        [](unsigned, void* count, void*, void*) {
            ++*static_cast<int*>(count);
            return 0;
        },
        &reached);
    RefPtr<IHostRecordset> walk = Query(database.get(), "SELECT n FROM t");
    database->SetTimeLimit(1);
    while (!database->TimeLimitReached()) {
    }
    const int before = reached;
    const int compiled = hostkit_test::LiveStatements(database->handle());
    int interrupted = 0;
    database->SetStatementHook([&](const StatementEvent& event) {
        if (event.outcome == StatementOutcome::Interrupted) ++interrupted;
    });
    for (int i = 0; i < 1000; ++i) {
        IHostRecordset* rows = nullptr;
        EXPECT_EQ(database->ExecuteQuery(AD_TEXT("SELECT n FROM t WHERE n = 1"), &rows), E_HOSTKIT_SQL);
    }
    EXPECT_EQ(walk->MoveNext(), E_HOSTKIT_SQL);
    EXPECT_EQ(reached, before) << "no statement ran";
    EXPECT_EQ(hostkit_test::LiveStatements(database->handle()), compiled) << "none was compiled";
    EXPECT_EQ(interrupted, 1001) << "each refusal is an event";
}

// Files in the test temporary folder, named after the test, removed after it.
class UntrustedFiles : public ::testing::Test {
protected:
    void TearDown() override {
        for (const std::string& path : made_) std::remove(path.c_str());
    }
    std::string Path(const std::string& name) {
        made_.push_back(::testing::TempDir() + ::testing::UnitTest::GetInstance()->current_test_info()->name() + "-" +
                        name);
        std::remove(made_.back().c_str());
        return made_.back();
    }
    std::vector<std::string> made_;
};

void Copy(const std::string& from, const std::string& to) {
    std::ifstream in(from, std::ios::binary);
    std::ofstream out(to, std::ios::binary);
    out << in.rdbuf();
}

// A writer stopped in the middle of a change leaves a hot journal: a
// read-only reader cannot roll it back, and says so with what to do.
TEST_F(UntrustedFiles, AHotJournalSaysWhatIsWrongAndWhatToDo) {
    const std::string writing = Path("writing.db");
    const std::string stopped = Path("stopped.db");
    made_.push_back(writing + "-journal");
    made_.push_back(stopped + "-journal");
    sqlite3* writer = nullptr;
    ASSERT_EQ(sqlite3_open(writing.c_str(), &writer), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(writer,
                           "CREATE TABLE t (x); INSERT INTO t VALUES (1); PRAGMA cache_size = 2; BEGIN IMMEDIATE;"
                           "INSERT INTO t SELECT randomblob(1000) FROM (WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL "
                           "SELECT i + 1 FROM n WHERE i < 300) SELECT i FROM n);",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    // The cache spilled: the journal is valid and the file changed, as a
    // writer killed now would leave them.
    Copy(writing, stopped);
    Copy(writing + "-journal", stopped + "-journal");
    sqlite3_exec(writer, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(writer);

    SqliteDatabase* database = nullptr;
    std::string error;
    EXPECT_EQ(SqliteDatabase::OpenFile(stopped.c_str(), OpenMode::ReadOnly, &database, &error), E_HOSTKIT_OPEN);
    EXPECT_EQ(database, nullptr);
    EXPECT_NE(error.find("hot journal"), std::string::npos) << error;
    EXPECT_NE(error.find("open it once with write access"), std::string::npos) << error;
}

// Settings hold from the open's own first read: a 0 ms busy timeout fails
// at once against another connection's lock.
TEST_F(UntrustedFiles, SettingsHoldFromTheFirstRead) {
    const std::string path = Path("locked.db");
    sqlite3* writer = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &writer), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(writer, "CREATE TABLE t (x); BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr), SQLITE_OK);
    ConnectionSettings settings;
    settings.busyTimeoutMilliseconds = 0;
    settings.valueLengthLimit = 5000;
    SqliteDatabase* database = nullptr;
    std::string error;
    EXPECT_EQ(SqliteDatabase::OpenFile(path.c_str(), OpenMode::ReadOnly, settings, &database, &error), E_HOSTKIT_OPEN);
    EXPECT_NE(error.find("locked"), std::string::npos) << error;
    sqlite3_exec(writer, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(writer);
    ASSERT_EQ(SqliteDatabase::OpenFile(path.c_str(), OpenMode::ReadOnly, settings, &database, &error), S_OK) << error;
    EXPECT_EQ(sqlite3_limit(database->handle(), SQLITE_LIMIT_LENGTH, -1), 5000);
    database->Release();
}

}  // namespace
