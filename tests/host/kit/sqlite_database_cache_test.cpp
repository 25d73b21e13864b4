// SqliteDatabase's statement cache: on by default, one statement per kind
// and table of the module's statements reused across IDs and languages, an
// open recordset's statement kept to itself, the capacity, errors named as
// without the cache, every other text compiled for its call, and a corpus of
// statements answered identically with the cache on and off.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "appdetail/hostkit/catalogue.h"
#include "appdetail/hostkit/module_protocol.h"
#include "appdetail/hostkit/sample_catalogue.h"
#include "appdetail/hostkit/sqlite_database.h"
#include "kit_test_support.h"

namespace {

using appdetail::hostkit::CatalogueSchemaSql;
using appdetail::hostkit::DetailRows;
using appdetail::hostkit::DetailTableName;
using appdetail::hostkit::E_HOSTKIT_SQL;
using appdetail::hostkit::kDefaultStatementCacheCapacity;
using appdetail::hostkit::LocalizedString;
using appdetail::hostkit::ModuleStatement;
using appdetail::hostkit::PackageRows;
using appdetail::hostkit::SampleCatalogueSql;
using appdetail::hostkit::StatementCacheStatistics;
using appdetail::hostkit::StatementEvent;
using appdetail::hostkit::StatementText;
using appdetail::hostkit::StringTableName;
using appdetail::hostkit::ToUtf16;
using appdetail::hostkit::ToUtf8;
using hostkit_test::OpenMemory;
using hostkit_test::Query;
using hostkit_test::ReadText;
using hostkit_test::RefPtr;
using hostkit_test::SqliteDatabase;
using hostkit_test::Utf8;
using hostkit_test::WideText;

constexpr int32_t kDetail = 1000;  // the sample catalogue's detail table

// n covers the 64-bit extremes; abs(n) overflows on the smallest.
constexpr char kTable[] =
    "CREATE TABLE t (n INTEGER, s TEXT, b BLOB, r REAL);"
    "INSERT INTO t VALUES (1, 'one', x'414243', 1.5), (2, 'it''s', NULL, -0.0), (-5, '', x'', NULL),"
    " (16, 'Grüße', x'00ff', 2.5e10), (-1, 'x''y''', NULL, 0.1), (-9223372036854775807 - 1, 'min', NULL, NULL),"
    " (9223372036854775807, 'max', NULL, NULL), (NULL, NULL, NULL, NULL);";

// The schema has to run before the rows, since the inserts need their tables to exist.
std::string Sample() {
    return CatalogueSchemaSql() + SampleCatalogueSql();
}

// The UTF-8 form of the statement. The tests use it both to send a query and as the expected text
// in error messages and in the statement hook, so the two compare byte for byte.
std::string Text(const ModuleStatement& statement) {
    return ToUtf8(StatementText(statement));
}

// Only the text reaches the database, not the ModuleStatement itself. A cache hit after this call
// therefore means the cache recognised the kind, table and parameters from the SQL alone.
RefPtr<IHostRecordset> Send(SqliteDatabase* database, const ModuleStatement& statement) {
    return Query(database, Text(statement));
}

// A failed read is recorded with EXPECT, so the caller carries on. The starting -1 is not an ID
// these tests look for, so a reader that writes nothing also fails the caller's comparison.
int32_t IntColumn(IHostRecordset* recordset, const wchar16* column) {
    int32_t value = -1;
    EXPECT_EQ(recordset->GetInt32(column, &value), S_OK);
    return value;
}

// Asks the SQLite connection rather than the cache, so it checks the cache's own counters
// independently. It counts statements held by open recordsets as well as idle ones kept for reuse.
int Statements(SqliteDatabase* database) {
    return hostkit_test::LiveStatements(database->handle());
}

// The counts as "hits/misses/uncached idle".
std::string Counts(SqliteDatabase* database) {
    // One snapshot supplies all four numbers, so they belong to the same moment. For example,
    // "3/1/0 1" is three hits, one miss, nothing uncached and one idle statement.
    const StatementCacheStatistics c = database->CacheStatistics();
    return std::to_string(c.hits) + "/" + std::to_string(c.misses) + "/" + std::to_string(c.uncached) + " " +
           std::to_string(c.idle);
}

// The Version of an application of the sample catalogue.
std::string VersionOf(SqliteDatabase* database, int32_t id) {
    // The recordset is local and is released on return, so its statement is back in the cache
    // before the next call. Two calls in a row can therefore share one statement. A failed query
    // and an empty result both give "(none)".
    RefPtr<IHostRecordset> row = Send(database, DetailRows(kDetail, id));
    return row && !row->IsEOF() ? Utf8(ReadText(row.get(), "Version")) : "(none)";
}

TEST(StatementCache, IsOnByDefaultAndServesOneKindAndTableAcrossIds) {
    RefPtr<SqliteDatabase> database = OpenMemory(Sample().c_str());
    ASSERT_TRUE(database);
    EXPECT_EQ(database->CacheStatistics().capacity, kDefaultStatementCacheCapacity);
    // Taken before the first query and compared later with "0/0/0 0", which shows that running the
    // opening script does not count towards the statistics.
    const std::string before = Counts(database.get());
    EXPECT_EQ(VersionOf(database.get(), 3001), "4.2.1");
    EXPECT_EQ(VersionOf(database.get(), 3003), "1.8");
    EXPECT_EQ(VersionOf(database.get(), 3001), "4.2.1");
    // An ID without a row still reuses the kept statement, and an empty result must hand it back
    // like any other. That is the third hit below: 3001 compiles, then 3003, 3001 and 9999 reuse.
    EXPECT_EQ(VersionOf(database.get(), 9999), "(none)");
    EXPECT_EQ(before, "0/0/0 0");
    EXPECT_EQ(Counts(database.get()), "3/1/0 1") << "one compile, three reuses, one statement kept";
}

TEST(StatementCache, EveryOtherTextIsCompiledForItsCallAndFinalizedAfter) {
    RefPtr<SqliteDatabase> database = OpenMemory(kTable);
    ASSERT_TRUE(database);
    // The 1 is repeated on purpose. The third text is identical to the first, and it still counts
    // as uncached, which gives 3 at the end rather than 2 and a hit.
    for (int n : {1, 2, 1}) {
        // Declared inside the loop, so the recordset and its statement go at the end of each
        // round. Were one left behind, the live count in the next round would be 2.
        RefPtr<IHostRecordset> row = Query(database.get(), "SELECT s FROM t WHERE n = " + std::to_string(n));
        ASSERT_TRUE(row);
        EXPECT_EQ(Statements(database.get()), 1) << "its own, while its recordset lives";
    }
    EXPECT_EQ(Statements(database.get()), 0);
    EXPECT_EQ(Counts(database.get()), "0/0/3 0");
}

TEST(StatementCache, AnOpenRecordsetKeepsItsStatementToItself) {
    RefPtr<SqliteDatabase> database = OpenMemory(Sample().c_str());
    ASSERT_TRUE(database);
    // Both recordsets stay open together. With the first one's statement in use, the second query
    // has nothing idle to take and must compile, even though kind and table are the same. Sharing
    // would rebind the first recordset's ID under it.
    RefPtr<IHostRecordset> first = Send(database.get(), DetailRows(kDetail, 3001));
    RefPtr<IHostRecordset> second = Send(database.get(), DetailRows(kDetail, 3003));
    ASSERT_TRUE(first && second);
    EXPECT_EQ(Counts(database.get()), "0/2/0 0") << "the second user of the kind compiled its own statement";
    EXPECT_EQ(Statements(database.get()), 2);
    EXPECT_EQ(IntColumn(first.get(), AD_TEXT("ApplicationID")), 3001) << "the first recordset still reads its own row";
    EXPECT_EQ(IntColumn(second.get(), AD_TEXT("ApplicationID")), 3003);
    // The detail query has one row, so the first move reaches the end. S_FALSE means no further
    // row and is not an error.
    EXPECT_EQ(first->MoveNext(), S_FALSE);

    first.reset();
    second.reset();
    EXPECT_EQ(Counts(database.get()), "0/2/0 2") << "both come back side by side";
    // Two statements are idle and three recordsets are opened without releasing any. The third and
    // fourth take the idle pair (2 hits), and the fifth has to compile (misses go from 2 to 3),
    // leaving none idle.
    RefPtr<IHostRecordset> third = Send(database.get(), DetailRows(kDetail, 3004));
    RefPtr<IHostRecordset> fourth = Send(database.get(), DetailRows(kDetail, 3003));
    RefPtr<IHostRecordset> fifth = Send(database.get(), DetailRows(kDetail, 3001));
    EXPECT_EQ(Counts(database.get()), "2/3/0 0");
    EXPECT_EQ(IntColumn(third.get(), AD_TEXT("ApplicationID")), 3004);
    EXPECT_EQ(IntColumn(fourth.get(), AD_TEXT("ApplicationID")), 3003);
    EXPECT_EQ(IntColumn(fifth.get(), AD_TEXT("ApplicationID")), 3001);
}

// The recordset object of a kept statement goes back with it and serves the
// statement's next recordset, as a new one: one reference, a reference on
// its database, its own row.
TEST(StatementCache, ARecordsetObjectServesItsStatementsNextRecordset) {
    RefPtr<SqliteDatabase> database = OpenMemory(Sample().c_str());
    ASSERT_TRUE(database);
    // Detached to a raw pointer so that the test makes the last Release itself and can check the
    // count it returns.
    IHostRecordset* first = Send(database.get(), DetailRows(kDetail, 3001)).detach();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->MoveNext(), S_FALSE);
    // Kept as an untyped address for comparison only. After the Release below the test owns no
    // reference, so it must not call through this pointer.
    const void* const kept = first;
    EXPECT_EQ(first->Release(), 0u);
    // AddRef returns the new count: the opener's reference plus this one makes 2. A recordset
    // still holding its database while idle would make it 3. The Release that follows undoes the
    // probe.
    EXPECT_EQ(database->AddRef(), 2u) << "the recordset gave its database reference back";
    database->Release();

