// SqliteDatabase: opening catalogue files and in-memory catalogues, what a
// failed open says, ExecuteQuery's results and error texts, the lifetime of
// a connection shared with its recordsets, the trace hook and the raw slots.
#include "appdetail/hostkit/sqlite_database.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef _WIN32
#include <direct.h>
#include <io.h>
#endif

#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "appdetail/hostkit/catalogue.h"
#include "kit_test_support.h"
#include "support/raw_slots.h"

namespace {

using appdetail::hostkit::E_HOSTKIT_OPEN;
using appdetail::hostkit::E_HOSTKIT_SQL;
using appdetail::hostkit::ToUtf16;
using appdetail::hostkit::StatementEvent;
using appdetail::hostkit::StatementOutcome;
using appdetail::hostkit::StatementStage;
using hostkit_test::OpenMemory;
using hostkit_test::OpenMode;
using hostkit_test::Query;
using hostkit_test::RefPtr;
using hostkit_test::SqliteDatabase;
using hostkit_test::WideText;
using testing_support::CallSlot;

#ifdef _WIN32
// The Windows C runtime's forms of the POSIX calls these tests make. File
// permissions do not keep the owner from reading there, as for root.
char* mkdtemp(char* pattern) {
    // _mktemp_s rewrites the pattern in place and wants the buffer size with its terminating zero,
    // hence the + 1. If either call fails the answer is nullptr, as from the POSIX mkdtemp, so the
    // check in SetUp works on both systems.
    return _mktemp_s(pattern, std::strlen(pattern) + 1) == 0 && _mkdir(pattern) == 0 ? pattern : nullptr;
}
// The mode is dropped because _mkdir takes only a path; the folder case below can then make the
// same two-argument call everywhere.
int mkdir(const char* path, int) {
    return _mkdir(path);
}
bool PermissionsStopReads() {
    return false;
}
// The system error SQLite keeps for a folder is no errno value on Windows.
constexpr char kFolderReason[] = "unable to open database file";
// The system's words for a missing file are the Windows language's own there.
constexpr char kMissingReason[] = "unable to open database file";
#else
bool PermissionsStopReads() {
    // The effective user decides file access, and root reads a file whatever its mode bits say.
    // The "no permission" case can only fail as expected for other users.
    return geteuid() != 0;
}
constexpr char kFolderReason[] = "Is a directory";
constexpr char kMissingReason[] = "No such file or directory";
#endif

// Tests count from this baseline: two rows, with ids 1 and 2 taken. An insert of id 3 succeeds and
// makes three rows, while another id 1 breaks the primary key.
constexpr char kTwoRows[] =
    "CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT); "
    "INSERT INTO t VALUES (1, 'one'), (2, 'two');";

// A fresh folder per test for catalogue files.
class CatalogueFiles : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = ::testing::TempDir() + "hostkit-XXXXXX";
        // mkdtemp replaces the six X's inside the buffer, so it needs the string's own writable
        // characters. folder_ is set only after success; on failure the test body is skipped and
        // folder_ stays empty.
        ASSERT_NE(mkdtemp(&pattern[0]), nullptr);
        folder_ = pattern;
    }
    void TearDown() override {
        // Goes through everything Path handed out, whether or not it came to exist. The mode is
        // restored first, for the file a test locked. rmdir removes a folder and fails on a file,
        // which unlink then takes; for a path that was never made both fail and nothing is lost.
        for (const std::string& path : made_) {
            chmod(path.c_str(), 0700);
            if (rmdir(path.c_str()) != 0) unlink(path.c_str());
        }
        // rmdir removes only an empty folder, so a file made in it without going through Path
        // would keep the folder on disk.
        rmdir(folder_.c_str());
    }

    std::string Path(const std::string& name) {
        // The path is recorded before anything exists there, so TearDown removes the file even if
        // the test stops early. The result is a copy and stays good when made_ grows.
        made_.push_back(folder_ + "/" + name);
        return made_.back();
    }
    std::string WriteFile(const std::string& name, const std::string& bytes) {
        std::string path = Path(name);
        // The stream is a temporary: it is flushed and closed at the end of this statement, so the
        // bytes are on disk before SQLite opens the file. Binary mode keeps line ends unchanged.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    // A catalogue file with kTwoRows, made the way a tool makes one.
    std::string MakeCatalogue(const std::string& name) {
        std::string path = Path(name);
        SqliteDatabase* database = nullptr;
        std::string error;
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and cannot
        // stand in a function that returns a string.
        EXPECT_EQ(SqliteDatabase::OpenFile(path.c_str(), OpenMode::Create, &database, &error), S_OK) << error;
        if (database == nullptr) return path;
        EXPECT_EQ(database->ExecuteScript(kTwoRows), S_OK) << database->LastError();
        // A count of 0 shows that this was the last reference. The connection is closed before the
        // caller reopens the file or changes its mode.
        EXPECT_EQ(database->Release(), 0u);
        return path;
    }

    std::string folder_;
    std::vector<std::string> made_;
};

