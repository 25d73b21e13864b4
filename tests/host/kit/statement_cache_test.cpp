// StatementCache on its own: what Acquire hands out and binds, one entry per
// kind and table, what runs uncached, least recently kept first to go, and
// that every statement it lets go is finalized.
#include "statement_cache/statement_cache.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

#include "appdetail/hostkit/module_protocol.h"
#include "appdetail/hostkit/text.h"
#include "kit_test_support.h"

namespace {

using appdetail::hostkit::DetailProbe;
using appdetail::hostkit::DetailRows;
using appdetail::hostkit::DetailTableName;
using appdetail::hostkit::LocalizedString;
using appdetail::hostkit::ModuleStatement;
using appdetail::hostkit::PackageProbe;
using appdetail::hostkit::PackageRows;
using appdetail::hostkit::PackageTableName;
using appdetail::hostkit::PreparedStatement;
using appdetail::hostkit::Statement;
using appdetail::hostkit::StatementCache;
using appdetail::hostkit::StatementLease;
using appdetail::hostkit::StatementSource;
using appdetail::hostkit::StringTableName;
using appdetail::hostkit::ToUtf16;

// The result of LocalizedString is dereferenced unchecked, so pass only an ID and language for
// which it yields a statement.
ModuleStatement Lookup(int32_t id, const char* language) {
    return *LocalizedString(id, ToUtf16(language));
}

class StatementCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Each table bears the name the module's statements ask for, so what the cache compiles
        // runs against it. The value column stands last because FirstValue reads the last column.
        // Table 7 holds the smallest 32-bit ID and a text whose doubled quote reads back as it's.
        // Nothing is created for table 6, which a probe below relies on.
        const std::string script = "CREATE TABLE " + DetailTableName(7) +
                                   " (ApplicationID INTEGER, v TEXT);"
                                   "INSERT INTO " +
                                   DetailTableName(7) +
                                   " VALUES (1, 'one'), (2, 'two'), (3, 'it''s'), (-2147483648, 'min');"
                                   "CREATE TABLE " +
                                   DetailTableName(8) +
                                   " (ApplicationID INTEGER, v TEXT);"
                                   "INSERT INTO " +
                                   DetailTableName(8) +
                                   " VALUES (1, 'eight');"
                                   "CREATE TABLE " +
                                   PackageTableName() +
                                   " (ApplicationID INTEGER, v TEXT);"
                                   "INSERT INTO " +
                                   PackageTableName() +
                                   " VALUES (1, 'package');"
                                   "CREATE TABLE " +
                                   StringTableName() +
                                   " (StringID INTEGER, Language TEXT, v TEXT);"
                                   "INSERT INTO " +
                                   StringTableName() +
                                   " VALUES (1, 'en', 'one en'), (1, 'it''s', 'one quoted'),"
                                   " (2, 'en', 'two en'), (1, '', 'one empty');"
                                   // abs() of the smallest integer fails at the step.
                                   "CREATE VIEW " +
                                   DetailTableName(9) +
                                   " AS SELECT 1 AS ApplicationID, abs(-9223372036854775807 - 1) AS v;";
        // Each test gets an in-memory database of its own, so no rows or statements carry over
        // from one test to the next.
        ASSERT_EQ(sqlite3_open(":memory:", &connection_), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(connection_, script.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    }
    // sqlite3_close answers SQLITE_BUSY while a statement of the connection is unfinalized, which
    // makes every test a leak check. Each cache is a local of its test body and so is destroyed
    // before this runs; a cache kept in the fixture would still hold its idle statements here.
    void TearDown() override { EXPECT_EQ(sqlite3_close(connection_), SQLITE_OK) << "a statement was left behind"; }

    // Acquires `statement`; *hit tells whether it came from an idle
    // statement. A lease without a statement must say Own, and one with a
    // statement must not.
    PreparedStatement* Acquire(StatementCache& cache, const ModuleStatement& statement, bool* hit = nullptr) {
        // The lease ends with this call but the statement stays out, so the caller has to hand a
        // non-null result back through cache.Return.
        const StatementLease lease = cache.Acquire(&statement);
        // Comparing the two conditions for equality checks both directions at once: no statement
        // with a source other than Own, and no Own with a statement.
        EXPECT_EQ(lease.statement == nullptr, lease.source == StatementSource::Own);
        if (hit != nullptr) *hit = lease.source == StatementSource::Hit;
        return lease.statement;
    }
    // The last column of the statement's first row as text ("" when none),
    // the statement reset afterwards as a recordset's end would leave it.
    static std::string FirstValue(PreparedStatement* statement) {
        // The raw handle is only borrowed; the PreparedStatement keeps ownership, so nothing here
        // may finalize it.
        sqlite3_stmt* raw = statement->statement.get();
        std::string value;
        // A step that finds no row and one that fails both leave the value empty, so a test that
        // needs the error code has to step the statement itself. The column must not be NULL,
        // since the text pointer goes straight into a string.
        if (sqlite3_step(raw) == SQLITE_ROW)
            value = reinterpret_cast<const char*>(sqlite3_column_text(raw, sqlite3_column_count(raw) - 1));
        // The text belongs to SQLite and is valid only until the statement is reset or stepped, so
        // the copy above has to come first.
        sqlite3_reset(raw);
        return value;
    }
    // Counts the connection's statements whether idle or held. Statistics().idle leaves out the
    // held ones, so the two together tell a finalized statement from one that is merely out.
    int Statements() const { return hostkit_test::LiveStatements(connection_); }

    sqlite3* connection_ = nullptr;
};

TEST_F(StatementCacheTest, AStatementCompilesOnceAndServesEveryIdOfItsKindAndTable) {
    StatementCache cache(connection_, 4);
    // Starts as the opposite of the expected answer, so the check below cannot pass on a value
    // nobody wrote.
    bool hit = true;
    PreparedStatement* first = Acquire(cache, DetailRows(7, 1), &hit);
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(hit);
    EXPECT_EQ(FirstValue(first), "one");
    cache.Return(first);
    EXPECT_EQ(cache.Statistics().idle, 1u);

    PreparedStatement* second = Acquire(cache, DetailRows(7, 3), &hit);
    // The first statement has come back, so the same pointer shows reuse, and the new value below
    // shows that reuse did not keep ID 1 bound.
    EXPECT_EQ(second, first) << "the kept statement serves the next ID";
    EXPECT_TRUE(hit);
    EXPECT_EQ(FirstValue(second), "it's") << "with the new ID bound";
    cache.Return(second);
    EXPECT_EQ(Statements(), 1);
}

// All lookups share one statement and all DetailRows(7) another, so each case runs on whatever its
// predecessor left bound. A stale parameter shows as the wrong text: Lookup(2, "it's") follows
// Lookup(2, "en") and has no row, so a language left at en would read "two en" instead of nothing.
// The language its differs from it's by the quote alone, so a dropped quote would find no row for
// the latter.
TEST_F(StatementCacheTest, ParametersAreBoundAnewWhenTheyChangeBackAndForth) {
    StatementCache cache(connection_, 4);
    // IDs and languages, a language with a quote, the empty one, and an ID
    // with its minus sign.
    const struct {
        ModuleStatement statement;
        const char* value;
    } cases[] = {
        {Lookup(1, "en"), "one en"}, {Lookup(1, "it's"), "one quoted"}, {Lookup(1, "en"), "one en"},
        {Lookup(2, "en"), "two en"}, {Lookup(2, "it's"), ""},           {Lookup(1, ""), "one empty"},
        {Lookup(1, "its"), ""},      {Lookup(1, "it's"), "one quoted"}, {Lookup(-1, "en"), ""},
        {DetailRows(7, 2), "two"},   {DetailRows(7, INT32_MIN), "min"}, {DetailRows(7, 2), "two"},
    };
    for (const auto& c : cases) {
        PreparedStatement* statement = Acquire(cache, c.statement);
        ASSERT_NE(statement, nullptr) << c.value;
        EXPECT_EQ(FirstValue(statement), c.value) << c.statement.id;
        // Returning before the next Acquire keeps one statement per entry; holding several would
        // force more to be compiled and break the count of 2 below.
        cache.Return(statement);
    }
    EXPECT_EQ(cache.Statistics().idle, 2u) << "one statement per kind and table";
}

// Ten cases name eight different pairs of kind and table, and capacity 16 leaves room for all, so
// the idle count equals the number of pairs. The probe of table 6 compiles and answers 0 although
// no such table exists.
TEST_F(StatementCacheTest, EachKindAndTableHasStatementsOfItsOwn) {
    StatementCache cache(connection_, 16);
    const struct {
        ModuleStatement statement;
        const char* value;
    } cases[] = {
        {DetailRows(7, 1), "one"},   {DetailRows(8, 1), "eight"}, {DetailProbe(7), "1"},
        {DetailProbe(8), "1"},       {DetailProbe(6), "0"},       {PackageProbe(), "1"},
        {PackageRows(1), "package"}, {Lookup(1, "en"), "one en"}, {DetailRows(8, 2), ""},
        {DetailProbe(7), "1"},
    };
    for (const auto& c : cases) {
        PreparedStatement* statement = Acquire(cache, c.statement);
        ASSERT_NE(statement, nullptr) << c.value;
        EXPECT_EQ(FirstValue(statement), c.value);
        cache.Return(statement);
    }
    EXPECT_EQ(cache.Statistics().idle, 8u) << "the second DetailRows(8) and DetailProbe(7) reuse theirs";
}

// A statement let go beyond the capacity is compiled anew when its kind and
// table come again; an entry's statements serve one user each.
TEST_F(StatementCacheTest, AnEntryOutlivesItsStatementsOnlyWhileOneIsUsed) {
    // The capacity equals the number of tables probed, so the first round fills the cache exactly
    // and drops nothing.
    StatementCache cache(connection_, 12);
    std::vector<PreparedStatement*> kept;
    for (int32_t table = 0; table < 12; ++table) {
        kept.push_back(Acquire(cache, DetailProbe(table)));
        ASSERT_NE(kept.back(), nullptr) << table;
        cache.Return(kept.back());
    }
    // The second round takes the statements in the order they were kept, so each hit is returned
    // as the newest and the order of age stays 0 to 11.
    for (int32_t table = 0; table < 12; ++table) {
        bool hit = false;
        PreparedStatement* again = Acquire(cache, DetailProbe(table), &hit);
        EXPECT_TRUE(hit) << table;
        EXPECT_EQ(again, kept[static_cast<size_t>(table)]);
        // Only 7 and 8 exist as tables. Name 9 belongs to a view, and its probe still answers 0.
        EXPECT_EQ(FirstValue(again), table == 7 || table == 8 ? "1" : "0");
        cache.Return(again);
    }
    // The probes of tables 10 and 11 remain, being the last returned.
    cache.SetCapacity(2);  // the ten kept longest ago go, and their entries with them
    EXPECT_EQ(Statements(), 2);
    bool hit = true;
    PreparedStatement* first = Acquire(cache, DetailRows(7, 1), &hit);
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(hit) << "compiled anew";
    // A second user of the same entry while the first holds its statement.
    PreparedStatement* second = Acquire(cache, DetailRows(7, 2), &hit);
    ASSERT_NE(second, nullptr);
    EXPECT_FALSE(hit);
    EXPECT_NE(first, second);
    EXPECT_EQ(FirstValue(second), "two");
    // With both back there are four candidates for two places: the probes of 10 and 11 are older
    // and go, which leaves the two DetailRows(7) statements. That is why the third Acquire must be
    // a hit on one of them.
    cache.Return(first);
    cache.Return(second);
    EXPECT_EQ(cache.Statistics().idle, 2u);
    PreparedStatement* third = Acquire(cache, DetailRows(7, 3), &hit);
    EXPECT_TRUE(hit) << "one of the entry's two idle statements";
    EXPECT_TRUE(third == first || third == second);
    EXPECT_EQ(FirstValue(third), "it's");
    cache.Return(third);
}

TEST_F(StatementCacheTest, AnAcquiredStatementServesNoSecondUserUntilItComesBack) {
    StatementCache cache(connection_, 4);
    PreparedStatement* one = Acquire(cache, DetailRows(7, 1));
    PreparedStatement* two = Acquire(cache, DetailRows(7, 2));
    ASSERT_NE(one, nullptr);
    ASSERT_NE(two, nullptr);
    EXPECT_NE(one, two);
    // Both statements are run only after both were acquired. Had they shared one, the second
    // binding would have replaced the first and both would read "two".
    EXPECT_EQ(FirstValue(one), "one");
    EXPECT_EQ(FirstValue(two), "two");
    cache.Return(one);
    cache.Return(two);
    EXPECT_EQ(cache.Statistics().idle, 2u) << "both kept, side by side";
}

TEST_F(StatementCacheTest, OtherTextsAndStatementsThatDoNotCompileRunUncached) {
    StatementCache cache(connection_, 4);
    // Called on the cache directly, because the fixture's Acquire takes a reference and cannot
    // pass null.
    EXPECT_EQ(cache.Acquire(nullptr).source, StatementSource::Own) << "a text of no module statement";
    // A negative table number puts a minus sign into an unquoted name.
    EXPECT_EQ(Acquire(cache, DetailRows(-5, 1)), nullptr);
    // The failed compilation leaves no statement behind on the connection.
    EXPECT_EQ(Statements(), 0);
    cache.SetCapacity(0);
    // The same statement compiles in other tests, so the null comes from the capacity and not from
    // its text.
    EXPECT_EQ(Acquire(cache, DetailRows(7, 1)), nullptr) << "the cache is off";
    EXPECT_EQ(cache.Statistics().idle, 0u);
}

TEST_F(StatementCacheTest, AnAdoptedStatementIsFinalizedWhenItComesBack) {
    StatementCache cache(connection_, 4);
    sqlite3_stmt* raw = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(connection_, "SELECT 1", -1, &raw, nullptr), SQLITE_OK);
    // Statement(raw) takes over the handle, so the test must not finalize raw itself; Return does
    // so, although the cache has four free places.
    PreparedStatement* own = StatementCache::Adopt(Statement(raw));
    ASSERT_NE(own, nullptr);
    cache.Return(own);
    EXPECT_EQ(Statements(), 0);
    EXPECT_EQ(cache.Statistics().idle, 0u);
}