    RefPtr<IHostRecordset> second = Send(database.get(), DetailRows(kDetail, 3003));
    ASSERT_TRUE(second);
    EXPECT_EQ(static_cast<const void*>(second.get()), kept) << "the kept object";
    // A reused object must start again at one reference. AddRef gives 2 and Release returns to 1,
    // so nothing is left over from its earlier use, which ended at 0.
    EXPECT_EQ(second->AddRef(), 2u);
    EXPECT_EQ(second->Release(), 1u);
    // The first use had moved past its last row, so the end-of-rows state has to be reset when the
    // object is handed out again. Otherwise this recordset would look empty.
    EXPECT_EQ(second->IsEOF(), 0) << "on its own first row";
    EXPECT_EQ(Utf8(ReadText(second.get(), "Version")), "1.8");
    // The opener, the open recordset and this probe make 3. The recordset takes its database
    // reference anew at each use, having given it back when it was released.
    EXPECT_EQ(database->AddRef(), 3u) << "the opener's and the recordset's";
    database->Release();

    // Another kind's statement has no object to reuse while this one is out.
    RefPtr<IHostRecordset> third = Send(database.get(), PackageRows(3001));
    ASSERT_TRUE(third);
    EXPECT_NE(static_cast<const void*>(third.get()), kept);
}

