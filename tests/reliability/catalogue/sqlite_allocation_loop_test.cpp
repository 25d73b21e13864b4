// SQLite's own allocations failed: its allocator is replaced, before SQLite
// starts (hence a program of its own), by one that fails the Nth allocation
// or reallocation once or from then on. The same whole session as the I/O
// fault loop, for N = 1, 2, ... until a run meets no failure, in both journal
// modes: every run an allowed outcome, every byte SQLite took given back,
// the catalogue unchanged.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <cstdio>
#include <ostream>
#include <string>

#include "catalogue_files.h"
#include "catalogue_session.h"
#include "support/module_loader.h"

namespace reliability {
namespace {

sqlite3_mem_methods system{};
std::atomic<bool> armed{false};
std::atomic<bool> persistent{false};
std::atomic<uint64_t> target{0};
std::atomic<uint64_t> counted{0};
std::atomic<uint64_t> injected{0};

bool Fails() {
    if (!armed.load()) return false;
    const uint64_t n = ++counted;
    const bool fail = n == target.load() || (persistent.load() && n > target.load());
    if (fail) ++injected;
    return fail;
}
void* Malloc(int size) {
    return Fails() ? nullptr : system.xMalloc(size);
}
void Free(void* block) {
    system.xFree(block);
}
void* Realloc(void* block, int size) {
    return Fails() ? nullptr : system.xRealloc(block, size);
}
int Size(void* block) {
    return system.xSize(block);
}
int Roundup(int size) {
    return system.xRoundup(size);
}
int Init(void*) {
    return system.xInit(system.pAppData);
}
void Shutdown(void*) {
    system.xShutdown(system.pAppData);
}

// True once SQLite runs on the failing allocator. SQLite takes a new
// allocator only before it starts; nothing in this program starts it sooner.
bool InstallFailingAllocator() {
    static const bool installed = [] {
        if (sqlite3_config(SQLITE_CONFIG_GETMALLOC, &system) != SQLITE_OK) return false;
        static sqlite3_mem_methods failing = {Malloc, Free, Realloc, Size, Roundup, Init, Shutdown, nullptr};
        return sqlite3_config(SQLITE_CONFIG_MALLOC, &failing) == SQLITE_OK && sqlite3_initialize() == SQLITE_OK;
    }();
    return installed;
}

void Arm(uint64_t n, bool fromThenOn) {
    counted = 0;
    injected = 0;
    target = n;
    persistent = fromThenOn;
    armed = true;
}

struct Case {
    const char* journalMode;
    bool persistent;
};
void PrintTo(const Case& c, std::ostream* out) {
    *out << c.journalMode << (c.persistent ? " from then on" : " once");
}

class SqliteAllocationLoop : public testing::TestWithParam<Case> {};

TEST_P(SqliteAllocationLoop, EveryAllocationFailedGivesAnAllowedOutcome) {
    const Case& c = GetParam();
    ASSERT_TRUE(InstallFailingAllocator()) << "SQLite started before its allocator could be replaced";
    testing_support::LoadedModule module(testing_support::BuiltModulePath());
    ASSERT_TRUE(module.loaded()) << module.error();
    const std::string path = FreshFolder(std::string("sqlite-allocations-") + c.journalMode) + "/catalogue.db";
    ASSERT_EQ(MakeSampleCatalogue(path, c.journalMode), "");
    const std::string bytes = FileBytes(path);

    const SessionOutcome healthy = RunSession(module.factory(), path);
    ASSERT_TRUE(healthy.opened) << healthy.openError;
    ASSERT_EQ(healthy.kitFailures, 0) << Describe({}, healthy);
    ASSERT_EQ(healthy.records.size(), 4u);
    const int64_t memoryAtRest = sqlite3_memory_used();

    uint64_t runs = 0, allocations = 0, refusedOpens = 0, withFailures = 0;
    for (uint64_t n = 1;; ++n) {
        Arm(n, c.persistent);
        const SessionOutcome run = RunSession(module.factory(), path);
        armed = false;
        ++runs;
        const std::vector<std::string> violations = Classify(healthy, run);
        ASSERT_TRUE(violations.empty()) << "allocation " << n << " failed:\n" << Describe(violations, run);
        ASSERT_EQ(sqlite3_memory_used(), memoryAtRest) << "SQLite memory left after allocation " << n;
        ASSERT_EQ(FileBytes(path), bytes) << "the catalogue changed after allocation " << n;
        if (!run.opened) ++refusedOpens;
        if (run.kitFailures > 0) ++withFailures;
        if (injected == 0) {
            EXPECT_EQ(run.kitFailures, 0);
            allocations = counted;
            break;
        }
        ASSERT_LT(n, 1000000u) << "the session never ends without a failure";
    }
    std::printf("[ figures  ] %s, %s: %llu SQLite allocations, %llu runs, %llu refused opens, %llu with kit failures\n",
                c.journalMode, c.persistent ? "from then on" : "once", static_cast<unsigned long long>(allocations),
                static_cast<unsigned long long>(runs), static_cast<unsigned long long>(refusedOpens),
                static_cast<unsigned long long>(withFailures));
}

// A failure once leaves no trace on the connection: the next session over
// it, with nothing failing, answers the healthy values with no kit failure
// (nothing half made is kept, in the statement cache or elsewhere).
TEST(SqliteAllocationOnce, LeavesNoTraceOnTheConnection) {
    ASSERT_TRUE(InstallFailingAllocator()) << "SQLite started before its allocator could be replaced";
    testing_support::LoadedModule module(testing_support::BuiltModulePath());
    ASSERT_TRUE(module.loaded()) << module.error();
    const std::string path = FreshFolder("sqlite-allocations-trace") + "/catalogue.db";
    ASSERT_EQ(MakeSampleCatalogue(path, "delete"), "");
    const SessionOutcome healthy = RunSession(module.factory(), path);
    ASSERT_EQ(healthy.kitFailures, 0) << Describe({}, healthy);

    uint64_t runs = 0;
    for (uint64_t n = 1;; ++n) {
        appdetail::hostkit::SqliteDatabase* kit = nullptr;
        std::string error;
        ASSERT_EQ(appdetail::hostkit::SqliteDatabase::OpenFile(path.c_str(), appdetail::hostkit::OpenMode::ReadOnly,
                                                               &kit, &error),
                  S_OK)
            << error;
        Arm(n, false);
        const SessionOutcome failed = RunSessionOn(module.factory(), kit, {}, nullptr);
        armed = false;
        const SessionOutcome after = RunSessionOn(module.factory(), kit, {}, nullptr);
        ASSERT_EQ(kit->Release(), 0u);
        ++runs;
        ASSERT_TRUE(Classify(healthy, failed).empty()) << "allocation " << n << ":\n"
                                                       << Describe(Classify(healthy, failed), failed);
        ASSERT_EQ(after.kitFailures, 0) << "after allocation " << n << " failed: " << Describe({}, after);
        ASSERT_TRUE(Classify(healthy, after).empty()) << "after allocation " << n;
        if (injected == 0) break;
    }
    std::printf("[ figures  ] a failure once, then the same connection: %llu runs\n",
                static_cast<unsigned long long>(runs));
}

INSTANTIATE_TEST_SUITE_P(Modes, SqliteAllocationLoop,
                         testing::Values(Case{"delete", false}, Case{"delete", true}, Case{"wal", false},
                                         Case{"wal", true}),
                         [](const testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.journalMode == std::string("wal") ? "Wal" : "Rollback") +
                                    (info.param.persistent ? "FromThenOn" : "Once");
                         });

}  // namespace
}  // namespace reliability
