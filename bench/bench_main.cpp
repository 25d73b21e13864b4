// appdetail_bench: the module alone, the module over the SQLite host kit,
// and hand-written SQLite beside them, with a summary table at the end.
//   appdetail_bench [--scale=full|modest|smoke] [Google Benchmark options]
// --scale=smoke runs every benchmark at small sizes (CI's check that they
// build and run); modest stops at 100,000 (the Windows leg under Wine);
// full, the default, runs the sizes the table reports.
//   --heap=glibc leaves glibc's allocator its own policy (see FixHeapPolicy).
// The exit status is 1 when a benchmark reported an error.
#include <benchmark/benchmark.h>

#include <cstring>
#include <iostream>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "bench/benchmarks.h"
#include "bench/summary.h"

namespace {

// One allocator policy for every benchmark. By its own heuristics glibc
// hands the memory freed at the end of a call back to the kernel, which
// zeroes and faults it in again during the next call, unless a block larger
// than its mmap threshold was freed before, which raises its trim threshold
// for good: a run that frees one large vector (as baseline B does) keeps its
// heap, one that frees only small blocks (the module's records) pays for
// the kernel's work on every call. Fixed thresholds keep freed memory for
// reuse in every run alike, so that calls measure the code, not the policy.
void FixHeapPolicy() {
#if defined(__GLIBC__)
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_MMAP_THRESHOLD, 32 << 20);  // glibc's largest
#endif
}

// Takes --scale=... and --heap=glibc out of the arguments before Google
// Benchmark sees them.
bool TakeOptions(int* argc, char** argv, bench::Scale* scale, bool* glibcHeap) {
    *scale = bench::Scale::Full();
    *glibcHeap = false;
    int kept = 1;
    bool ok = true;
    for (int i = 1; i < *argc; ++i) {
        if (std::strcmp(argv[i], "--heap=glibc") == 0) {
            *glibcHeap = true;
        } else if (std::strcmp(argv[i], "--scale=smoke") == 0) {
            *scale = bench::Scale::Smoke();
        } else if (std::strcmp(argv[i], "--scale=modest") == 0) {
            *scale = bench::Scale::Modest();
        } else if (std::strcmp(argv[i], "--scale=full") == 0) {
            *scale = bench::Scale::Full();
        } else if (std::strncmp(argv[i], "--scale=", 8) == 0) {
            std::cerr << "unknown " << argv[i] << " (full, modest or smoke)\n";
            ok = false;
        } else {
            argv[kept++] = argv[i];
        }
    }
    *argc = kept;
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    bench::Scale scale;
    bool glibcHeap = false;
    if (!TakeOptions(&argc, argv, &scale, &glibcHeap)) return 2;
    if (!glibcHeap) FixHeapPolicy();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
    bench::RegisterBenchmarks(scale);
    bench::SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintTables(scale, std::cout);
    benchmark::Shutdown();
    // A benchmark that went wrong fails the run, so that CI's brief run
    // checks that every one works.
    for (const std::string& name : reporter.failed()) std::cerr << "failed: " << name << "\n";
    return reporter.failed().empty() ? 0 : 1;
}