TEST(StatementCache, CapacityZeroTurnsItOffAndBackOn) {
    RefPtr<SqliteDatabase> database = OpenMemory(Sample().c_str());
    ASSERT_TRUE(database);
    VersionOf(database.get(), 3001);
    // The returned recordset is a temporary that dies at the end of this line, so the statement is
    // idle straight away. Being of another kind, it is kept beside the detail statement, hence the
    // count of 2 below.
    Send(database.get(), *LocalizedString(101, ToUtf16("en-US")));
    EXPECT_EQ(Statements(database.get()), 2);

    // Lowering the capacity acts at once on idle statements. It does not wait for the next query
    // or release.
    database->SetStatementCacheCapacity(0);
    EXPECT_EQ(Statements(database.get()), 0) << "turning it off finalizes what it kept";
    EXPECT_EQ(VersionOf(database.get(), 3003), "1.8");
    EXPECT_EQ(Statements(database.get()), 0) << "a statement goes with its recordset";
    // The counters survive a change of capacity: the 2 misses come from before it. With the cache
    // off, a statement the module would otherwise have cached counts as uncached, not as a miss.
    EXPECT_EQ(Counts(database.get()), "0/2/1 0");
    EXPECT_EQ(database->CacheStatistics().capacity, 0u);

    // From "0/2/1 0", the detail query for 3001 misses, 3003 hits, and the string lookup misses,
    // giving 1 hit and 4 misses. Two kinds were then released into room for one, so a single
    // statement is left idle.
    database->SetStatementCacheCapacity(1);
    VersionOf(database.get(), 3001);
    VersionOf(database.get(), 3003);
    Send(database.get(), *LocalizedString(101, ToUtf16("en-US")));
    EXPECT_EQ(Counts(database.get()), "1/4/1 1") << "one statement kept at most";
    EXPECT_EQ(Statements(database.get()), 1);
}

TEST(StatementCache, AnOpenRecordsetOutlivesTheCacheBeingTurnedOff) {
    RefPtr<SqliteDatabase> database = OpenMemory(Sample().c_str());
    ASSERT_TRUE(database);
    // Opened while the cache is on, so its statement belongs to the cache when the capacity drops
    // to 0 on the next line. Only idle statements may be finalized then; this one is still being
    // read.
    RefPtr<IHostRecordset> open = Send(database.get(), PackageRows(3001));
    database->SetStatementCacheCapacity(0);
    ASSERT_TRUE(open);
    EXPECT_EQ(IntColumn(open.get(), AD_TEXT("ApplicationID")), 3001);
    // Moving on steps the statement again after the cache was turned off, so this checks more than
    // reading a row that was already there. S_OK means there is a second row.
    EXPECT_EQ(open->MoveNext(), S_OK);
    EXPECT_EQ(IntColumn(open.get(), AD_TEXT("ApplicationID")), 3001);
    // Here the release finalizes the statement, because the capacity is checked when it comes back
    // and not only when it is taken out.
    open.reset();
    EXPECT_EQ(Statements(database.get()), 0) << "it came back to a cache that keeps nothing";
}