TEST_F(CatalogueFiles, ReadOnlyOpenReadsAndRefusesChanges) {
    std::string path = MakeCatalogue("catalogue.db");
    // The out pointer starts as a non-null value that is no object, so the test notices if
    // OpenFile leaves it unwritten.
    SqliteDatabase* database = reinterpret_cast<SqliteDatabase*>(0xdeadbeef);
    std::string error = "untouched";
    ASSERT_EQ(SqliteDatabase::OpenFile(path.c_str(), OpenMode::ReadOnly, &database, &error), S_OK);
    // adopt takes over the reference OpenFile handed out without adding one, which is why the
    // count below is 1 and not 2.
    RefPtr<SqliteDatabase> held = RefPtr<SqliteDatabase>::adopt(database);
    EXPECT_EQ(error, "untouched") << "no error text on success";
    EXPECT_REF(database, 1u) << "the opener holds the only reference";

    RefPtr<IHostRecordset> rows = Query(database, "SELECT count(*) AS n FROM t");
    int32_t n = 0;
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->GetInt32(AD_TEXT("n"), &n), S_OK);
    EXPECT_EQ(n, 2);

    // Must start as null: ExecuteQuery refuses an out address that already holds a pointer with
    // E_INVALIDARG, and the test would then see the wrong error.
    IHostRecordset* recordset = nullptr;
    EXPECT_EQ(database->ExecuteQuery(AD_TEXT("INSERT INTO t VALUES (3, 'three')"), &recordset), E_HOSTKIT_SQL);
    EXPECT_EQ(recordset, nullptr);
    EXPECT_NE(database->LastError().find("readonly"), std::string::npos) << database->LastError();
}

TEST_F(CatalogueFiles, ReadWriteOpenChangesAnExistingCatalogue) {
    std::string path = MakeCatalogue("catalogue.db");
    SqliteDatabase* database = nullptr;
    ASSERT_EQ(SqliteDatabase::OpenFile(path.c_str(), OpenMode::ReadWrite, &database, nullptr), S_OK);
    EXPECT_EQ(database->ExecuteScript("INSERT INTO t VALUES (3, 'three')"), S_OK) << database->LastError();
    // The writer is released before the file is opened again, so the count below comes from a new
    // connection reading the file and not from the one that made the change.
    database->Release();

    ASSERT_EQ(SqliteDatabase::OpenFile(path.c_str(), OpenMode::ReadOnly, &database, nullptr), S_OK);
    RefPtr<SqliteDatabase> held = RefPtr<SqliteDatabase>::adopt(database);
    int32_t n = 0;
    // The recordset is a temporary that lives until the end of this statement, long enough for
    // GetInt32 to copy the value into n.
    EXPECT_EQ(Query(database, "SELECT count(*) AS n FROM t")->GetInt32(AD_TEXT("n"), &n), S_OK);
    EXPECT_EQ(n, 3) << "the change reached the file";
}

