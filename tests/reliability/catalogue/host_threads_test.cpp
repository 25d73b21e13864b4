// Host threads: several threads, each with its own service, query one
// catalogue over one shared kit connection (the host serializing the calls
// that reach it, as the kit's contract asks; the walks' releases and the
// services run unserialized) and over a connection each. Every answer
// equals the single-threaded one. Run under ThreadSanitizer by
// scripts/test-reliability.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "appdetail/hostkit/sqlite_database.h"
#include "catalogue_files.h"
#include "catalogue_session.h"
#include "support/module_loader.h"

namespace reliability {
namespace {

using appdetail::hostkit::OpenMode;
using appdetail::hostkit::SqliteDatabase;

constexpr int kThreads = 6;
// APPDETAIL_THREAD_QUERIES: more for a long run.
const int kQueriesPerThread = CountFromEnvironment("APPDETAIL_THREAD_QUERIES", 25);

class HostThreads : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(module_.loaded()) << module_.error();
        path_ = FreshFolder("threads") + "/catalogue.db";
        ASSERT_EQ(MakeSampleCatalogue(path_, "wal"), "");
        healthy_ = RunSession(module_.factory(), path_);
        ASSERT_EQ(healthy_.kitFailures, 0) << Describe({}, healthy_);
        ASSERT_EQ(healthy_.records.size(), 4u);
    }

    // Runs `session` kThreads times side by side, kQueriesPerThread times
    // each, and answers every violation any of them met.
    template <class Session>
    std::vector<std::string> Concurrently(Session session) {
        std::mutex collect;
        std::vector<std::string> all;
        std::atomic<int> queries{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&] {
                for (int q = 0; q < kQueriesPerThread; ++q) {
                    const SessionOutcome run = session();
                    ++queries;
                    std::vector<std::string> violations = Classify(healthy_, run);
                    if (run.kitFailures != 0) violations.push_back(Describe({"a kit failure"}, run));
                    std::lock_guard<std::mutex> hold(collect);
                    all.insert(all.end(), violations.begin(), violations.end());
                }
            });
        }
        for (std::thread& thread : threads) thread.join();
        EXPECT_EQ(queries.load(), kThreads * kQueriesPerThread);
        return all;
    }

    testing_support::LoadedModule module_{testing_support::BuiltModulePath()};
    std::string path_;
    SessionOutcome healthy_;
};

TEST_F(HostThreads, OneSharedConnectionAnswersAsOneThreadDoes) {
    SqliteDatabase* shared = nullptr;
    std::string error;
    ASSERT_EQ(SqliteDatabase::OpenFile(path_.c_str(), OpenMode::ReadOnly, &shared, &error), S_OK) << error;
    std::mutex serialize;
    const std::vector<std::string> violations =
        Concurrently([&] { return RunSessionOn(module_.factory(), shared, {}, &serialize); });
    EXPECT_TRUE(violations.empty()) << violations.front();
    EXPECT_EQ(shared->Release(), 0u) << "a session kept the shared connection";
    std::printf("[ figures  ] one shared connection: %d threads, %d queries\n", kThreads, kThreads * kQueriesPerThread);
}

TEST_F(HostThreads, AConnectionEachAnswersAsOneThreadDoes) {
    SessionRequest request;
    request.busyTimeoutMilliseconds = appdetail::hostkit::kDefaultBusyTimeoutMilliseconds;
    const std::vector<std::string> violations =
        Concurrently([&] { return RunSession(module_.factory(), path_, request); });
    EXPECT_TRUE(violations.empty()) << violations.front();
    std::printf("[ figures  ] a connection each: %d threads, %d queries\n", kThreads, kThreads * kQueriesPerThread);
}

}  // namespace
}  // namespace reliability