TEST_F(StatementCacheTest, AStatementWhoseStepFailedIsNotKept) {
    StatementCache cache(connection_, 4);
    PreparedStatement* failing = Acquire(cache, DetailRows(9, 1));
    ASSERT_NE(failing, nullptr);
    // Stepped directly because FirstValue would hide the error. The view compiles without trouble;
    // only computing its value for ID 1 overflows, so the failure arises after Acquire succeeded.
    EXPECT_EQ(sqlite3_step(failing->statement.get()), SQLITE_ERROR);
    cache.Return(failing);
    EXPECT_EQ(cache.Statistics().idle, 0u);
    EXPECT_EQ(Statements(), 0);
}

// Age counts from the last return, not from compilation. With two places the idle list, oldest
// first, runs a; a b; b a; and then c pushes out b, leaving a c.
TEST_F(StatementCacheTest, TheLeastRecentlyKeptGoBeyondTheCapacity) {
    StatementCache cache(connection_, 2);
    const ModuleStatement a = DetailRows(7, 1);
    const ModuleStatement b = Lookup(1, "en");
    const ModuleStatement c = PackageRows(1);
    cache.Return(Acquire(cache, a));
    cache.Return(Acquire(cache, b));
    cache.Return(Acquire(cache, a));  // a is now the most recent
    cache.Return(Acquire(cache, c));
    EXPECT_EQ(cache.Statistics().idle, 2u);
    EXPECT_EQ(Statements(), 2) << "the statement let go is finalized";
    bool hit = false;
    PreparedStatement* again = Acquire(cache, b, &hit);
    EXPECT_FALSE(hit) << "b was the least recently kept";
    // Keeping b again pushes out a, now the oldest, so c is still there for the hit below.
    cache.Return(again);
    cache.Return(Acquire(cache, c, &hit));
    EXPECT_TRUE(hit);
}