TEST_F(CatalogueFiles, BadFilesFailAtOpenWithTheirReason) {
    // Registered although no file is made: if an open did create it, TearDown would still remove
    // it.
    const std::string missing = Path("missing.db");
    const std::string text = WriteFile("notes.txt",
                                       "These are notes, not an SQLite database. Long enough to fill a header, "
                                       "since SQLite wants 100 bytes before it looks at the magic string.");
    const std::string folder = Path("folder.db");
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    const std::string locked = MakeCatalogue("locked.db");
    // The order matters: the catalogue has to be written and closed while the file can still be
    // opened, and only then loses all its permissions.
    ASSERT_EQ(chmod(locked.c_str(), 0), 0);

    struct Case {
        const char* label;
        std::string path;
        OpenMode mode;
        const char* reason;  // expected in the error text
    } cases[] = {
        {"missing, read-only", missing, OpenMode::ReadOnly, kMissingReason},
        {"missing, read-write", missing, OpenMode::ReadWrite, kMissingReason},
        {"not SQLite", text, OpenMode::ReadOnly, "file is not a database"},
        {"not SQLite, read-write", text, OpenMode::ReadWrite, "file is not a database"},
        {"a folder", folder, OpenMode::ReadOnly, kFolderReason},
        {"no permission", locked, OpenMode::ReadOnly, "Permission denied"},
    };
    // Each case starts with a fresh non-null pointer and an empty error text, so a result left
    // over from the previous case cannot pass for this one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        if (c.path == locked && !PermissionsStopReads()) {
            // Permissions do not stop root (nor the owner on Windows); the
            // folder case covers an unreadable path there.
            continue;
        }
        SqliteDatabase* database = reinterpret_cast<SqliteDatabase*>(0xdeadbeef);
        std::string error;
        EXPECT_EQ(SqliteDatabase::OpenFile(c.path.c_str(), c.mode, &database, &error), E_HOSTKIT_OPEN);
        EXPECT_EQ(database, nullptr);
        // The text has to name both the file and the cause. For the folder on a POSIX system that
        // means the quoted path ending in folder.db' together with "Is a directory", the system's
        // own reason and not just SQLite's general one.
        EXPECT_NE(error.find("'" + c.path + "'"), std::string::npos) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
    // The word struct is needed here, since stat is also the name of the function called on the
    // next line.
    struct stat info;
    EXPECT_NE(stat(missing.c_str(), &info), 0) << "a failed read-only or read-write open makes no file";
}

TEST_F(CatalogueFiles, CreateMakesAMissingFileAsAnEmptyCatalogue) {
    const std::string path = Path("new.db");
    SqliteDatabase* database = nullptr;
    ASSERT_EQ(SqliteDatabase::OpenFile(path.c_str(), OpenMode::Create, &database, nullptr), S_OK);
    RefPtr<SqliteDatabase> held = RefPtr<SqliteDatabase>::adopt(database);
    // Starts at -1 so that the 0 expected below must have come from the query. sqlite_master lists
    // the schema's objects, so a count of 0 means no table was made.
    int32_t n = -1;
    EXPECT_EQ(Query(database, "SELECT count(*) AS n FROM sqlite_master")->GetInt32(AD_TEXT("n"), &n), S_OK);
    EXPECT_EQ(n, 0);
}

TEST(SqliteDatabaseOpen, NullArgumentsAnswerEPointer) {
    SqliteDatabase* database = reinterpret_cast<SqliteDatabase*>(0xdeadbeef);
    std::string error;
    // A null path still clears the out pointer and fills the error text. Without an out address,
    // as in the call further down, only the E_POINTER result is left to tell the caller.
    EXPECT_EQ(SqliteDatabase::OpenFile(nullptr, OpenMode::ReadOnly, &database, &error), E_POINTER);
    EXPECT_EQ(database, nullptr);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(SqliteDatabase::OpenFile("x.db", OpenMode::ReadOnly, nullptr, nullptr), E_POINTER);
    // The first call left the pointer null, so it is set to a non-null value again; otherwise the
    // check after OpenMemory would prove nothing.
    database = reinterpret_cast<SqliteDatabase*>(0xdeadbeef);
    EXPECT_EQ(SqliteDatabase::OpenMemory(nullptr, OpenMode::ReadOnly, &database, nullptr), E_POINTER);
    EXPECT_EQ(database, nullptr);
    EXPECT_EQ(SqliteDatabase::OpenMemory("", OpenMode::ReadOnly, nullptr, nullptr), E_POINTER);
}

TEST(SqliteDatabaseOpen, InMemoryScriptThatFailsGivesNoDatabase) {
    SqliteDatabase* database = reinterpret_cast<SqliteDatabase*>(0xdeadbeef);
    std::string error;
    // The first statement succeeds and the second fails, yet no half-filled database is handed
    // out. The result is the open error, while the same failure in ExecuteScript on an open
    // connection gives E_HOSTKIT_SQL.
    EXPECT_EQ(SqliteDatabase::OpenMemory("CREATE TABLE t (a); INSERT INTO missing VALUES (1);", OpenMode::ReadWrite,
                                         &database, &error),
              E_HOSTKIT_OPEN);
    EXPECT_EQ(database, nullptr);
    EXPECT_NE(error.find("no such table: missing"), std::string::npos) << error;
}

