// appdetail_bench: the module alone, the module over the SQLite host kit,
// and hand-written SQLite beside them, with a summary table at the end.
//   appdetail_bench [--scale=full|modest|smoke] [Google Benchmark options]
// --scale=smoke runs every benchmark at small sizes (CI's check that they
// build and run); modest stops at 100,000 (the Windows leg under Wine);
// full, the default, runs the sizes the table reports. The
// exit status is 1 when a benchmark reported an error.
#include <benchmark/benchmark.h>

#include <cstring>
#include <iostream>

#include "bench/benchmarks.h"
#include "bench/summary.h"

namespace {

// Takes --scale=... out of the arguments before Google Benchmark sees them.
bool TakeScale(int* argc, char** argv, bench::Scale* scale) {
    *scale = bench::Scale::Full();
    int kept = 1;
    bool ok = true;
    for (int i = 1; i < *argc; ++i) {
        if (std::strcmp(argv[i], "--scale=smoke") == 0) {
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
    if (!TakeScale(&argc, argv, &scale)) return 2;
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