TEST_F(StatementCacheTest, CapacityZeroFinalizesWhatItKeepsAndKeepsNothing) {
    StatementCache cache(connection_, 3);
    cache.Return(Acquire(cache, DetailRows(7, 1)));
    cache.Return(Acquire(cache, Lookup(1, "en")));
    // Two are idle and the lookup was returned last, so it stays and the statement for table 7 is
    // finalized.
    cache.SetCapacity(1);
    EXPECT_EQ(cache.Statistics().idle, 1u);
    EXPECT_EQ(Statements(), 1);
    PreparedStatement* held = Acquire(cache, DetailRows(7, 2));
    ASSERT_NE(held, nullptr);
    // At this point the lookup is idle and the compiled-anew DetailRows(7) is out. Switching the
    // cache off finalizes the idle one but must leave the held one usable until its user returns
    // it.
    cache.SetCapacity(0);
    EXPECT_EQ(Statements(), 1) << "only the one held";
    cache.Return(held);
    EXPECT_EQ(Statements(), 0) << "returned while off means finalized";
    EXPECT_EQ(cache.Statistics().capacity, 0u);
}

TEST_F(StatementCacheTest, DestroyingTheCacheFinalizesWhatItKeeps) {
    {
        // The inner scope ends the cache's life while the connection is still open, so the count
        // can be taken again afterwards.
        StatementCache cache(connection_, 3);
        cache.Return(Acquire(cache, DetailRows(7, 1)));
        cache.Return(Acquire(cache, Lookup(1, "en")));
        EXPECT_EQ(Statements(), 2);
    }
    EXPECT_EQ(Statements(), 0);
}