// A step that fails on a later row: the cached statement's error names the
// query as it was sent, its ID and language filled back in, like the
// statement compiled from the text itself.
TEST(StatementCache, ALaterRowThatFailsNamesTheQueryWithItsParameters) {
    // abs() of the smallest integer fails, on the second row of each.
    const std::string script =
        "CREATE TABLE raw (id INTEGER, n INTEGER);"
        "INSERT INTO raw VALUES (-7, 1), (-7, -9223372036854775807 - 1);"
        "CREATE VIEW " +
        DetailTableName(5) +
        " AS SELECT id AS ApplicationID, abs(n) AS a FROM raw;"
        "CREATE VIEW " +
        StringTableName() + " AS SELECT id AS StringID, 'it''s' AS Language, abs(n) AS String FROM raw;";
    // Views stand in for the module's tables so that a computed column can fail. The negative ID
    // and the quote in the language test the rebuilt text: -7 must keep its sign, and it's must
    // appear as 'it''s' again.
    const ModuleStatement statements[] = {DetailRows(5, -7), *LocalizedString(-7, ToUtf16("it's"))};
    for (const ModuleStatement& statement : statements) {
        const std::string sql = Text(statement);
        std::vector<std::string> errors;
        // The order matters for the comparison after the loop: errors[0] comes from the cached
        // statement and errors[1] from the one compiled with the cache off.
        for (uint32_t capacity : {kDefaultStatementCacheCapacity, 0u}) {
            SCOPED_TRACE(sql + " with capacity " + std::to_string(capacity));
            RefPtr<SqliteDatabase> database = OpenMemory(script.c_str());
            ASSERT_TRUE(database);
            database->SetStatementCacheCapacity(capacity);
            // The query succeeds because its first row needs only abs(1). The failure comes with
            // the move to the second row, where the positive of -9223372036854775808 does not fit
            // in 64 bits.
            RefPtr<IHostRecordset> rows = Query(database.get(), sql);
            ASSERT_TRUE(rows);
            EXPECT_EQ(rows->MoveNext(), E_HOSTKIT_SQL);
            errors.push_back(database->LastError());
            // Confirms which path answered. Without this check both rounds could run uncached and
            // the equal errors would prove nothing about the cache.
            EXPECT_EQ(database->CacheStatistics().uncached, capacity == 0 ? 1u : 0u);
        }
        // The expected text ends with the query as sent, with its values in place. The message of
        // a statement with bound parameters would fail here if it showed placeholders instead.
        EXPECT_EQ(errors[0], "statement fails to step: integer overflow [SQL logic error] in: " + sql);
        EXPECT_EQ(errors[0], errors[1]);
    }
}

TEST(StatementCache, AKeptStatementOfADroppedTableAnswersAsAFreshCompile) {
    const std::string table = DetailTableName(3);
    RefPtr<SqliteDatabase> database =
        OpenMemory(("CREATE TABLE " + table + " (ApplicationID); INSERT INTO " + table + " VALUES (1);").c_str());
    ASSERT_TRUE(database);
    // The recordset is released within this line, so the statement is idle and kept when the table
    // goes. An open one would also be in the way, as SQLite refuses to drop a table while a read
    // on it is in progress.
    EXPECT_TRUE(Send(database.get(), DetailRows(3, 1)));
    ASSERT_EQ(database->ExecuteScript(("DROP TABLE " + table).c_str()), S_OK);

    IHostRecordset* recordset = nullptr;
    const std::string sql = Text(DetailRows(3, 2));
    // Calls ExecuteQuery directly to see the result code and the output pointer, which must stay
    // null on failure. The stale statement must not answer with the old row, nor report an error
    // worded differently from a fresh compile.
    EXPECT_EQ(database->ExecuteQuery(ToUtf16(sql).c_str(), &recordset), E_HOSTKIT_SQL);
    EXPECT_EQ(recordset, nullptr);
    EXPECT_EQ(database->LastError(),
              "statement does not compile: no such table: " + table + " [SQL logic error] in: " + sql);
    // The first query is the one miss. The failed one counts as uncached, not as a hit, although a
    // statement for its kind and table was kept beforehand, and that statement is gone too: 0
    // idle.
    EXPECT_EQ(Counts(database.get()), "0/1/1 0") << "the failed statement is not kept";

    // The table returns under the same name with one more column, so anything remembered from the
    // dropped table would show up as a missing b.
    ASSERT_EQ(
        database->ExecuteScript(
            ("CREATE TABLE " + table + " (ApplicationID, b); INSERT INTO " + table + " VALUES (3, 'new');").c_str()),
        S_OK);
    RefPtr<IHostRecordset> row = Send(database.get(), DetailRows(3, 3));
    ASSERT_TRUE(row);
    EXPECT_EQ(Utf8(ReadText(row.get(), "b")), "new") << "the new table's columns";
}

