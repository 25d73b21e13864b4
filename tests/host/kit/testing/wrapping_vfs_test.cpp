// The wrapping VFS: what a hook answers replaces the operation, what it
// passes on reaches the real file, and the hooks are told which file is a
// main database and how many bytes a read asks for. A program of its own:
// the VFS becomes the default of the whole process.
#include "wrapping_vfs.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

#include "support/scratch_folder.h"

namespace {

using appdetail::hostkit::wrapping_vfs::FileContext;
using appdetail::hostkit::wrapping_vfs::Hooks;
using appdetail::hostkit::wrapping_vfs::Operation;

struct Seen {
    Operation operation;
    bool mainDatabase;
    int amount;
};
std::vector<Seen> seen;
std::vector<int> sleeps;
// The operation the hook fails, with the code it answers; SQLITE_OK: none.
Operation failed = Operation::Open;
int failure = SQLITE_OK;

int Before(Operation operation, const FileContext& file) {
    seen.push_back(Seen{operation, file.mainDatabase, file.amount});
    return operation == failed ? failure : SQLITE_OK;
}

bool SkipSleep(int microseconds) {
    sleeps.push_back(microseconds);
    return true;
}

// Every row of `sql` as one text, rows separated by commas.
std::string Rows(sqlite3* db, const char* sql) {
    std::string rows;
    const int code = sqlite3_exec(
        db, sql,
        [](void* out, int, char** values, char**) {
            std::string& text = *static_cast<std::string*>(out);
            text += (text.empty() ? "" : ",") + std::string(values[0] != nullptr ? values[0] : "NULL");
            return 0;
        },
        &rows, nullptr);
    return code == SQLITE_OK ? rows : "error " + std::to_string(sqlite3_extended_errcode(db));
}

class WrappingVfs : public testing::Test {
protected:
    void SetUp() override {
        Hooks hooks;
        hooks.before = Before;
        hooks.skipSleep = SkipSleep;
        ASSERT_TRUE(appdetail::hostkit::wrapping_vfs::Install("appdetail-wrapping-test", hooks));
        ASSERT_STREQ(sqlite3_vfs_find(nullptr)->zName, "appdetail-wrapping-test");
        failure = SQLITE_OK;
        sqlite3* db = Open();
        ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE t(name TEXT); INSERT INTO t VALUES ('a'), ('b'), ('c');", nullptr,
                               nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
        seen.clear();
        sleeps.clear();
    }
    void TearDown() override { failure = SQLITE_OK; }

    // A connection of its own (no shared page cache), through the default VFS;
    // null when the open fails.
    sqlite3* Open() {
        sqlite3* db = nullptr;
        const std::string path = folder_.File("test.db");
        if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
            sqlite3_close(db);
            return nullptr;
        }
        return db;
    }

    testing_support::ScratchFolder folder_;
};

TEST_F(WrappingVfs, PassedOnOperationsReachTheFileAndTheHooksSeeMainDatabaseReads) {
    sqlite3* db = Open();
    ASSERT_NE(db, nullptr);
    EXPECT_EQ(Rows(db, "SELECT name FROM t ORDER BY rowid"), "a,b,c");
    size_t mainReads = 0;
    for (const Seen& s : seen) {
        if (s.operation != Operation::Read) continue;
        EXPECT_TRUE(s.mainDatabase);
        EXPECT_GT(s.amount, 0);
        ++mainReads;
    }
    EXPECT_GT(mainReads, 0u);

    // A change in the rollback journal mode writes the journal, no main
    // database, and then the database.
    seen.clear();
    ASSERT_EQ(sqlite3_exec(db, "UPDATE t SET name = 'z' WHERE name = 'b'", nullptr, nullptr, nullptr), SQLITE_OK);
    bool journalWritten = false, databaseWritten = false;
    for (const Seen& s : seen) {
        if (s.operation != Operation::Write) continue;
        EXPECT_GT(s.amount, 0);
        (s.mainDatabase ? databaseWritten : journalWritten) = true;
    }
    EXPECT_TRUE(journalWritten);
    EXPECT_TRUE(databaseWritten);
    sqlite3_close(db);

    db = Open();
    ASSERT_NE(db, nullptr);
    EXPECT_EQ(Rows(db, "SELECT name FROM t ORDER BY rowid"), "a,z,c");
    sqlite3_close(db);
}

TEST_F(WrappingVfs, TheHooksAnswerReplacesTheOperation) {
    const struct {
        Operation operation;
        int code;
        const char* sql;  // run on a connection opened before the failure; null: the open fails
        std::string answer;
    } cases[] = {
        {Operation::Open, SQLITE_CANTOPEN, nullptr, ""},
        {Operation::Read, SQLITE_IOERR_READ, "SELECT name FROM t", "error " + std::to_string(SQLITE_IOERR_READ)},
        {Operation::Write, SQLITE_FULL, "INSERT INTO t VALUES ('d'); SELECT 'written'",
         "error " + std::to_string(SQLITE_FULL)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        failed = c.operation;
        if (c.sql == nullptr) {
            failure = c.code;
            sqlite3* db = nullptr;
            EXPECT_EQ(sqlite3_open_v2(folder_.File("test.db").c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), c.code);
            sqlite3_close(db);
        } else {
            sqlite3* db = Open();
            ASSERT_NE(db, nullptr);
            failure = c.code;
            EXPECT_EQ(Rows(db, c.sql), c.answer);
            sqlite3_close(db);
        }
        failure = SQLITE_OK;
        // Nothing reached the file: it holds what it held.
        sqlite3* db = Open();
        ASSERT_NE(db, nullptr);
        EXPECT_EQ(Rows(db, "SELECT name FROM t ORDER BY rowid"), "a,b,c");
        sqlite3_close(db);
    }
}

TEST_F(WrappingVfs, TheSleepHookCanTakeTheSleepsTime) {
    EXPECT_EQ(sqlite3_sleep(1500), 1500);
    EXPECT_EQ(sleeps, std::vector<int>{1500000});
}

}  // namespace