TEST(SqliteDatabaseOpen, InMemoryReadOnlyIsQueryOnlyAndReadWriteIsNot) {
    // The script creates and fills the table even for a read-only database, so the ban on changes
    // must start only after the script has run.
    RefPtr<SqliteDatabase> readOnly = OpenMemory(kTwoRows, OpenMode::ReadOnly);
    RefPtr<SqliteDatabase> readWrite = OpenMemory(kTwoRows, OpenMode::ReadWrite);
    ASSERT_TRUE(readOnly && readWrite);
    EXPECT_EQ(readOnly->ExecuteScript("DELETE FROM t"), E_HOSTKIT_SQL);
    EXPECT_NE(readOnly->LastError().find("readonly"), std::string::npos) << readOnly->LastError();
    EXPECT_EQ(readWrite->ExecuteScript("DELETE FROM t"), S_OK);

    int32_t n = -1;
    // The two databases share no data: the DELETE emptied the read-write one, and this one still
    // has its two rows.
    EXPECT_EQ(Query(readOnly.get(), "SELECT count(*) AS n FROM t")->GetInt32(AD_TEXT("n"), &n), S_OK);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(Query(readWrite.get(), "SELECT count(*) AS n FROM t")->GetInt32(AD_TEXT("n"), &n), S_OK);
    EXPECT_EQ(n, 0);
}

TEST(SqliteDatabaseQuery, FailuresGiveNoRecordsetAndAReadableError) {
    RefPtr<SqliteDatabase> database = OpenMemory(kTwoRows);
    struct Case {
        const wchar16* sql;
        const char* error;  // expected in LastError()
    } cases[] = {
        {AD_TEXT("SELEC * FROM t"), "near \"SELEC\": syntax error"},
        {AD_TEXT("SELECT * FROM missing"), "no such table: missing"},
        {AD_TEXT("SELECT missing_column FROM t"), "no such column: missing_column"},
        {AD_TEXT(""), "holds no statement"},
        {AD_TEXT("  -- only a comment"), "holds no statement"},
        {AD_TEXT("SELECT * FROM t; DROP TABLE t"), "one statement per query"},
        {AD_TEXT("SELECT * FROM t; SELECT * FROM missing"), "one statement per query"},
        {AD_TEXT("INSERT INTO t VALUES (1, 'again')"), "UNIQUE constraint failed: t.id"},
        {AD_TEXT("SELECT abs(-9223372036854775808)"), "integer overflow"},
    };
    // In the case where the second statement names a missing table, the answer is still the one
    // about the number of statements, not the one about the table.
    for (const Case& c : cases) {
        SCOPED_TRACE(hostkit_test::Utf8(c.sql));
        IHostRecordset* recordset = nullptr;
        EXPECT_EQ(database->ExecuteQuery(c.sql, &recordset), E_HOSTKIT_SQL);
        EXPECT_EQ(recordset, nullptr);
        EXPECT_NE(database->LastError().find(c.error), std::string::npos) << database->LastError();
    }
    // With a null second argument SQLite returns the connection's first live statement, so null
    // means there is none. This must come before the count query below, whose statement the cache
    // may keep.
    EXPECT_EQ(sqlite3_next_stmt(database->handle(), nullptr), nullptr) << "no statement left behind";
    EXPECT_REF(database.get(), 1u) << "no reference left behind";
    int32_t n = 0;
    EXPECT_EQ(Query(database.get(), "SELECT count(*) AS n FROM t")->GetInt32(AD_TEXT("n"), &n), S_OK);
    EXPECT_EQ(n, 2) << "nothing after the first statement ran";
}

