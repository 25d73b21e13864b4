// StatementCache on its own: what Acquire hands out and binds, what runs
// uncached, least recently returned first to go, and that every statement it
// lets go is finalized.
#include "statement_cache/statement_cache.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

#include "appdetail/hostkit/text.h"
#include "kit_test_support.h"

namespace {

using appdetail::hostkit::PreparedStatement;
using appdetail::hostkit::Statement;
using appdetail::hostkit::StatementCache;
using appdetail::hostkit::StatementLease;
using appdetail::hostkit::StatementSource;
using appdetail::hostkit::ToUtf16;
using appdetail::hostkit::WideText;

class StatementCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(sqlite3_open(":memory:", &connection_), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(connection_,
                               "CREATE TABLE t (a INTEGER, b TEXT);"
                               "INSERT INTO t VALUES (1, 'one'), (2, 'two'), (3, 'it''s');",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
    }
    void TearDown() override { EXPECT_EQ(sqlite3_close(connection_), SQLITE_OK) << "a statement was left behind"; }

    // Acquires `sql`; *hit tells whether it came from an idle statement.
    // A lease without a statement must say Own, and one with a statement
    // must not.
    PreparedStatement* Acquire(StatementCache& cache, const char* sql, bool* hit = nullptr) {
        const WideText text = ToUtf16(sql);
        const StatementLease lease = cache.Acquire(text.c_str());
        EXPECT_EQ(lease.statement == nullptr, lease.source == StatementSource::Own) << sql;
        if (hit != nullptr) *hit = lease.source == StatementSource::Hit;
        return lease.statement;
    }
    // The first column of the statement's first row as text ("" when none),
    // the statement reset afterwards as a recordset's end would leave it.
    static std::string FirstValue(PreparedStatement* statement) {
        sqlite3_stmt* raw = statement->statement.get();
        std::string value;
        if (sqlite3_step(raw) == SQLITE_ROW) value = reinterpret_cast<const char*>(sqlite3_column_text(raw, 0));
        sqlite3_reset(raw);
        return value;
    }
    int Statements() const { return hostkit_test::LiveStatements(connection_); }

    sqlite3* connection_ = nullptr;
};

TEST_F(StatementCacheTest, ATemplateCompilesOnceAndServesEveryTextOfItsShape) {
    StatementCache cache(connection_, 4);
    bool hit = true;
    PreparedStatement* first = Acquire(cache, "SELECT b FROM t WHERE a = 1", &hit);
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(hit);
    EXPECT_EQ(FirstValue(first), "one");
    cache.Return(first);
    EXPECT_EQ(cache.Statistics().idle, 1u);

    PreparedStatement* second = Acquire(cache, "SELECT b FROM t WHERE a = 3", &hit);
    EXPECT_EQ(second, first) << "the kept statement serves the text of the same shape";
    EXPECT_TRUE(hit);
    EXPECT_EQ(FirstValue(second), "it's") << "with the new literal bound";
    cache.Return(second);
    EXPECT_EQ(Statements(), 1);
}

TEST_F(StatementCacheTest, LiteralsAreBoundAnewWhenTheyChangeBackAndForth) {
    StatementCache cache(connection_, 4);
    // Integers and texts, a text with '' and one alike but for the quote.
    const struct {
        const char* sql;
        const char* value;
    } cases[] = {
        {"SELECT a FROM t WHERE b = 'one' AND a > 0", "1"},
        {"SELECT a FROM t WHERE b = 'it''s' AND a > 0", "3"},
        {"SELECT a FROM t WHERE b = 'one' AND a > 0", "1"},
        {"SELECT a FROM t WHERE b = 'one' AND a > 1", ""},
        {"SELECT a FROM t WHERE b = 'two' AND a > 1", "2"},
        {"SELECT a FROM t WHERE b = 'its' AND a > 0", ""},
        {"SELECT a FROM t WHERE b = 'it''s' AND a > 2", "3"},
    };
    for (const auto& c : cases) {
        PreparedStatement* statement = Acquire(cache, c.sql);
        ASSERT_NE(statement, nullptr) << c.sql;
        EXPECT_EQ(FirstValue(statement), c.value) << c.sql;
        cache.Return(statement);
    }
    EXPECT_EQ(cache.Statistics().idle, 1u) << "one shape, one statement";
}

TEST_F(StatementCacheTest, TextsOfOtherShapesGetTheirOwnStatements) {
    StatementCache cache(connection_, 8);
    // Alike but for spacing, a real literal, or a literal's kind: each is a
    // shape of its own, and answers as its own text.
    const struct {
        const char* sql;
        const char* value;
    } cases[] = {
        {"SELECT b FROM t WHERE a = 2", "two"},  {"SELECT b FROM t WHERE a =  2", "two"},
        {"SELECT b FROM t WHERE a = 2.0", "two"}, {"SELECT b FROM t WHERE a = '2'", "two"},
        {"SELECT b FROM t WHERE a = 2 ", "two"}, {"SELECT b FROM t WHERE a = 22", ""},
    };
    for (const auto& c : cases) {
        PreparedStatement* statement = Acquire(cache, c.sql);
        ASSERT_NE(statement, nullptr) << c.sql;
        EXPECT_EQ(FirstValue(statement), c.value) << c.sql;
        cache.Return(statement);
    }
    // '2' makes the first text's template with a text bound; 22 is the
    // first text's shape: four templates.
    EXPECT_EQ(cache.Statistics().idle, 4u);
}

// More shapes than the cache remembers for matching: a kept statement is
// still found, through its template, once its shape has been forgotten; and
// one let go beyond the capacity is compiled anew when its text comes again.
TEST_F(StatementCacheTest, KeptStatementsOutliveTheShapesRememberedForMatching) {
    StatementCache cache(connection_, 12);
    std::vector<std::string> texts;
    std::vector<PreparedStatement*> kept;
    for (int i = 0; i < 12; ++i) {
        texts.push_back("SELECT b AS b" + std::to_string(i) + " FROM t WHERE a = 1");
        kept.push_back(Acquire(cache, texts.back().c_str()));
        ASSERT_NE(kept.back(), nullptr) << texts.back();
        cache.Return(kept.back());
    }
    for (int i = 0; i < 12; ++i) {
        bool hit = false;
        PreparedStatement* again = Acquire(cache, texts[static_cast<size_t>(i)].c_str(), &hit);
        EXPECT_TRUE(hit) << texts[static_cast<size_t>(i)];
        EXPECT_EQ(again, kept[static_cast<size_t>(i)]);
        EXPECT_EQ(FirstValue(again), "one");
        cache.Return(again);
    }
    cache.SetCapacity(2);  // the ten returned longest ago go, and their templates with them
    EXPECT_EQ(Statements(), 2);
    bool hit = true;
    PreparedStatement* first = Acquire(cache, texts[0].c_str(), &hit);
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(hit) << "compiled anew";
    // A second user of the same template while the first holds its statement.
    PreparedStatement* second = Acquire(cache, "SELECT b AS b0 FROM t WHERE a = 2", &hit);
    ASSERT_NE(second, nullptr);
    EXPECT_FALSE(hit);
    EXPECT_NE(first, second);
    EXPECT_EQ(FirstValue(second), "two");
    cache.Return(first);
    cache.Return(second);
    EXPECT_EQ(cache.Statistics().idle, 2u);
    PreparedStatement* third = Acquire(cache, "SELECT b AS b0 FROM t WHERE a = 3", &hit);
    EXPECT_TRUE(hit) << "one of the template's two idle statements";
    EXPECT_TRUE(third == first || third == second);
    EXPECT_EQ(FirstValue(third), "it's");
    cache.Return(third);
}

TEST_F(StatementCacheTest, AnAcquiredStatementServesNoSecondUserUntilItComesBack) {
    StatementCache cache(connection_, 4);
    PreparedStatement* one = Acquire(cache, "SELECT b FROM t WHERE a = 1");
    PreparedStatement* two = Acquire(cache, "SELECT b FROM t WHERE a = 2");
    ASSERT_NE(one, nullptr);
    ASSERT_NE(two, nullptr);
    EXPECT_NE(one, two);
    EXPECT_EQ(FirstValue(one), "one");
    EXPECT_EQ(FirstValue(two), "two");
    cache.Return(one);
    cache.Return(two);
    EXPECT_EQ(cache.Statistics().idle, 2u) << "both kept, side by side";
}

TEST_F(StatementCacheTest, WhatIsNotASingleSelectRunsUncached) {
    StatementCache cache(connection_, 4);
    for (const char* sql : {"PRAGMA user_version", "DELETE FROM t WHERE a = 1", "SELECT b FROM t ORDER BY 1",
                            "SELECT b FROM t WHERE a = ?1", "SELECT 1; SELECT 2", "SELECT b FROM 't' WHERE a = 1"}) {
        EXPECT_EQ(Acquire(cache, sql), nullptr) << sql;
    }
    EXPECT_EQ(Statements(), 0);
    cache.SetCapacity(0);
    EXPECT_EQ(Acquire(cache, "SELECT b FROM t WHERE a = 1"), nullptr) << "the cache is off";
}

TEST_F(StatementCacheTest, AnAdoptedStatementIsFinalizedWhenItComesBack) {
    StatementCache cache(connection_, 4);
    sqlite3_stmt* raw = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(connection_, "SELECT 1", -1, &raw, nullptr), SQLITE_OK);
    PreparedStatement* own = StatementCache::Adopt(Statement(raw));
    ASSERT_NE(own, nullptr);
    cache.Return(own);
    EXPECT_EQ(Statements(), 0);
    EXPECT_EQ(cache.Statistics().idle, 0u);
}