// The cache counts each Acquire by its lease's source, and a lease that gives
// way to the query's own text moves its count there.
TEST_F(StatementCacheTest, CountsGoByWhereTheStatementCameFrom) {
    StatementCache cache(connection_, 3);
    // Reads the statistics afresh on each call and writes them as hits/misses/uncached, so "1/1/0"
    // is one hit and one miss.
    const auto counts = [&] {
        const auto c = cache.Statistics();
        return std::to_string(c.hits) + "/" + std::to_string(c.misses) + "/" + std::to_string(c.uncached);
    };
    cache.Return(Acquire(cache, DetailRows(7, 1)));
    EXPECT_EQ(counts(), "0/1/0");
    cache.Return(Acquire(cache, DetailRows(7, 2)));
    EXPECT_EQ(counts(), "1/1/0");
    EXPECT_EQ(cache.Acquire(nullptr).statement, nullptr);
    EXPECT_EQ(counts(), "1/1/1");

    const ModuleStatement third = DetailRows(7, 3);
    // The lease itself is needed for GiveWay, so this bypasses the helper, which passes on only
    // the statement. The hit first makes the counts 2/1/1; giving way then takes one from the hits
    // and adds it to uncached, for 1/1/2. Return changes none of the three.
    const StatementLease kept = cache.Acquire(&third);
    ASSERT_EQ(kept.source, StatementSource::Hit);
    cache.Return(kept.statement);
    cache.GiveWay(kept);
    EXPECT_EQ(counts(), "1/1/2") << "the hit that gave way counts as its own text";

    cache.SetCapacity(0);
    EXPECT_EQ(Acquire(cache, DetailRows(7, 1)), nullptr);
    EXPECT_EQ(counts(), "1/1/3") << "off: every query its own text";
    EXPECT_EQ(cache.Statistics().capacity, 0u);
}

}  // namespace
