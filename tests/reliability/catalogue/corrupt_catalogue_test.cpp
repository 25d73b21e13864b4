// Corrupt catalogue files: a few hundred deterministic mutations of a real
// catalogue (bytes changed past the header, truncations, header fields such
// as the page size and the schema cookie), each run through the whole
// session. No crash, no leak, no broken contract; every ID found, reported
// missing, or unanswered with the kit's reason, or the open refused with
// one. A changed byte inside a value is data to SQLite, so values are not
// compared; how many runs differed from the healthy one without any kit
// failure is counted and printed.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "catalogue_files.h"
#include "catalogue_session.h"
#include "support/module_loader.h"

namespace reliability {
namespace {

struct Mutation {
    std::string what;
    std::string bytes;
};

void PutBigEndian(std::string* bytes, size_t offset, uint32_t value, int width) {
    for (int i = 0; i < width; ++i) (*bytes)[offset + i] = static_cast<char>((value >> (8 * (width - 1 - i))) & 0xFF);
}

// Deterministic: the same file and seed give the same mutations everywhere
// (mt19937's numbers are fixed by the standard; no distribution is used).
std::vector<Mutation> Mutations(const std::string& file, uint32_t seed) {
    std::vector<Mutation> all;
    std::mt19937 random(seed);
    const size_t header = 100;
    for (int i = 0; i < 200; ++i) {
        Mutation m{"bytes changed:", file};
        const int changes = 1 + static_cast<int>(random() % 8);
        for (int c = 0; c < changes; ++c) {
            const size_t offset = header + random() % (file.size() - header);
            m.bytes[offset] = static_cast<char>(random() & 0xFF);
            m.what += " " + std::to_string(offset);
        }
        all.push_back(std::move(m));
    }
    for (int i = 0; i < 50; ++i) {
        const size_t size = file.size() * static_cast<size_t>(i) / 50 + (i % 2 == 1 ? random() % 512 : 0);
        all.push_back({"truncated to " + std::to_string(size), file.substr(0, size)});
    }
    // Header fields (big-endian): page size at 16 (2 bytes; 1 means 65536),
    // reserved bytes per page at 20, page count at 28, schema cookie at 40,
    // schema format at 44, text encoding at 56.
    struct Field {
        const char* name;
        size_t offset;
        int width;
        std::vector<uint32_t> values;
    };
    const Field fields[] = {
        {"page size", 16, 2, {0, 1, 2, 256, 512, 1024, 2048, 8192, 16384, 32768, 4095, 0xFFFF}},
        {"reserved bytes", 20, 1, {1, 32, 255}},
        {"page count", 28, 4, {0, 1, 2, 1000, 0xFFFFFFFF}},
        {"schema cookie", 40, 4, {0, 2, 99, 0x7FFFFFFF, 0xFFFFFFFF}},
        {"schema format", 44, 4, {0, 5, 0xFFFFFFFF}},
        {"text encoding", 56, 4, {0, 2, 3, 9}},
    };
    // B-tree page headers: the page type, the cell count and where the cells
    // start, on every page after the first; SQLite meets these while it steps.
    const size_t pageSize = (static_cast<uint8_t>(file[16]) << 8) | static_cast<uint8_t>(file[17]);
    for (size_t page = pageSize; page + pageSize <= file.size(); page += pageSize) {
        for (const auto& [offset, value] : {std::pair<size_t, int>{0, 0}, {0, 0xFF}, {3, 0x7F}, {5, 0xFF}}) {
            Mutation m{"page at " + std::to_string(page) + ", header byte " + std::to_string(offset), file};
            m.bytes[page + offset] = static_cast<char>(value);
            all.push_back(std::move(m));
        }
    }
    for (const Field& f : fields) {
        for (uint32_t value : f.values) {
            Mutation m{std::string(f.name) + " " + std::to_string(value), file};
            PutBigEndian(&m.bytes, f.offset, value, f.width);
            all.push_back(std::move(m));
        }
    }
    return all;
}

// The oracle for what a run must show: each of the module's statements that
// SQLite itself, without the kit, fails to run as far as the module stepped
// it must have a kit failure of its own. Answers the first that has none.
std::string FailureNotShown(const std::string& path, const std::vector<StatementRun>& statements) {
    sqlite3* db = nullptr;
    std::string hidden;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) hidden = "the open";
    for (const StatementRun& run : statements) {
        if (!hidden.empty()) break;
        sqlite3_stmt* statement = nullptr;
        bool fails = sqlite3_prepare_v2(db, run.sql.c_str(), -1, &statement, nullptr) != SQLITE_OK;
        for (int step = 0; !fails && step < run.steps; ++step) {
            const int code = sqlite3_step(statement);
            if (code == SQLITE_DONE) break;
            fails = code != SQLITE_ROW;
        }
        if (fails && !run.failed) hidden = run.sql + ": " + sqlite3_errmsg(db);
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return hidden;
}

TEST(CorruptCatalogue, EveryMutationGivesAnAccountedOutcome) {
    testing_support::LoadedModule module(testing_support::BuiltModulePath());
    ASSERT_TRUE(module.loaded()) << module.error();
    const std::string folder = FreshFolder("corrupt");
    const std::string original = folder + "/original.db";
    ASSERT_EQ(MakeSampleCatalogue(original, "delete"), "");
    const std::string file = FileBytes(original);
    const SessionOutcome healthy = RunSession(module.factory(), original);
    ASSERT_EQ(healthy.kitFailures, 0) << Describe({}, healthy);
    ASSERT_EQ(healthy.records.size(), 4u);
    const int64_t memoryAtRest = sqlite3_memory_used();

    const std::string path = folder + "/corrupt.db";
    const SessionRequest request;
    int tried = 0, refusedOpens = 0, withFailures = 0, asHealthy = 0, silentlyDifferent = 0;
    // APPDETAIL_CORRUPT_ROUNDS: more rounds of random mutations, each from
    // its own seed (the header fields are the same every round).
    std::vector<Mutation> mutations;
    for (int round = 0; round < CountFromEnvironment("APPDETAIL_CORRUPT_ROUNDS", 1); ++round) {
        std::vector<Mutation> more = Mutations(file, 17 + static_cast<uint32_t>(round));
        mutations.insert(mutations.end(), more.begin(), more.end());
    }
    for (const Mutation& m : mutations) {
        WriteFileBytes(path, m.bytes);
        std::remove((path + "-journal").c_str());
        const SessionOutcome run = RunSession(module.factory(), path);
        ++tried;
        const std::vector<std::string> violations = Classify(healthy, run, request, true);
        ASSERT_TRUE(violations.empty()) << m.what << ":\n" << Describe(violations, run);
        if (run.opened) {
            ASSERT_EQ(FailureNotShown(path, run.statements), "")
                << m.what << ": SQLite fails on that statement, the kit answered no failure on it";
        }
        ASSERT_EQ(sqlite3_memory_used(), memoryAtRest) << "SQLite memory left after " << m.what;
        if (!run.opened) {
            ++refusedOpens;
        } else if (run.kitFailures > 0) {
            ++withFailures;
        } else if (Classify(healthy, run).empty()) {
            ++asHealthy;
        } else {
            ++silentlyDifferent;
        }
    }
    std::printf(
        "[ figures  ] %d mutations: %d refused opens, %d with kit failures, %d answered as the healthy "
        "catalogue, %d answered differently with no kit failure\n",
        tried, refusedOpens, withFailures, asHealthy, silentlyDifferent);
}

}  // namespace
}  // namespace reliability
