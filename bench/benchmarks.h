// The benchmarks, their sizes and their names (which the summary reads).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bench {

struct Scale {
    std::vector<int32_t> moduleIds;   // module alone: IDs per call
    std::vector<int32_t> endToEnd;    // catalogue sizes, each queried for all its IDs
    int32_t scalingCatalogue;         // end to end, cache on: catalogue for...
    std::vector<int32_t> scalingIds;  // ...these numbers of IDs per call
    int32_t packageRecords;           // GetPackages on each record of a catalogue this size

    static Scale Full();
    static Scale Modest();  // up to 100,000: what runs in minutes under Wine
    static Scale Smoke();   // small sizes: checks that everything builds and runs
};

enum class Variant {
    KitCached,         // the module over the host kit, statement cache on
    KitUncached,       // the same, cache off
    CompiledPerQuery,  // baseline A
    Prepared,          // baseline B
    Joined,            // baseline C
};

std::string ModuleName(int32_t ids);
std::string EndToEndName(Variant variant, int32_t catalogue, int32_t ids);
std::string PackagesName(Variant variant, int32_t records);

// Counters every run reports (per ID or record, over all iterations).
constexpr const char* kCountIds = "ids";                  // IDs (records) per iteration
constexpr const char* kCountAllocations = "allocs/id";    // module allocations
constexpr const char* kCountBytes = "bytes/record";       // module memory held per record
constexpr const char* kCountBlocks = "blocks/record";     // module blocks held per record
constexpr const char* kCountCompiles = "compiles/query";  // statements the kit compiled per query

// The statistic that stands for a benchmark run with repetitions: its
// fastest. The machine's speed drifts (other work, a shared host), which only
// ever adds time, so the fastest repetition is the steadiest estimate of
// what the code costs; every repetition is printed before the summary.
constexpr const char* kFastest = "fastest";

void RegisterBenchmarks(const Scale& scale);

}  // namespace bench
