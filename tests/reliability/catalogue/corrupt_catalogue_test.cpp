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
    for (int i = 0; i < width; ++i)
        (*bytes)[offset + i] = static_cast<char>((value >> (8 * (width - 1 - i))) & 0xFF);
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
    for (const Field& f : fields) {
        for (uint32_t value : f.values) {
            Mutation m{std::string(f.name) + " " + std::to_string(value), file};
            PutBigEndian(&m.bytes, f.offset, value, f.width);
            all.push_back(std::move(m));
        }
    }
    return all;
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
    int tried = 0, refusedOpens = 0, withFailures = 0, asHealthy = 0, silentlyDifferent = 0;
    for (const Mutation& m : Mutations(file, 17)) {
        WriteFileBytes(path, m.bytes);
        std::remove((path + "-journal").c_str());
        const SessionOutcome run = RunSession(module.factory(), path);
        ++tried;
        const std::vector<std::string> violations = Classify(healthy, run, {}, true);
        ASSERT_TRUE(violations.empty()) << m.what << ":\n" << Describe(violations, run);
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
    std::printf("[ figures  ] %d mutations: %d refused opens, %d with kit failures, %d answered as the healthy "
                "catalogue, %d answered differently with no kit failure\n",
                tried, refusedOpens, withFailures, asHealthy, silentlyDifferent);
}

}  // namespace
}  // namespace reliability
