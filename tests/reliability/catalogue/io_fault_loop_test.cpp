// The I/O fault loop: a host's whole session over a real catalogue file,
// through the module and the kit, with the Nth file operation failed (once,
// and from then on) for N = 1, 2, ... until a run meets no fault; in both
// journal modes. Every run must be an allowed outcome (catalogue_session.h),
// free SQLite's memory, and leave the catalogue's bytes as they were.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdio>
#include <ostream>
#include <string>

#include "appdetail/hostkit/sqlite_database.h"
#include "catalogue_files.h"
#include "catalogue_session.h"
#include "faulty_vfs.h"
#include "support/module_loader.h"

namespace reliability {
namespace {

struct Case {
    const char* journalMode;
    FaultPersistence persistence;
    bool readTransaction;  // one around the query, or each statement on its own
};

// gtest would print the struct's bytes, padding included.
void PrintTo(const Case& c, std::ostream* out) {
    *out << c.journalMode << (c.persistence == FaultPersistence::Once ? " once" : " from then on")
         << (c.readTransaction ? " in a read transaction" : " statement by statement");
}

class IoFaultLoop : public testing::TestWithParam<Case> {};

TEST_P(IoFaultLoop, EveryFileOperationFailedGivesAnAllowedOutcome) {
    const Case& c = GetParam();
    testing_support::LoadedModule module(testing_support::BuiltModulePath());
    ASSERT_TRUE(module.loaded()) << module.error();
    InstallFaultyVfs();
    const std::string path = FreshFolder(std::string("io-") + c.journalMode) + "/catalogue.db";
    ASSERT_EQ(MakeSampleCatalogue(path, c.journalMode), "");
    const std::string bytes = FileBytes(path);
    ASSERT_FALSE(bytes.empty());

    SessionRequest request;
    request.readTransaction = c.readTransaction;
    const SessionOutcome healthy = RunSession(module.factory(), path, request);
    ASSERT_TRUE(healthy.opened) << healthy.openError;
    ASSERT_EQ(healthy.kitFailures, 0) << Describe({}, healthy);
    ASSERT_EQ(healthy.contractFaults, std::vector<std::string>{});
    ASSERT_EQ(healthy.records.size(), 4u);
    ASSERT_EQ(healthy.missingApplications, std::vector<int32_t>{9999});
    ASSERT_FALSE(healthy.missingStrings.empty());
    const int64_t memoryAtRest = sqlite3_memory_used();

    uint64_t runs = 0, operations = 0, refusedOpens = 0, withFailures = 0;
    for (uint64_t n = 1;; ++n) {
        ArmFileFault(n, c.persistence);
        const SessionOutcome run = RunSession(module.factory(), path, request);
        DisarmFileFault();
        ++runs;
        const std::vector<std::string> violations = Classify(healthy, run, request);
        ASSERT_TRUE(violations.empty()) << "file operation " << n << " failed:\n" << Describe(violations, run);
        ASSERT_EQ(sqlite3_memory_used(), memoryAtRest) << "SQLite memory left after operation " << n;
        ASSERT_EQ(FileBytes(path), bytes) << "the catalogue changed after operation " << n;
        ASSERT_EQ(FileBytes(path + "-journal"), "");
        ASSERT_EQ(FileBytes(path + "-wal"), "");
        if (!run.opened) ++refusedOpens;
        if (run.kitFailures > 0) ++withFailures;
        if (FileFaultsInjected() == 0) {
            // The clean run that ends the loop: exactly the healthy one.
            EXPECT_EQ(run.kitFailures, 0);
            operations = FileOperationsCounted();
            break;
        }
        ASSERT_LT(n, 100000u) << "the session never ends without a fault";
    }
    std::printf(
        "[ figures  ] %s, %s, %s: %llu file operations, %llu runs, %llu refused opens, %llu with kit failures\n",
        c.journalMode, c.persistence == FaultPersistence::Once ? "once" : "from then on",
        c.readTransaction ? "one read transaction" : "no transaction", static_cast<unsigned long long>(operations),
        static_cast<unsigned long long>(runs), static_cast<unsigned long long>(refusedOpens),
        static_cast<unsigned long long>(withFailures));
}

INSTANTIATE_TEST_SUITE_P(
    Modes, IoFaultLoop,
    testing::Values(Case{"delete", FaultPersistence::Once, true}, Case{"delete", FaultPersistence::FromThenOn, true},
                    Case{"wal", FaultPersistence::Once, true}, Case{"wal", FaultPersistence::FromThenOn, true},
                    Case{"delete", FaultPersistence::Once, false}, Case{"delete", FaultPersistence::FromThenOn, false},
                    Case{"wal", FaultPersistence::Once, false}, Case{"wal", FaultPersistence::FromThenOn, false}),
    [](const testing::TestParamInfo<Case>& info) {
        return std::string(info.param.journalMode == std::string("wal") ? "Wal" : "Rollback") +
               (info.param.persistence == FaultPersistence::Once ? "Once" : "FromThenOn") +
               (info.param.readTransaction ? "InATransaction" : "StatementByStatement");
    });

// Against another connection's lock, the open's own first read waits the
// busy timeout it was given, no more: the wait is counted in the sleeps
// SQLite asks for (which take no time while armed). It waited the default
// 5 s whatever the host had asked for, before the settings came with the
// open.
TEST(BusyTimeout, HoldsFromTheOpensFirstRead) {
    InstallFaultyVfs();
    const std::string path = FreshFolder("busy") + "/catalogue.db";
    ASSERT_EQ(MakeSampleCatalogue(path, "delete"), "");
    sqlite3* writer = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &writer), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(writer, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    for (const uint32_t milliseconds : {0u, 200u, 1000u}) {
        SCOPED_TRACE(milliseconds);
        appdetail::hostkit::ConnectionSettings settings;
        settings.busyTimeoutMilliseconds = milliseconds;
        appdetail::hostkit::SqliteDatabase* database = nullptr;
        std::string error;
        ArmFileFault(0, FaultPersistence::Once);
        EXPECT_LT(appdetail::hostkit::SqliteDatabase::OpenFile(path.c_str(), appdetail::hostkit::OpenMode::ReadOnly,
                                                               settings, &database, &error),
                  0);
        const uint64_t slept = MicrosecondsSlept();
        DisarmFileFault();
        EXPECT_EQ(database, nullptr);
        EXPECT_NE(error.find("locked"), std::string::npos) << error;
        EXPECT_EQ(slept, uint64_t{milliseconds} * 1000);
    }
    sqlite3_exec(writer, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(writer);
}

}  // namespace
}  // namespace reliability