TEST(SqliteDatabaseQuery, ErrorTextNamesTheStatementAndClearsOnSuccess) {
    RefPtr<SqliteDatabase> database = OpenMemory(kTwoRows);
    IHostRecordset* recordset = nullptr;
    ASSERT_EQ(database->ExecuteQuery(AD_TEXT("SELECT * FROM Table_7_Detail"), &recordset), E_HOSTKIT_SQL);
    // The text has four parts: the stage that failed, SQLite's message, the general text for its
    // result code in brackets, and the statement itself.
    EXPECT_EQ(database->LastError(),
              "statement does not compile: no such table: Table_7_Detail [SQL logic error] in: SELECT * FROM "
              "Table_7_Detail");
    // The recordset is dropped at once; what counts is that a query that succeeds empties the
    // error text of the one before it.
    Query(database.get(), "SELECT 1");
    EXPECT_EQ(database->LastError(), "");
}

TEST(SqliteDatabaseQuery, TrailingSemicolonsSpacesAndCommentsAreOneStatement) {
    RefPtr<SqliteDatabase> database = OpenMemory(kTwoRows);
    // What follows the first semicolon is refused only if it holds a real statement. In the second
    // text an empty statement and a comment follow, and these do not count.
    for (const char* sql : {"SELECT count(*) AS count FROM sqlite_master WHERE type='table' AND name = 't';",
                            "SELECT 1;  ;\n -- done", "SELECT 1 /* end */"}) {
        SCOPED_TRACE(sql);
        EXPECT_TRUE(Query(database.get(), sql));
    }
}

TEST(SqliteDatabaseQuery, NullArgumentsAndAnOccupiedOutAddressAreRefused) {
    RefPtr<SqliteDatabase> database = OpenMemory(kTwoRows);
    IHostRecordset* recordset = nullptr;
    EXPECT_EQ(database->ExecuteQuery(nullptr, &recordset), E_POINTER);
    EXPECT_EQ(recordset, nullptr);
    EXPECT_EQ(database->ExecuteQuery(AD_TEXT("SELECT 1"), nullptr), E_POINTER);

    // This address is never followed, only compared. The call has to refuse before it writes,
    // since overwriting a real recordset pointer would lose the caller's reference to it.
    IHostRecordset* const occupied = reinterpret_cast<IHostRecordset*>(0xdeadbeef);
    recordset = occupied;
    EXPECT_EQ(database->ExecuteQuery(AD_TEXT("SELECT 1"), &recordset), E_INVALIDARG);
    EXPECT_EQ(recordset, occupied) << "the caller's pointer is kept";
    EXPECT_REF(database.get(), 1u);
}

TEST(SqliteDatabaseQuery, SeveralRecordsetsReadSideBySide) {
    RefPtr<SqliteDatabase> database = OpenMemory(kTwoRows);
    // ORDER BY fixes the order of the rows, which the comparison with "1=one", "2=two" at the end
    // depends on.
    RefPtr<IHostRecordset> outer = Query(database.get(), "SELECT id FROM t ORDER BY id");
    ASSERT_TRUE(outer);
    std::vector<std::string> seen;
    // Like the module: a lookup runs while the row's recordset stays open.
    while (!outer->IsEOF()) {
        int32_t id = 0;
        ASSERT_EQ(outer->GetInt32(AD_TEXT("id"), &id), S_OK);
        // Declared inside the loop, so each lookup is released at the end of its pass. That keeps
        // the count at 3 on both passes: the opener, outer and inner.
        RefPtr<IHostRecordset> inner = Query(database.get(), "SELECT name FROM t WHERE id = " + std::to_string(id));
        seen.push_back(std::to_string(id) + "=" + hostkit_test::Utf8(hostkit_test::ReadText(inner.get(), "name")));
        EXPECT_REF(database.get(), 3u) << "the opener's and one per open recordset";
        outer->MoveNext();
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"1=one", "2=two"}));
}

