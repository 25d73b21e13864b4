// Collects every run as the console shows it, then prints the table of
// figures and targets, all taken from this one run.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "bench/benchmarks.h"

namespace bench {

class SummaryReporter final : public benchmark::ConsoleReporter {
public:
    // Colour only when standard output is a terminal: a file or a pipe gets
    // plain text.
    SummaryReporter();

    void ReportRuns(const std::vector<Run>& runs) override;

    // The tables, in Markdown; runs that were filtered out or failed show
    // as "-". With --benchmark_repetitions, each figure is the
    // fastest repetition (kFastest).
    void PrintTables(const Scale& scale, std::ostream& out) const;

    // Benchmarks that reported an error (a wrong count, a failed statement).
    const std::set<std::string>& failed() const noexcept { return failed_; }

private:
    struct Figures {
        double nanosecondsPerItem;  // real time per ID (or record)
        std::map<std::string, double> counters;
    };
    const Figures* Find(const std::string& name) const;

    std::map<std::string, Figures> runs_;
    std::set<std::string> fastest_;  // benchmarks whose figures are their fastest repetition
    std::set<std::string> failed_;
};

}  // namespace bench