TEST(StatementCache, AKeptStatementNamesTheColumnsOfAChangedTable) {
    const std::string table = DetailTableName(3);
    RefPtr<SqliteDatabase> database =
        OpenMemory(("CREATE TABLE " + table + " (ApplicationID); INSERT INTO " + table + " VALUES (1);").c_str());
    ASSERT_TRUE(database);
    RefPtr<IHostRecordset> before = Send(database.get(), DetailRows(3, 1));
    ASSERT_TRUE(before);
    HRESULT read = S_OK;
    ReadText(before.get(), "b", &read);
    EXPECT_EQ(read, appdetail::hostkit::E_HOSTKIT_NOCOLUMN) << "one column so far";
    // Released before the table changes, so that the statement compiled for one column is the one
    // waiting in the cache. The next query then has to cope with the new schema.
    before.reset();
    ASSERT_EQ(database->ExecuteScript(("ALTER TABLE " + table + " ADD COLUMN b DEFAULT 'added'").c_str()), S_OK);

    RefPtr<IHostRecordset> after = Send(database.get(), DetailRows(3, 1));
    ASSERT_TRUE(after);
    // Still a hit, because SQLite itself prepares a statement again when the schema has changed.
    // Column names remembered from the first use would lack b, so the reads below check that they
    // are renewed. Nothing is idle while this recordset is open.
    EXPECT_EQ(Counts(database.get()), "1/1/0 0") << "the kept statement, recompiled by SQLite";
    EXPECT_EQ(Utf8(ReadText(after.get(), "ApplicationID")), "1");
    EXPECT_EQ(Utf8(ReadText(after.get(), "b")), "added");
}

// Recordsets may be released on any thread; their statements then come back
// to the cache while the connection's thread takes others out of it.
TEST(StatementCache, RecordsetsReleasedOnOtherThreadsComeBackSafely) {
    RefPtr<SqliteDatabase> database = OpenMemory(Sample().c_str());
    ASSERT_TRUE(database);
    constexpr int kThreads = 4;
    constexpr int kEach = 50;
    std::vector<std::vector<IHostRecordset*>> handed(kThreads);
    for (int t = 0; t < kThreads; ++t) {
        // All 200 recordsets (4 times 50) are open at once, so none can reuse another's statement
        // and each one is a miss. Each raw pointer carries one reference, which its thread gives
        // back.
        for (int i = 0; i < kEach; ++i) handed[t].push_back(Send(database.get(), DetailRows(kDetail, 3001)).detach());
    }
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The index is captured by value because the loop goes on changing it. The vector is
        // captured by reference; it is no longer modified, and each thread reads its own inner
        // vector.
        threads.emplace_back([&handed, t] {
            for (IHostRecordset* recordset : handed[t]) recordset->Release();
        });
    }
    // Runs while the other threads are releasing, so statements are taken and returned at the same
    // time. Alternating the two IDs makes a statement used with the wrong binding show up as the
    // wrong version.
    for (int i = 0; i < 500; ++i) {
        ASSERT_EQ(VersionOf(database.get(), i % 2 == 0 ? 3001 : 3003), i % 2 == 0 ? "4.2.1" : "1.8");
    }
    // The counts are read only after joining, when no release can still be under way and no
    // recordset is open.
    for (std::thread& thread : threads) thread.join();
    const StatementCacheStatistics counts = database->CacheStatistics();
    EXPECT_LE(counts.idle, counts.capacity);
    // How many of the 500 queries hit depends on timing, so only the sum is fixed: 200 opened up
    // front plus 500 in the loop.
    EXPECT_EQ(counts.hits + counts.misses, 700u);
    EXPECT_EQ(Statements(database.get()), static_cast<int>(counts.idle)) << "every other statement was finalized";
}

TEST(StatementCache, TheStatementHookSeesTheTextAsSent) {
    RefPtr<SqliteDatabase> database = OpenMemory(Sample().c_str());
    ASSERT_TRUE(database);
    std::vector<std::string> lines;
    // Copies the text to a string inside the hook, so nothing depends on the event after the call.
    // The second query reuses the first one's statement and must still be reported with 3003, not
    // with a placeholder or the earlier ID.
    database->SetStatementHook([&](const StatementEvent& event) { lines.push_back(Utf8(event.sql)); });
    VersionOf(database.get(), 3001);
    VersionOf(database.get(), 3003);
    EXPECT_EQ(lines, (std::vector<std::string>{Text(DetailRows(kDetail, 3001)), Text(DetailRows(kDetail, 3003))}));
}

// ---- Differential corpus ---------------------------------------------------

struct CorpusEntry {
    const char* sql;
    bool cached;  // answered by a statement of the cache (kept or compiled for it)
};