TEST(SqliteDatabaseLifetime, EachRecordsetHoldsItsStatementAndADatabaseReference) {
    // detach gives the reference to the test, which then releases it by hand and can check the
    // count each Release returns.
    SqliteDatabase* database = hostkit_test::OpenMemory(kTwoRows).detach();
    ASSERT_NE(database, nullptr);
    // Without the cache, a statement lives exactly as long as its recordset
    // (sqlite_database_cache_test.cpp follows statements into the cache).
    database->SetStatementCacheCapacity(0);
    // Reads through the connection's handle, so it may be called only while something still holds
    // the database; the last check below uses watch instead.
    auto statements = [&] { return hostkit_test::LiveStatements(database->handle()); };
    IHostRecordset* first = nullptr;
    IHostRecordset* second = nullptr;
    ASSERT_EQ(database->ExecuteQuery(AD_TEXT("SELECT name FROM t WHERE id = 1"), &first), S_OK);
    ASSERT_EQ(database->ExecuteQuery(AD_TEXT("SELECT name FROM t WHERE id = 2"), &second), S_OK);
    EXPECT_REF(database, 3u);
    EXPECT_EQ(statements(), 2);

    // The database's destruction shows as the end of its statement hook.
    auto alive = std::make_shared<int>(0);
    // The hook holds a copy of alive. After the reset below, that copy is the only owner, so watch
    // expires exactly when the hook is destroyed.
    std::weak_ptr<int> watch = alive;
    database->SetStatementHook([alive](const StatementEvent&) {});
    alive.reset();

    // The count goes from 3 to 2. From here on the raw pointer is valid only because the two
    // recordsets hold the connection open.
    EXPECT_EQ(database->Release(), 2u) << "the opener lets go first";
    EXPECT_FALSE(watch.expired());
    EXPECT_EQ(hostkit_test::Utf8(hostkit_test::ReadText(first, "name")), "one") << "still readable";
    EXPECT_EQ(first->Release(), 0u);
    EXPECT_EQ(statements(), 1) << "a recordset's statement goes with it";
    EXPECT_FALSE(watch.expired()) << "the second recordset still holds the connection";
    EXPECT_EQ(hostkit_test::Utf8(hostkit_test::ReadText(second, "name")), "two");
    // This release destroys the database as well, so neither pointer may be used after it.
    EXPECT_EQ(second->Release(), 0u);
    EXPECT_TRUE(watch.expired()) << "the last release of either kind closes the connection";
}

TEST(SqliteDatabaseLifetime, CountsAreSharedAcrossThreads) {
    RefPtr<SqliteDatabase> database = OpenMemory(kTwoRows);
    IHostRecordset* recordset = nullptr;
    ASSERT_EQ(database->ExecuteQuery(AD_TEXT("SELECT 1"), &recordset), S_OK);
    std::vector<std::thread> threads;
    // Four threads make 10000 matched pairs each, 40000 per object. A count that is not atomic
    // would lose some of these updates and end off its starting value. The test's own references
    // keep both objects from reaching zero during the run.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 10000; ++i) {
                database->AddRef();
                recordset->AddRef();
                recordset->Release();
                database->Release();
            }
        });
    for (std::thread& thread : threads) thread.join();
    // Read only after every thread has joined. The two references are the opener's and the open
    // recordset's.
    EXPECT_REF(database.get(), 2u);
    EXPECT_EQ(recordset->Release(), 0u);
    EXPECT_REF(database.get(), 1u);
}

// One line per event: stage, outcome, row, the module's statement it is, and why.
std::string EventLine(const StatementEvent& event) {
    // Both tables are indexed by the enum's value, so their order must follow StatementStage and
    // StatementOutcome, and a new enum value needs an entry here.
    static const char* const kStages[] = {"execute", "next", "read", "handed"};
    static const char* const kOutcomes[] = {"ok", "failed", "interrupted", "busy"};
    std::string line = std::string(kStages[static_cast<int>(event.stage)]) + " #" + std::to_string(event.number) + " " +
                       kOutcomes[static_cast<int>(event.outcome)];
    // Text and statement are optional: the event for a failed step carries neither and gives "next
    // #1 failed / integer overflow [SQL logic error]". The reason is read without a null check, so
    // it must be a string, empty when there is none.
    if (event.sql != nullptr) line += " " + hostkit_test::Utf8(event.sql);
    if (event.statement != nullptr)
        line += std::string(" [") + appdetail::hostkit::FormOf(event.statement->kind).name + "]";
    if (event.outcome == StatementOutcome::Ok) line += event.onRow ? " row" : " no row";
    if (*event.reason != 0) line += std::string(" / ") + event.reason;
    return line;
}

