// The recognizer alone, over the statements the module sends per ID in the
// other benchmarks (the detail row query on table 1000, and three lookups in
// "en-US"), through each entry point a host uses:
//   recognizer/counted     RecognizeStatement, the length known
//   recognizer/terminated  RecognizeTerminatedStatement (the instant database)
//   recognizer/from-id     RecognizeStatementFrom (the statement cache, whose
//                          prefix comparison is counted with it)
// Times are per statement. scripts/bench-instructions-style counts: callgrind
// with --toggle-collect='bench::RecognizeAll*'.
#include "bench/statement_recognizer.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "appdetail/hostkit/module_protocol.h"
#include "bench/generated_catalogue.h"

namespace bench {
namespace {

using appdetail::hostkit::ModuleStatement;
using appdetail::hostkit::ParameterSpans;
using appdetail::hostkit::WideText;

constexpr int32_t kIds = 1000;
constexpr int32_t kDetailTable = 1000;

struct Sample {
    WideText text;
    ModuleStatement statement;
    size_t idAt;  // the text before it is the statement's prefix
};

std::vector<Sample> ModuleTexts() {
    const WideText language = {'e', 'n', '-', 'U', 'S'};
    std::vector<Sample> samples;
    for (int32_t id = kFirstApplicationId; id < kFirstApplicationId + kIds; ++id) {
        std::vector<ModuleStatement> statements{appdetail::hostkit::DetailRows(kDetailTable, id)};
        for (int32_t k = 1; k <= 3; ++k)
            statements.push_back(*appdetail::hostkit::LocalizedString(id * 3 + k, language));
        for (const ModuleStatement& statement : statements) {
            Sample sample{appdetail::hostkit::StatementText(statement), statement, 0};
            ParameterSpans spans;
            appdetail::hostkit::RecognizeStatement(sample.text.data(), sample.text.size(), &spans);
            sample.idAt = spans.idAt;
            samples.push_back(sample);
        }
    }
    return samples;
}

enum class Entry { Counted, Terminated, FromId };

// Recognizes every sample once; the number recognized.
__attribute__((noinline)) size_t RecognizeAll(const std::vector<Sample>& samples, Entry entry) {
    size_t recognized = 0;
    for (const Sample& sample : samples) {
        const wchar16* text = sample.text.c_str();
        const size_t units = sample.text.size();
        std::optional<ModuleStatement> statement;
        switch (entry) {
            case Entry::Counted: statement = appdetail::hostkit::RecognizeStatement(text, units); break;
            case Entry::Terminated: statement = appdetail::hostkit::RecognizeTerminatedStatement(text); break;
            case Entry::FromId:
                // As the cache does: the prefix compared first, then the rest read.
                if (std::memcmp(text, sample.text.data(), sample.idAt * sizeof(wchar16)) == 0)
                    statement = appdetail::hostkit::RecognizeStatementFrom(
                        sample.statement.kind, sample.statement.table, text, units, sample.idAt);
                break;
        }
        benchmark::DoNotOptimize(statement);
        recognized += statement.has_value();
    }
    return recognized;
}

void Recognizer(benchmark::State& state, Entry entry) {
    const std::vector<Sample> samples = ModuleTexts();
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
    } runs[] = {{"recognizer/counted", Entry::Counted},
                {"recognizer/terminated", Entry::Terminated},
                {"recognizer/from-id", Entry::FromId}};
    for (const auto& run : runs) {
        const Entry entry = run.entry;
        benchmark::RegisterBenchmark(run.name, [entry](benchmark::State& state) { Recognizer(state, entry); })
            ->Unit(benchmark::kMicrosecond);
    }
}

}  // namespace bench