// The module's own texts first (cached, but for a probe of a table the
// module never probes), then other texts, each compiled for its call.
const CorpusEntry kCorpus[] = {
    // Probes: the detail form and the package form, present and absent tables.
    {"SELECT count(*) as count FROM sqlite_master WHERE type='table' AND name = 'Table_1000_Detail'", true},
    {"SELECT count(*) as count FROM sqlite_master WHERE type='table' AND name = 'Table_7_Detail'", true},
    {"SELECT count(*) as count FROM sqlite_master WHERE type='table' AND name = 'Table_1001_Detail_Ext';", true},
    {"SELECT count(*) as count FROM sqlite_master WHERE type='table' AND name = 'Table_9_Detail_Ext';", false},
    // Row queries: text, REAL and Unix dates, NULLs, an absent and a negative ID.
    {"SELECT * FROM Table_1000_Detail where ApplicationID = 3001", true},
    {"SELECT * FROM Table_1000_Detail where ApplicationID = 3003", true},
    {"SELECT * FROM Table_1000_Detail where ApplicationID = 3004", true},
    {"SELECT * FROM Table_1000_Detail where ApplicationID = 3012", true},
    {"SELECT * FROM Table_1000_Detail where ApplicationID = 9999", true},
    {"SELECT * FROM Table_1000_Detail where ApplicationID = -5", true},
    {"SELECT * FROM Table_1000_Detail where ApplicationID = -2147483648", true},
    // Localized lookups: found, missing, NULL text, quoted languages.
    {"SELECT * FROM Table_1002_Detail WHERE StringID = 101 AND Language = 'en-US'", true},
    {"SELECT * FROM Table_1002_Detail WHERE StringID = 101 AND Language = 'de-DE'", true},
    {"SELECT * FROM Table_1002_Detail WHERE StringID = 108 AND Language = 'de-DE'", true},
    {"SELECT * FROM Table_1002_Detail WHERE StringID = 210 AND Language = 'fr-FR'", true},
    {"SELECT * FROM Table_1002_Detail WHERE StringID = 101 AND Language = 'it''s'", true},
    {"SELECT * FROM Table_1002_Detail WHERE StringID = 101 AND Language = ''''", true},
    {"SELECT * FROM Table_1002_Detail WHERE StringID = 101 AND Language = ''", true},
    {"SELECT * FROM Table_1002_Detail WHERE StringID = 101 AND Language = 'en-US'' OR ''a''=''a'", true},
    // Package queries: three rows, none.
    {"SELECT * FROM Table_1001_Detail_Ext where ApplicationID = 3001", true},
    {"SELECT * FROM Table_1001_Detail_Ext where ApplicationID = 3004", true},
    {"SELECT * FROM Table_1001_Detail_Ext where ApplicationID = 3011", true},

    // Literals in ORDER BY and GROUP BY.
    {"SELECT StringID, Language FROM Table_1002_Detail ORDER BY 2, 1", false},
    {"SELECT StringID, Language FROM Table_1002_Detail ORDER BY 1 DESC, 2", false},
    {"SELECT Language, count(*) AS c FROM Table_1002_Detail GROUP BY 1 ORDER BY 1", false},
    {"SELECT n FROM t ORDER BY 'n'", false},
    {"SELECT n FROM t WHERE n > 0 ORDER BY n + 0", false},
    {"SELECT StringID FROM Table_1002_Detail WHERE StringID > 200 ORDER BY StringID, Language", false},
    // LIMIT and OFFSET.
    {"SELECT n FROM t WHERE n IS NOT NULL ORDER BY n LIMIT 2", false},
    {"SELECT n FROM t WHERE n IS NOT NULL ORDER BY n LIMIT 2 OFFSET 3", false},
    {"SELECT n FROM t WHERE n = (SELECT max(n) FROM t WHERE n < 10 LIMIT 1)", false},
    // Negative numbers and the 64-bit extremes.
    {"SELECT * FROM t WHERE n = -5", false},
    {"SELECT * FROM t WHERE n = - 1", false},
    {"SELECT * FROM t WHERE n = 9223372036854775807", false},
    {"SELECT * FROM t WHERE n = -9223372036854775808", false},
    {"SELECT * FROM t WHERE n < -9223372036854775807", false},
    {"SELECT * FROM t WHERE n = 9223372036854775808", false},
    {"SELECT * FROM t WHERE n = 007", false},
    // Strings with '' inside, empty, non-ASCII; numbers as text.
    {"SELECT * FROM t WHERE s = 'it''s'", false},
    {"SELECT * FROM t WHERE s = 'x''y'''", false},
    {"SELECT * FROM t WHERE s = ''", false},
    {"SELECT * FROM t WHERE s = 'Grüße'", false},
    {"SELECT * FROM t WHERE n = '2'", false},
    {"SELECT * FROM t WHERE rowid = '2'", false},
    {"SELECT * FROM t WHERE s = 16", false},
    {"SELECT * FROM t WHERE s LIKE 'O%' OR s GLOB 'm*'", false},
    {"SELECT * FROM t WHERE s = 'ONE' COLLATE NOCASE", false},
    // Hex, real and blob literals stay in the text.
    {"SELECT * FROM t WHERE n = 0x10", false},
    {"SELECT * FROM t WHERE n = 0xFFFFFFFFFFFFFFFF", false},
    {"SELECT * FROM t WHERE r = 1.5 OR r = 25e9 OR r = .1", false},
    {"SELECT * FROM t WHERE b = x'414243' OR b = X''", false},
    // Comments, and names in double quotes (or brackets) that look like literals.
    {"SELECT * FROM t /* WHERE n = 1 */ WHERE n = 2 -- OR n = 'x'", false},
    {"SELECT * FROM t WHERE \"n\" = 1 AND [s] = 'one'", false},
    {"SELECT \"5\", \"n\" FROM t WHERE \"n\" = 16", false},
    {"SELECT * FROM t WHERE \"nosuchcolumn\" = 'nosuchcolumn'", false},
    // Select lists keep their literals: column names come from them.
    {"SELECT 5, 'five', -7, n + 1, 'it''s' || s FROM t WHERE n = 1", false},
    {"SELECT * FROM (SELECT 1 AS a, 'b' AS b, n FROM t WHERE n = 2) WHERE a = 1", false},
    {"SELECT CAST(n AS VARCHAR(10)) FROM t WHERE n = 16", false},
    {"SELECT abs(-9223372036854775808)", false},
    {"SELECT abs(n) AS a FROM t WHERE n <= 1 AND s <> 'it''s'", false},
    {"SELECT abs(n) AS a FROM t WHERE n <= 1 ORDER BY n DESC", false},
    // Other expressions around literals.
    {"SELECT * FROM t WHERE n IN (1, 2, 16) AND s NOT IN ('x', 'y')", false},
    {"SELECT * FROM t WHERE n BETWEEN -5 AND 2 ORDER BY n DESC", false},
    {"SELECT * FROM t WHERE CASE n WHEN 1 THEN 'a' ELSE 'b' END = 'a'", false},
    {"SELECT * FROM t WHERE n % 3 = 1 AND n / 2 >= 0", false},
    {"SELECT * FROM t WHERE json_extract('{\"a\": 16}', '$.a') = n", false},
    {"SELECT s, count(*) AS c FROM t GROUP BY s HAVING count(*) > 0", false},
    {"SELECT n FROM t WHERE n = 1 UNION SELECT n FROM t WHERE s = 'max'", false},
    {"select * from t where n = 2", false},
    {"SELECT * FROM t WHERE n = 1;", false},
    // Quoted names and casts.
    {"SELECT * FROM 't' WHERE n = 1", false},
    {"SELECT n FROM t AS 'alias' WHERE n = 1", false},
    {"SELECT * FROM t WHERE CAST(n AS VARCHAR(10)) = '1'", false},
    {"SELECT * FROM t WHERE s = 'x'5", false},
    // Parameters of their own, unterminated literals and comments, other clauses.
    {"SELECT * FROM t WHERE n = ?1", false},
    {"SELECT * FROM t WHERE n = :n", false},
    {"SELECT * FROM t WHERE s = 'unterminated", false},
    {"SELECT * FROM t WHERE n = 1 /* open comment", false},
    {"SELECT * FROM t WHERE n = 12abc", false},
    {"SELECT n IS DISTINCT FROM 1 AS d FROM t", false},
    {"SELECT n, row_number() OVER (ORDER BY n) AS r FROM t WHERE n > 0", false},
    {"SELECT * FROM t WHERE n = 1; SELECT 2", false},
    // Errors, cacheable or not.
    {"SELEC * FROM t WHERE n = 1", false},
    {"SELECT * FROM missing WHERE a = 1", false},
    {"SELECT missing FROM t WHERE n = 1", false},
    {"", false},
    // Changes: DDL, pragmas and DML, and a table dropped between two queries.
    {"CREATE TABLE IF NOT EXISTS made (a INTEGER DEFAULT 5)", false},
    {"PRAGMA table_info('made')", false},
    {"INSERT INTO made VALUES (1)", false},
    {"SELECT * FROM made WHERE a = 1", false},
    {"CREATE TABLE gone (a)", false},
    {"SELECT * FROM gone WHERE a = 1", false},
    {"DROP TABLE gone", false},
    {"SELECT * FROM gone WHERE a = 2", false},
};