TEST(SqliteDatabaseEvents, HookSeesEveryQueryWithItsOutcome) {
    RefPtr<SqliteDatabase> database =
        OpenMemory("CREATE TABLE Table_7_Detail (ApplicationID INTEGER); INSERT INTO Table_7_Detail VALUES (1);");
    std::vector<std::string> lines;
    database->SetStatementHook([&](const StatementEvent& event) { lines.push_back(EventLine(event)); });
    Query(database.get(), "SELECT * FROM Table_7_Detail where ApplicationID = 1");
    Query(database.get(), "SELECT * FROM Table_7_Detail where ApplicationID = 9");
    IHostRecordset* recordset = nullptr;
    database->ExecuteQuery(AD_TEXT("SELECT * FROM nowhere"), &recordset);
    // A null hook switches the events off, so the query after it adds no fourth line.
    database->SetStatementHook(nullptr);
    Query(database.get(), "SELECT 1");
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "execute #1 ok SELECT * FROM Table_7_Detail where ApplicationID = 1 [detail row query] row",
                         "execute #2 ok SELECT * FROM Table_7_Detail where ApplicationID = 9 [detail row query] no row",
                         "execute #3 failed SELECT * FROM nowhere / no such table: nowhere [SQL logic error]",
                     }));
}

// A walk that fails in the middle used to look like the end of the rows to
// a host: the failing step is an event of its own, naming its statement.
TEST(SqliteDatabaseEvents, AStepThatFailsInTheMiddleOfAWalkIsAnEvent) {
    // The window adds each value to the one before it: 1, then 1 + 2 = 3, then 2 +
    // 9223372036854775807, which no longer fits in 64 bits.
    RefPtr<SqliteDatabase> database = OpenMemory(
        "CREATE TABLE Table_1001_Detail_Ext (ApplicationID INTEGER, n INTEGER);"
        "INSERT INTO Table_1001_Detail_Ext VALUES (5, 1), (5, 2), (5, 9223372036854775807);"
        "CREATE VIEW walk AS SELECT ApplicationID, n + 1 AS m FROM Table_1001_Detail_Ext;");
    std::vector<std::string> lines;
    database->SetStatementHook([&](const StatementEvent& event) { lines.push_back(EventLine(event)); });
    // The third row overflows inside SQLite (sum of integers), past the first step.
    RefPtr<IHostRecordset> rows =
        Query(database.get(), "SELECT sum(n) OVER (ORDER BY n ROWS 1 PRECEDING) AS s FROM Table_1001_Detail_Ext");
    ASSERT_TRUE(rows);
    HRESULT last = S_OK;
    while (rows->IsEOF() == 0) last = rows->MoveNext();
    // The failed step also ends the walk, so IsEOF alone looks the same as after the last row;
    // only the result of MoveNext tells the two apart.
    EXPECT_EQ(last, E_HOSTKIT_SQL);
    // The two events are the query's execution and the failing step; the step that reached the
    // second row added none.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], "next #1 failed / integer overflow [SQL logic error]");
}

// Each event names the statement the recognizer makes of its text, whether
// the statement cache told it (a shape seen before) or the kit asked.
TEST(SqliteDatabaseEvents, EachEventNamesTheStatementItsTextIs) {
    RefPtr<SqliteDatabase> database = OpenMemory(appdetail::hostkit::CatalogueSchemaSql(7).c_str());
    std::vector<std::optional<appdetail::hostkit::ModuleStatement>> seen;
    database->SetStatementHook([&](const StatementEvent& event) {
        // The statement is copied inside the hook, so the comparison after the loop does not
        // depend on how long the event's own object lives.
        seen.push_back(event.statement != nullptr ? std::optional(*event.statement) : std::nullopt);
    });
    namespace protocol = appdetail::hostkit;
    // The values include negative ids, a zero id and a language with a quote in it, which has to
    // survive being written into SQL text and recognized again.
    const std::vector<protocol::ModuleStatement> statements = {protocol::DetailProbe(7),
                                                               protocol::DetailRows(7, 3001),
                                                               protocol::DetailRows(7, -12),
                                                               *protocol::LocalizedString(5, AD_TEXT("de-DE")),
                                                               *protocol::LocalizedString(-9, AD_TEXT("it's")),
                                                               protocol::PackageProbe(),
                                                               protocol::PackageRows(3001),
                                                               protocol::PackageRows(0)};
    std::vector<WideText> texts;
    for (int round = 0; round < 2; ++round)  // the second round through the cache's shapes
        for (const protocol::ModuleStatement& statement : statements)
            texts.push_back(protocol::StatementText(statement));
    // Eight statements in two rounds and this one make 17 texts, each of which must produce one
    // event.
    texts.push_back(hostkit_test::WideText(AD_TEXT("SELECT 1")));
    for (const WideText& text : texts) {
        IHostRecordset* rows = nullptr;
        // The result is not checked, because a query that fails is an event too. What matters is
        // that seen and texts stay in step, index by index.
        database->ExecuteQuery(text.c_str(), &rows);
        if (rows != nullptr) rows->Release();
    }
    ASSERT_EQ(seen.size(), texts.size());
    for (size_t i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE(hostkit_test::Utf8(texts[i]));
        const std::optional<protocol::ModuleStatement> expected = protocol::RecognizeStatement(texts[i]);
        // Fatal, because the lines below read through both optionals and may do so only when the
        // two agree.
        ASSERT_EQ(seen[i].has_value(), expected.has_value());
        if (!expected) continue;
        EXPECT_EQ(seen[i]->kind, expected->kind);
        EXPECT_EQ(seen[i]->table, expected->table);
        EXPECT_EQ(seen[i]->id, expected->id);
        EXPECT_TRUE(seen[i]->language.view() == expected->language.view());
    }
    // Without a cache hit the second round would only repeat the first, and the path through the
    // cache would go untested.
    EXPECT_GT(database->CacheStatistics().hits, 0u) << "the second round came through the cache";
}

