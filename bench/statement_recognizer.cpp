// The recognizer alone, over the statements the module sends per ID in the
// other benchmarks (the detail row query on table 1000, and three lookups in
// "en-US"), through each entry point a host uses:
//   recognizer/counted     RecognizeStatement, the length known
//   recognizer/terminated  RecognizeTerminatedStatement (the kit's
//                          ExecuteQuery, the instant database)
// Times are per statement. scripts/bench-instructions-style counts: callgrind
// with --toggle-collect='bench::RecognizeAll*'.
#include "bench/statement_recognizer.h"

#include <benchmark/benchmark.h>

#include <vector>

#include "appdetail/hostkit/module_protocol.h"
#include "bench/generated_catalogue.h"

namespace bench {
namespace {

using appdetail::hostkit::ModuleStatement;
using appdetail::hostkit::WideText;

constexpr int32_t kIds = 1000;
constexpr int32_t kDetailTable = 1000;

std::vector<WideText> ModuleTexts() {
    const WideText language = {'e', 'n', '-', 'U', 'S'};
    std::vector<WideText> samples;
    for (int32_t id = kFirstApplicationId; id < kFirstApplicationId + kIds; ++id) {
        std::vector<ModuleStatement> statements{appdetail::hostkit::DetailRows(kDetailTable, id)};
        for (int32_t k = 1; k <= 3; ++k)
            statements.push_back(*appdetail::hostkit::LocalizedString(id * 3 + k, language));
        for (const ModuleStatement& statement : statements)
            samples.push_back(appdetail::hostkit::StatementText(statement));
    }
    return samples;
}

enum class Entry { Counted, Terminated };

// Recognizes every sample once; the number recognized.
__attribute__((noinline)) size_t RecognizeAll(const std::vector<WideText>& samples, Entry entry) {
    size_t recognized = 0;
    for (const WideText& sample : samples) {
        const wchar16* text = sample.c_str();
        const size_t units = sample.size();
        std::optional<ModuleStatement> statement;
        switch (entry) {
            case Entry::Counted: statement = appdetail::hostkit::RecognizeStatement(text, units); break;
            case Entry::Terminated: statement = appdetail::hostkit::RecognizeTerminatedStatement(text); break;
        }
        benchmark::DoNotOptimize(statement);
        recognized += statement.has_value();
    }
    return recognized;
}

void Recognizer(benchmark::State& state, Entry entry) {
    const std::vector<WideText> samples = ModuleTexts();
    for (auto _ : state) {
        if (RecognizeAll(samples, entry) != samples.size()) state.SkipWithError("a module text not recognized");
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * samples.size()));
}

}  // namespace

void RegisterRecognizerBenchmarks() {
    const struct {
        const char* name;
        Entry entry;
    } runs[] = {{"recognizer/counted", Entry::Counted}, {"recognizer/terminated", Entry::Terminated}};
    for (const auto& run : runs) {
        const Entry entry = run.entry;
        benchmark::RegisterBenchmark(run.name, [entry](benchmark::State& state) {
            Recognizer(state, entry);
        })->Unit(benchmark::kMicrosecond);
    }
}

}  // namespace bench