// Doubles are compared by their bits, because decimal text hides differences: std::to_string keeps
// six decimals. The bits also tell 0.0 (0) from the -0.0 in the table (9223372036854775808).
std::string Bits(double value) {
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return std::to_string(bits);
}

// The result columns of `sql` as SQLite names them, from a compile of the
// test's own (none when it does not compile).
std::vector<WideText> ColumnNames(SqliteDatabase* database, const char* sql) {
    std::vector<WideText> names;
    sqlite3_stmt* statement = nullptr;
    // An empty text compiles with SQLITE_OK but gives a null statement, so both conditions are
    // needed. The statement is never stepped, so an INSERT is not carried out a second time. Of
    // several statements in one text, only the first is compiled.
    if (sqlite3_prepare_v2(database->handle(), sql, -1, &statement, nullptr) == SQLITE_OK && statement != nullptr) {
        for (int c = 0; c < sqlite3_column_count(statement); ++c)
            names.emplace_back(static_cast<const wchar16*>(sqlite3_column_name16(statement, c)));
    }
    // Reached on failure as well; finalizing a null statement does nothing.
    sqlite3_finalize(statement);
    return names;
}

// Every value of every row through every reader, and each step's result,
// as lines to compare.
std::vector<std::string> Answer(SqliteDatabase* database, const char* sql) {
    std::vector<std::string> lines;
    IHostRecordset* raw = nullptr;
    const WideText text = ToUtf16(sql);
    const HRESULT hr = database->ExecuteQuery(text.c_str(), &raw);
    // Takes over the reference ExecuteQuery returned without adding another. A null pointer stays
    // null and ends the answer below, after the result and error have been noted.
    RefPtr<IHostRecordset> rows = RefPtr<IHostRecordset>::adopt(raw);
    lines.push_back("result " + std::to_string(hr) + " " + database->LastError());
    if (!rows) return lines;
    // Compiled straight on the connection handle, past ExecuteQuery, so it does not disturb the
    // cache counters that the corpus test checks around this call.
    const std::vector<WideText> columns = ColumnNames(database, sql);
    // The limit of 100 rows also ends the loop when a move fails and the recordset does not report
    // its end.
    for (int row = 0; row < 100 && !rows->IsEOF(); ++row) {
        for (const WideText& column : columns) {
            const wchar16* name = column.c_str();
            std::string line = Utf8(name) + ":";
            // The readers run in one fixed order on both databases. If reading a column as one
            // type affects how it reads as the next, it does so alike on each side.
            HRESULT read = S_OK;
            const WideText value = ReadText(rows.get(), Utf8(name).c_str(), &read);
            line += " text " + std::to_string(read) + " '" + Utf8(value) + "'";
            // Each reader runs before its value is written down.
            int64_t i64 = 0x7777;
            // The preset 0x7777 shows whether a failing reader wrote to its output: left alone, it
            // is noted as 30583. The result code and the value must both match between the two
            // databases.
            read = rows->GetInt64(name, &i64);
            line += " i64 " + std::to_string(read) + " " + std::to_string(i64);
            int32_t i32 = 0x7777;
            read = rows->GetInt32(name, &i32);
            line += " i32 " + std::to_string(read) + " " + std::to_string(i32);
            uint32_t u32 = 0x7777;
            read = rows->GetUInt32(name, &u32);
            line += " u32 " + std::to_string(read) + " " + std::to_string(u32);
            double real = 0;
            read = rows->GetDouble(name, &real);
            line += " double " + std::to_string(read) + " " + Bits(real);
            double date = 0;
            read = rows->GetDate(name, &date);
            line += " date " + std::to_string(read) + " " + Bits(date);
            lines.push_back(line);
        }
        const HRESULT next = rows->MoveNext();
        // Records the error text beside each move's result, so a failure on a later row is
        // compared word for word, as is the final step to the end.
        lines.push_back("next " + std::to_string(next) + " " + database->LastError());
    }
    return lines;
}