TEST_F(StatementCacheTest, AStatementWhoseStepFailedIsNotKept) {
    StatementCache cache(connection_, 4);
    // abs() of the smallest integer fails at its step.
    PreparedStatement* failing = Acquire(cache, "SELECT abs(a - 9223372036854775807 - 2) FROM t WHERE a = 1");
    ASSERT_NE(failing, nullptr);
    EXPECT_EQ(sqlite3_step(failing->statement.get()), SQLITE_ERROR);
    cache.Return(failing);
    EXPECT_EQ(cache.Statistics().idle, 0u);
    EXPECT_EQ(Statements(), 0);
}

TEST_F(StatementCacheTest, TheLeastRecentlyReturnedGoBeyondTheCapacity) {
    StatementCache cache(connection_, 2);
    const char* a = "SELECT b FROM t WHERE a = 1";
    const char* b = "SELECT a FROM t WHERE b = 'one'";
    const char* c = "SELECT a FROM t WHERE a = 1";
    cache.Return(Acquire(cache, a));
    cache.Return(Acquire(cache, b));
    cache.Return(Acquire(cache, a));  // a is now the most recent
    cache.Return(Acquire(cache, c));
    EXPECT_EQ(cache.Statistics().idle, 2u);
    EXPECT_EQ(Statements(), 2) << "the statement let go is finalized";
    bool hit = false;
    PreparedStatement* again = Acquire(cache, b, &hit);
    EXPECT_FALSE(hit) << "b was the least recently returned";
    cache.Return(again);
    cache.Return(Acquire(cache, c, &hit));
    EXPECT_TRUE(hit);
}

