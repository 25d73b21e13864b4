// StatementCache: what Take hands out, least recently kept first to go, and
// that every statement it lets go is finalized.
#include "statement_cache.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>

#include "appdetail/hostkit/text.h"
#include "kit_test_support.h"

namespace {

using appdetail::hostkit::ResultColumns;
using appdetail::hostkit::Statement;
using appdetail::hostkit::StatementCache;
using appdetail::hostkit::ToUtf16;
using appdetail::hostkit::WideText;

class StatementCacheTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(sqlite3_open(":memory:", &connection_), SQLITE_OK); }
    void TearDown() override { EXPECT_EQ(sqlite3_close(connection_), SQLITE_OK) << "a statement was left behind"; }

    Statement Compile(const char* sql) {
        sqlite3_stmt* raw = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(connection_, sql, -1, &raw, nullptr), SQLITE_OK) << sql;
        return Statement(raw);
    }
    // Statements alive on the connection, in the cache or not.
    int Statements() const { return hostkit_test::LiveStatements(connection_); }
    // Keeps a fresh statement under `key`, with columns that name it by its
    // address; answers that address.
    sqlite3_stmt* Keep(StatementCache& cache, const char* key) {
        Statement statement = Compile("SELECT 1");
        sqlite3_stmt* raw = statement.get();
        cache.Keep(ToUtf16(key), std::move(statement), ColumnsNaming(raw));
        return raw;
    }
    static ResultColumns ColumnsNaming(sqlite3_stmt* raw) {
        ResultColumns columns;
        columns.names.push_back(ToUtf16(std::to_string(reinterpret_cast<uintptr_t>(raw))));
        columns.generation = 7;
        return columns;
    }
    // What Take hands out for `key`: the statement's address, or null.
    sqlite3_stmt* Take(StatementCache& cache, const char* key, Statement* holder) {
        WideText owned = ToUtf16("untouched");
        ResultColumns columns;
        const WideText wanted = ToUtf16(key);
        if (!cache.Take(wanted, holder, &owned, &columns)) {
            EXPECT_EQ(owned, ToUtf16("untouched"));
            EXPECT_TRUE(columns.names.empty());
            return nullptr;
        }
        EXPECT_EQ(owned, wanted) << "the key comes out with its statement";
        const ResultColumns expected = ColumnsNaming(holder->get());
        EXPECT_EQ(columns.names, expected.names) << "and the columns kept with it";
        EXPECT_EQ(columns.generation, 7);
        return holder->get();
    }

    sqlite3* connection_ = nullptr;
};

TEST_F(StatementCacheTest, TakeHandsOutWhatWasKeptOnceOnly) {
    StatementCache cache(4);
    Statement held;
    EXPECT_EQ(Take(cache, "a", &held), nullptr) << "nothing kept yet";
    sqlite3_stmt* kept = Keep(cache, "a");
    EXPECT_EQ(cache.idle(), 1u);
    EXPECT_EQ(Take(cache, "b", &held), nullptr) << "another key";
    EXPECT_EQ(Take(cache, "a", &held), kept);
    EXPECT_EQ(cache.idle(), 0u);
    Statement second;
    EXPECT_EQ(Take(cache, "a", &second), nullptr) << "a taken statement is out of the cache";
    EXPECT_EQ(Statements(), 1) << "the holder owns it now";
}

TEST_F(StatementCacheTest, StatementsOfOneKeyAreKeptSideBySide) {
    StatementCache cache(4);
    sqlite3_stmt* first = Keep(cache, "a");
    sqlite3_stmt* second = Keep(cache, "a");
    ASSERT_NE(first, second);
    Statement one;
    Statement two;
    sqlite3_stmt* taken = Take(cache, "a", &one);
    sqlite3_stmt* other = Take(cache, "a", &two);
    EXPECT_TRUE((taken == first && other == second) || (taken == second && other == first));
    EXPECT_EQ(cache.idle(), 0u);
}

TEST_F(StatementCacheTest, TheLeastRecentlyKeptGoBeyondTheCapacity) {
    StatementCache cache(2);
    Keep(cache, "a");
    Keep(cache, "b");
    Statement held;
    ASSERT_NE(Take(cache, "a", &held), nullptr);
    sqlite3_stmt* raw = held.get();
    cache.Keep(ToUtf16("a"), std::move(held), ColumnsNaming(raw));  // "a" is now the most recent
    Keep(cache, "c");
    EXPECT_EQ(cache.idle(), 2u);
    EXPECT_EQ(Statements(), 2) << "the statement let go is finalized";
    EXPECT_EQ(Take(cache, "b", &held), nullptr) << "b was the least recently kept";
    Statement a;
    Statement c;
    EXPECT_NE(Take(cache, "a", &a), nullptr);
    EXPECT_NE(Take(cache, "c", &c), nullptr);
}

TEST_F(StatementCacheTest, CapacityZeroKeepsNothing) {
    StatementCache cache(3);
    Keep(cache, "a");
    Keep(cache, "b");
    cache.SetCapacity(1);
    EXPECT_EQ(cache.idle(), 1u);
    EXPECT_EQ(Statements(), 1);
    cache.SetCapacity(0);
    EXPECT_EQ(cache.idle(), 0u);
    EXPECT_EQ(Statements(), 0);
    Keep(cache, "c");
    EXPECT_EQ(cache.idle(), 0u);
    EXPECT_EQ(Statements(), 0) << "kept while off means finalized";
    EXPECT_EQ(cache.capacity(), 0u);
}

TEST_F(StatementCacheTest, DestroyingTheCacheFinalizesWhatItKeeps) {
    {
        StatementCache cache(3);
        Keep(cache, "a");
        Keep(cache, "b");
        EXPECT_EQ(Statements(), 2);
    }
    EXPECT_EQ(Statements(), 0);
}

}  // namespace