std::string CorpusScript() {
    return CatalogueSchemaSql() + SampleCatalogueSql() + kTable;
}

TEST(StatementCacheDifferential, TheCorpusAnswersTheSameWithTheCacheOnAndOff) {
    const std::string script = CorpusScript();
    // Two databases built from one script, since some entries change what they run on. Each
    // database gets each entry once per pass and so they stay in step; with a single one, the
    // second run of CREATE TABLE gone would meet the table made by the first.
    RefPtr<SqliteDatabase> cached = OpenMemory(script.c_str());
    RefPtr<SqliteDatabase> uncached = OpenMemory(script.c_str());
    ASSERT_TRUE(cached && uncached);
    uncached->SetStatementCacheCapacity(0);

    // Twice over, so that the second pass runs from kept statements.
    for (int pass = 1; pass <= 2; ++pass) {
        for (const CorpusEntry& entry : kCorpus) {
            SCOPED_TRACE("pass " + std::to_string(pass) + ": " + entry.sql);
            // The snapshots enclose the run on the uncached database as well, which is harmless
            // because each database keeps its own counters.
            const StatementCacheStatistics before = cached->CacheStatistics();
            const std::vector<std::string> expected = Answer(uncached.get(), entry.sql);
            EXPECT_EQ(Answer(cached.get(), entry.sql), expected);
            const StatementCacheStatistics after = cached->CacheStatistics();
            // Each entry must move the counters by exactly one lookup: either hits and misses
            // together or uncached, never both. Entries that fail to compile are included and
            // count as uncached.
            EXPECT_EQ(after.hits + after.misses - before.hits - before.misses, entry.cached ? 1u : 0u);
            EXPECT_EQ(after.uncached - before.uncached, entry.cached ? 0u : 1u);
        }
    }
    const StatementCacheStatistics counts = cached->CacheStatistics();
    // There are 21 cached entries, so two passes make 42 lookups. If each entry only reused its
    // own statement from the first pass, it would be 21 hits to 21 misses and this would fail. It
    // takes reuse across IDs and languages to get beyond that.
    EXPECT_GT(counts.hits, counts.misses) << "statements of one kind and table shared their statement";
}

}  // namespace
