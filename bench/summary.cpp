/*
 * Keeps figures from the benchmark runs as they are reported, then prints them as Markdown tables
 * with a verdict on each target. ReportRuns stores one time per item and the counters under each
 * benchmark's registered name, and still passes the runs on to the console. PrintTables finds them
 * again through the same name builders, so it has to come after the runs, and the names must match
 * those registered. A figure that is absent is carried as NaN through the arithmetic and comes out
 * as a dash or "not measured".
 */
#include "bench/summary.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <thread>

namespace bench {
namespace {

// The targets (docs/performance.md).
constexpr double kKitOverB = 1.10;       // the module over the kit, cache on, ÷ B
constexpr double kPackagesOverB = 1.15;  // GetPackages over the kit, cache on, ÷ B
// A fraction, not a percentage: 0.10 allows a tenth above or below the first size.
constexpr double kModuleSpread = 0.10;   // the module alone's per-ID time across sizes

// Not std::nan(""): that is no constant expression (clang refuses it).
constexpr double kMissing = std::numeric_limits<double>::quiet_NaN();

// NaN becomes a dash here, so callers can pass on missing figures unchecked.
std::string Fixed(double value, int digits) {
    if (std::isnan(value)) return "-";
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", digits, value);
    return text;
}

std::string Ratio(double value) {
    // Tested before the sign is added, or a missing ratio would print as a dash followed by ×.
    return std::isnan(value) ? "-" : Fixed(value, 2) + "×";
}

std::string Percent(double value) {
    // Takes a fraction: 0.123 prints as "12.3 %".
    return std::isnan(value) ? "-" : Fixed(value * 100, 1) + " %";
}

std::string CpuModel() {
    // Where this file does not exist, as outside Linux, the loop reads nothing and the fallback is
    // returned.
    std::ifstream cpuinfo("/proc/cpuinfo");
    for (std::string line; std::getline(cpuinfo, line);) {
        if (line.rfind("model name", 0) == 0) {
            const size_t colon = line.find(':');
            // The first match is enough, as the file repeats the line for each logical CPU. The
            // value starts at the first character after the colon that is not a blank.
            if (colon != std::string::npos) return line.substr(line.find_first_not_of(" \t", colon + 1));
        }
    }
    return "unknown CPU";
}

const char* Verdict(bool met, double measured) {
    // NaN is tested first, because a comparison with NaN is false and a benchmark that was not run
    // would read as MISSED.
    return std::isnan(measured) ? "not measured" : met ? "met" : "MISSED";
}

// The largest departure of the per-ID time (cache on) from that of the
// first scaling size.
template <class Time>
double Spread(const Scale& scale, Time time) {
    const double first = time(EndToEndName(Variant::KitCached, scale.scalingCatalogue, scale.scalingIds.front()));
    double spread = 0;
    for (int32_t ids : scale.scalingIds) {
        const double t = time(EndToEndName(Variant::KitCached, scale.scalingCatalogue, ids));
        // Needed because fmax ignores a NaN operand: without this test a size that was not
        // measured would drop out and the spread would look complete.
        if (std::isnan(t) || std::isnan(first)) return kMissing;
        // Departures count in both directions: with a first time of 2000 ns, 2300 ns gives 0.15
        // and 1700 ns gives 0.15 too.
        spread = std::fmax(spread, std::fabs(t / first - 1));
    }
    return spread;
}

}  // namespace

// Colour is used only on a terminal, so that redirected output holds no escape sequences.
SummaryReporter::SummaryReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

void SummaryReporter::ReportRuns(const std::vector<Run>& runs) {
    for (const Run& run : runs) {
        if (run.error_occurred) failed_.insert(run.run_name.function_name);
        // A run without iterations is left out as well, since the time below is divided by them.
        if (run.error_occurred || run.iterations == 0) continue;
        // With repetitions, the fastest stands for the benchmark.
        const bool fastest = run.run_type == Run::RT_Aggregate && run.aggregate_name == kFastest;
        // Other aggregates, such as mean or deviation, are not kept.
        if (run.run_type == Run::RT_Aggregate && !fastest) continue;
        // Once the fastest aggregate is stored, a single repetition reported later must not
        // overwrite it. Without such an aggregate, the last run reported under a name stands.
        if (!fastest && fastest_.count(run.run_name.function_name)) continue;
        if (fastest) fastest_.insert(run.run_name.function_name);
        Figures figures{kMissing, {}};
        for (const auto& [name, counter] : run.counters) figures.counters[name] = counter.value;
        // Looked up with count first, since operator[] would insert a zero and the time would be
        // divided by it. Without the counter the time is per iteration.
        const double items = figures.counters.count(kCountIds) ? figures.counters[kCountIds] : 1;
        // The accumulated time is in seconds over all iterations: 0.5 s for 100 iterations of 1000
        // IDs is 5000 ns per ID.
        figures.nanosecondsPerItem = run.real_accumulated_time * 1e9 / static_cast<double>(run.iterations) / items;
        runs_[run.run_name.function_name] = figures;  // the name as registered
    }
    // The console gets every run, including those skipped above.
    ConsoleReporter::ReportRuns(runs);
}

const SummaryReporter::Figures* SummaryReporter::Find(const std::string& name) const {
    auto found = runs_.find(name);
    return found == runs_.end() ? nullptr : &found->second;
}

void SummaryReporter::PrintTables(const Scale& scale, std::ostream& out) const {
    // A missing benchmark gives NaN, which passes through every division below, so the tables need
    // no checks of their own.
    auto time = [&](const std::string& name) {
        const Figures* f = Find(name);
        return f ? f->nanosecondsPerItem : kMissing;
    };
    auto counter = [&](const std::string& name, const char* which) {
        const Figures* f = Find(name);
        if (f == nullptr) return kMissing;
        auto found = f->counters.find(which);
        return found == f->counters.end() ? kMissing : found->second;
    };
    // Takes nanoseconds: 1234 prints as "1.23".
    auto micro = [](double ns) { return Fixed(ns / 1000, 2); };

    out << "\n## Summary\n\nMachine: " << CpuModel() << ", " << std::thread::hardware_concurrency()
        << " CPUs (nproc). Every ratio compares figures of this one run"
        << (fastest_.empty() ? "" : "; each figure is the fastest of its repetitions") << ".\n";

    out << "\n### Module alone (a host database that answers at once)\n\n"
        << "| IDs per call | ns per ID | module allocations per ID | module bytes held per record | in blocks |\n"
        << "|---:|---:|---:|---:|---:|\n";
    for (int32_t ids : scale.moduleIds) {
        const std::string name = ModuleName(ids);
        out << "| " << ids << " | " << Fixed(time(name), 0) << " | " << Fixed(counter(name, kCountAllocations), 1)
            << " | " << Fixed(counter(name, kCountBytes), 0) << " | " << Fixed(counter(name, kCountBlocks), 1)
            << " |\n";
    }

    // Shared by the end-to-end and the package tables.
    struct Row {
        Variant variant;
        const char* label;
    };
    const Row rows[] = {
        {Variant::KitCached, "module over the host kit, statement cache on"},
        {Variant::KitUncached, "module over the host kit, statement cache off"},
        {Variant::CompiledPerQuery, "A: the same SQL texts, compiled per query"},
        {Variant::Prepared, "B: prepared statements, bound parameters"},
        {Variant::Joined, "C: one prepared JOIN per ID"},
    };
    for (int32_t size : scale.endToEnd) {
        // B and C at the same catalogue size and ID count are the divisors, so B's own row shows
        // 1.00× under ÷ B, and C's under ÷ C.
        const double b = time(EndToEndName(Variant::Prepared, size, size));
        const double c = time(EndToEndName(Variant::Joined, size, size));
        out << "\n### End to end: " << size << " applications, all " << size << " asked for in one call\n\n"
            << "| | µs per ID | ÷ B | ÷ C | statements compiled per query |\n|---|---:|---:|---:|---:|\n";
        for (const Row& row : rows) {
            const std::string name = EndToEndName(row.variant, size, size);
            const double t = time(name);
            out << "| " << row.label << " | " << micro(t) << " | " << Ratio(t / b) << " | " << Ratio(t / c) << " | "
                << Fixed(counter(name, kCountCompiles), 4) << " |\n";
        }
    }

    out << "\n### Scaling: " << scale.scalingCatalogue << " applications, IDs per call varied\n\n"
        << "| IDs per call | module alone, ns per ID | over the kit (cache on), µs per ID | ÷ first | B, µs per ID | "
           "kit ÷ B |\n|---:|---:|---:|---:|---:|---:|\n";
    // The smallest index, not the smallest time, is the reference: the first listed size shows
    // 1.00×.
    const double firstKit = time(EndToEndName(Variant::KitCached, scale.scalingCatalogue, scale.scalingIds.front()));
    for (int32_t ids : scale.scalingIds) {
        const double kit = time(EndToEndName(Variant::KitCached, scale.scalingCatalogue, ids));
        const double b = time(EndToEndName(Variant::Prepared, scale.scalingCatalogue, ids));
        // The module-alone column needs a module run with the same ID count; otherwise it shows a
        // dash.
        out << "| " << ids << " | " << Fixed(time(ModuleName(ids)), 0) << " | " << micro(kit) << " | "
            << Ratio(kit / firstKit) << " | " << micro(b) << " | " << Ratio(kit / b) << " |\n";
    }

    const int32_t records = scale.packageRecords;
    const double packagesB = time(PackagesName(Variant::Prepared, records));
    out << "\n### GetPackages on each of " << records << " records (two packages each)\n\n"
        << "| | µs per record | ÷ B | statements compiled per query |\n|---|---:|---:|---:|\n";
    for (const Row& row : rows) {
        // Only the kit rows and B have a package benchmark to show.
        if (row.variant == Variant::CompiledPerQuery || row.variant == Variant::Joined) continue;
        const std::string name = PackagesName(row.variant, records);
        const double t = time(name);
        out << "| " << (row.variant == Variant::Prepared ? "B: prepared probe and package query" : row.label) << " | "
            << micro(t) << " | " << Ratio(t / packagesB) << " | " << Fixed(counter(name, kCountCompiles), 4) << " |\n";
    }

    const double spread = Spread(scale, time);
    // The first end-to-end size stands for the whole in the memory and share rows. The lists in
    // scale must not be empty, as front() and back() are taken without a check.
    const int32_t primary = scale.endToEnd.front();
    const double bytes = counter(EndToEndName(Variant::KitCached, primary, primary), kCountBytes);
    const double blocks = counter(EndToEndName(Variant::KitCached, primary, primary), kCountBlocks);
    out << "\n### Targets\n\n| target | measured | |\n|---|---:|---|\n";
    auto kitOverB = [&](int32_t catalogue, int32_t ids, const char* label) {
        const double overB = time(EndToEndName(Variant::KitCached, catalogue, ids)) /
                             time(EndToEndName(Variant::Prepared, catalogue, ids));
        // The verdict uses the unrounded ratio: 1.104 prints as 1.10× and is still MISSED against
        // a limit of 1.10.
        out << "| end to end at " << ids << " IDs" << label << ", cache on, at most " << Fixed(kKitOverB, 2) << "× B | "
            << Ratio(overB) << " | " << Verdict(overB <= kKitOverB, overB) << " |\n";
    };
    for (int32_t size : scale.endToEnd) kitOverB(size, size, "");
    kitOverB(scale.scalingCatalogue, scale.scalingIds.back(), " (scaling catalogue)");
    const double packagesOverB = time(PackagesName(Variant::KitCached, records)) / packagesB;
    out << "| GetPackages, cache on, at most " << Fixed(kPackagesOverB, 2) << "× B | " << Ratio(packagesOverB) << " | "
        << Verdict(packagesOverB <= kPackagesOverB, packagesOverB) << " |\n";
    const double moduleFirst = time(ModuleName(scale.moduleIds.front()));
    double moduleSpread = 0;
    for (int32_t ids : scale.moduleIds)
        moduleSpread = std::fmax(moduleSpread, std::fabs(time(ModuleName(ids)) / moduleFirst - 1));
    // Without a first time every ratio above is NaN, fmax skips them all and the spread stays 0,
    // which would pass as met.
    if (std::isnan(moduleFirst)) moduleSpread = kMissing;
    out << "| module alone, per-ID time from " << scale.moduleIds.front() << " to " << scale.moduleIds.back()
        << " IDs within " << Fixed(kModuleSpread * 100, 0) << " % of the first | " << Percent(moduleSpread) << " | "
        << Verdict(moduleSpread <= kModuleSpread, moduleSpread) << " |\n";
    // Starts as NaN rather than 0, so that with no module figures the verdict is "not measured"
    // and not "met".
    double slowest = kMissing;
    for (int32_t ids : scale.moduleIds)
        slowest = std::isnan(slowest) ? time(ModuleName(ids)) : std::fmax(slowest, time(ModuleName(ids)));
    // Module-alone time over end-to-end time for the same ID count: 900 ns of 3600 ns is 25.0 %.
    const double share = time(ModuleName(primary)) / time(EndToEndName(Variant::KitCached, primary, primary));
    // The limit is compared in nanoseconds, so 1200 stands for the 1.2 µs in the label.
    out << "| module alone at most 1.2 µs per ID, every size from " << scale.moduleIds.front() << " to "
        << scale.moduleIds.back() << " IDs | " << micro(slowest) << " µs at the slowest | "
        << Verdict(slowest <= 1200, slowest) << " |\n"
        << "| per-ID time (cache on) from " << scale.scalingIds.front() << " to " << scale.scalingIds.back()
        << " IDs within 25 % of the first | " << Percent(spread) << " | " << Verdict(spread <= 0.25, spread) << " |\n"
        << "| the module's own share of end to end (cache on), " << primary << " IDs | " << Percent(share)
        << " | reported |\n"
        << "| module memory held per record, end to end | " << Fixed(bytes, 0) << " bytes in " << Fixed(blocks, 1)
        << " blocks | reported |\n";
}

}  // namespace bench