TEST_F(StatementCacheTest, CapacityZeroFinalizesWhatItKeepsAndKeepsNothing) {
    StatementCache cache(connection_, 3);
    cache.Return(Acquire(cache, "SELECT b FROM t WHERE a = 1"));
    cache.Return(Acquire(cache, "SELECT a FROM t WHERE b = 'one'"));
    cache.SetCapacity(1);
    EXPECT_EQ(cache.Statistics().idle, 1u);
    EXPECT_EQ(Statements(), 1);
    PreparedStatement* held = Acquire(cache, "SELECT b FROM t WHERE a = 2");
    ASSERT_NE(held, nullptr);
    cache.SetCapacity(0);
    EXPECT_EQ(Statements(), 1) << "only the one held";
    cache.Return(held);
    EXPECT_EQ(Statements(), 0) << "returned while off means finalized";
    EXPECT_EQ(cache.Statistics().capacity, 0u);
}

TEST_F(StatementCacheTest, DestroyingTheCacheFinalizesWhatItKeeps) {
    {
        StatementCache cache(connection_, 3);
        cache.Return(Acquire(cache, "SELECT b FROM t WHERE a = 1"));
        cache.Return(Acquire(cache, "SELECT a FROM t WHERE b = 'one'"));
        EXPECT_EQ(Statements(), 2);
    }
    EXPECT_EQ(Statements(), 0);
}

// The cache counts each Acquire by its lease's source, and a lease that gives
// way to the query's own text moves its count there.
TEST_F(StatementCacheTest, CountsGoByWhereTheStatementCameFrom) {
    StatementCache cache(connection_, 3);
    const auto counts = [&] {
        const auto c = cache.Statistics();
        return std::to_string(c.hits) + "/" + std::to_string(c.misses) + "/" + std::to_string(c.uncached);
    };
    cache.Return(Acquire(cache, "SELECT b FROM t WHERE a = 1"));
    EXPECT_EQ(counts(), "0/1/0");
    cache.Return(Acquire(cache, "SELECT b FROM t WHERE a = 2"));
    EXPECT_EQ(counts(), "1/1/0");
    EXPECT_EQ(Acquire(cache, "PRAGMA user_version"), nullptr);
    EXPECT_EQ(counts(), "1/1/1");

    const WideText text = ToUtf16("SELECT b FROM t WHERE a = 3");
    const StatementLease kept = cache.Acquire(text.c_str());
    ASSERT_EQ(kept.source, StatementSource::Hit);
    cache.Return(kept.statement);
    cache.GiveWay(kept);
    EXPECT_EQ(counts(), "1/1/2") << "the hit that gave way counts as its own text";

    cache.SetCapacity(0);
    EXPECT_EQ(Acquire(cache, "SELECT b FROM t WHERE a = 1"), nullptr);
    EXPECT_EQ(counts(), "1/1/3") << "off: every query its own text";
    EXPECT_EQ(cache.Statistics().capacity, 0u);
}

}  // namespace