TEST(SqliteDatabaseEvents, AHookThatThrowsDoesNotReachTheCaller) {
    RefPtr<SqliteDatabase> database = OpenMemory(kTwoRows);
    database->SetStatementHook([](const StatementEvent&) { throw std::runtime_error("hook"); });
    // A recordset still has to come back: the exception ends inside the database, and the query's
    // result stands.
    EXPECT_TRUE(Query(database.get(), "SELECT 1"));
}

TEST(SqliteDatabaseScript, RunsEveryStatementOrStopsAtTheFirstFailure) {
    RefPtr<SqliteDatabase> database = OpenMemory(kTwoRows);
    EXPECT_EQ(database->ExecuteScript(nullptr), E_POINTER);
    // Starting from two rows, (3, 'x') goes in, (3, 'y') collides with it and stops the script,
    // and (4, 'z') is never reached. That leaves three rows, as the script is not undone as a
    // whole.
    EXPECT_EQ(database->ExecuteScript("INSERT INTO t VALUES (3, 'x'); INSERT INTO t VALUES (3, 'y'); "
                                      "INSERT INTO t VALUES (4, 'z');"),
              E_HOSTKIT_SQL);
    EXPECT_EQ(database->LastError(), "UNIQUE constraint failed: t.id [constraint failed]");
    int32_t n = 0;
    EXPECT_EQ(Query(database.get(), "SELECT count(*) AS n FROM t")->GetInt32(AD_TEXT("n"), &n), S_OK);
    EXPECT_EQ(n, 3) << "the statement before the failure stays done, none after it runs";
}

// The connection as a host built by another compiler reaches it: slots by
// index, object first.
TEST(SqliteDatabaseSlots, EverySlotAnswersAtItsPosition) {
    SqliteDatabase* database = OpenMemory(kTwoRows).detach();
    ASSERT_NE(database, nullptr);
    const IHostDatabase* raw = database;
    // Slot 0 adds a reference and slot 1 releases one, and both return the new count, so the pair
    // leaves the database with its single reference.
    EXPECT_EQ(CallSlot<ULONG>(raw, 0), 2u);
    EXPECT_EQ(CallSlot<ULONG>(raw, 1), 1u);
    for (int slot = 2; slot <= 8; ++slot) EXPECT_EQ(CallSlot<HRESULT>(raw, slot), E_NOTIMPL) << "slot " << slot;
    IHostRecordset* recordset = nullptr;
    // The cast passes the literal as a plain pointer, the type the slot expects. Slot 9 runs the
    // query.
    EXPECT_EQ(CallSlot<HRESULT>(raw, 9, static_cast<const wchar16*>(AD_TEXT("SELECT 1")), &recordset), S_OK);
    ASSERT_NE(recordset, nullptr);
    // The recordset also releases through its slot 1. It goes first, so that the database's final
    // release below can return 0; after that, raw points at nothing.
    EXPECT_EQ(CallSlot<ULONG>(recordset, 1), 0u);
    EXPECT_EQ(CallSlot<ULONG>(raw, 1), 0u);
}

}  // namespace
