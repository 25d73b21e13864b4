/*
 * Registers the benchmarks under the names the summary looks up and holds the bodies that Google
 * Benchmark calls later. Each body prepares its data outside the timed loop, runs the module or a
 * hand-written SQLite reader inside it, then sets its counters and checks the record count of the
 * last iteration, so a run that came up short ends as an error. Kit and baseline runs of one size
 * share a catalogue and its connection, so a run that changes the statement cache must restore it.
 */
#include "bench/benchmarks.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <numeric>
#include <set>

#include "appdetail/hostkit/sqlite_database.h"
#include "bench/detail_session.h"
#include "bench/generated_catalogue.h"
#include "bench/instant_database.h"
#include "bench/module_allocations.h"
#include "bench/sqlite_baselines.h"
#include "bench/statement_recognizer.h"

namespace bench {
namespace {

using appdetail::hostkit::kDefaultStatementCacheCapacity;
using appdetail::hostkit::SqliteDatabase;
using appdetail::hostkit::StatementCacheStatistics;

const char* VariantName(Variant variant) {
    switch (variant) {
        case Variant::KitCached: return "kit-cached";
        case Variant::KitUncached: return "kit-uncached";
        case Variant::CompiledPerQuery: return "A-compiled";
        case Variant::Prepared: return "B-prepared";
        case Variant::Joined: return "C-joined";
    }
    return "?";
}

// What the module allocated and holds over a run of calls.
class AllocationMeter {
public:
    // Construct the meter after the session and whatever else should not count: its figures are
    // differences from this moment.
    AllocationMeter() : start_(CountModuleAllocations()) {}
    // Call with the collection still held: the bytes the module holds now.
    void Holding(uint32_t records) {
        if (records == 0) return;
        const ModuleAllocations now = CountModuleAllocations();
        // Each call overwrites the last, so the reported figure is the latest iteration's: 200,000
        // more live bytes than at the start, over 1,000 records, gives 200.
        heldPerRecord_ = static_cast<double>(now.liveBytes - start_.liveBytes) / records;
        blocksPerRecord_ = static_cast<double>(now.liveBlocks - start_.liveBlocks) / records;
        held_ = true;
    }
    void Report(benchmark::State& state, double ids) const {
        const double calls = static_cast<double>(state.iterations());
        // The count covers all iterations, hence both divisors: 50,000 allocations in 10
        // iterations of 1,000 IDs give 5 per ID.
        state.counters[kCountAllocations] =
            static_cast<double>(CountModuleAllocations().count - start_.count) / (calls * ids);
        if (!held_) return;
        state.counters[kCountBytes] = heldPerRecord_;
        state.counters[kCountBlocks] = blocksPerRecord_;
    }

private:
    ModuleAllocations start_;
    double heldPerRecord_ = 0;
    double blocksPerRecord_ = 0;
    bool held_ = false;
};

void Expect(benchmark::State& state, uint64_t made, uint64_t wanted, const char* what) {
    if (made != wanted) state.SkipWithError(what);
}

void ModuleAlone(benchmark::State& state, int32_t count) {
    // Declared before the session so that it is destroyed after it: the service's reference cannot
    // keep this database alive, since its AddRef and Release only count.
    InstantDatabase database;
    std::vector<int32_t> ids(static_cast<size_t>(count));
    std::iota(ids.begin(), ids.end(), kFirstApplicationId);
    DetailSession session(&database);
    AllocationMeter meter;
    uint32_t records = 0;
    for (auto _ : state) {
        // Making and releasing the collection are both timed; the meter reads between them because
        // the records must still be alive.
        IRecordCollection* details = session.Query(ids);
        meter.Holding(static_cast<uint32_t>(ids.size()));
        records = CountAndRelease(details);
    }
    meter.Report(state, count);
    state.counters[kCountIds] = count;
    Expect(state, records, ids.size(), "the module made fewer records than asked for");
}

// The kit's database with the cache as the variant wants it, put back as it
// was when the run is done.
class CacheSetting {
public:
    CacheSetting(SqliteDatabase* database, Variant variant) : database_(database) {
        database_->SetStatementCacheCapacity(variant == Variant::KitCached ? kDefaultStatementCacheCapacity : 0);
        Restart();
    }
    // Counts from here on.
    void Restart() { start_ = database_->CacheStatistics(); }
    // Sets the kit's default capacity, not a remembered one. Without this, an uncached run would
    // leave the cache off for later runs on the shared catalogue.
    ~CacheSetting() { database_->SetStatementCacheCapacity(kDefaultStatementCacheCapacity); }
    // Statements compiled per query so far.
    double CompilesPerQuery() const {
        const StatementCacheStatistics now = database_->CacheStatistics();
        // Each query counts as a hit, a miss or uncached, and the last two compile: 98 hits and 2
        // misses since the start give 2 / 100 = 0.02, while a run without hits gives 1.
        const uint64_t queries = now.hits + now.misses + now.uncached - start_.hits - start_.misses - start_.uncached;
        const uint64_t compiles = now.misses + now.uncached - start_.misses - start_.uncached;
        return queries == 0 ? 0 : static_cast<double>(compiles) / static_cast<double>(queries);
    }

private:
    SqliteDatabase* database_;
    StatementCacheStatistics start_{};
};

void EndToEnd(benchmark::State& state, Variant variant, int32_t size, int32_t count) {
    const GeneratedCatalogue& catalogue = CatalogueOf(size);
    if (!catalogue.database) return state.SkipWithError("no catalogue");
    // The IDs are already shuffled, so the first `count` are a mixed sample of the catalogue.
    // `count` must not exceed the catalogue's size, or the range runs past the end.
    const std::vector<int32_t> ids(catalogue.ids.begin(), catalogue.ids.begin() + count);
    size_t records = 0;
    if (variant == Variant::KitCached || variant == Variant::KitUncached) {
        CacheSetting cache(catalogue.database.get(), variant);
        DetailSession session(catalogue.database.get());
        AllocationMeter meter;
        for (auto _ : state) {
            IRecordCollection* details = session.Query(ids);
            meter.Holding(static_cast<uint32_t>(ids.size()));
            records = CountAndRelease(details);
        }
        meter.Report(state, count);
        state.counters[kCountCompiles] = cache.CompilesPerQuery();
    } else {
        const Baseline baseline = variant == Variant::CompiledPerQuery ? Baseline::CompiledPerQuery
                                  : variant == Variant::Prepared       ? Baseline::Prepared
                                                                       : Baseline::Joined;
        for (auto _ : state) {
            // The vector lives inside the loop so that freeing the rows is timed, as releasing the
            // collection is for the module.
            std::vector<PlainDetail> details;
            if (!ReadDetails(catalogue.database->handle(), baseline, ids, u"en-US", details)) {
                return state.SkipWithError("a baseline statement failed");
            }
            records = details.size();
        }
    }
    state.counters[kCountIds] = count;
    Expect(state, records, ids.size(), "fewer records than IDs asked for");
}

// The records of a whole catalogue, each held by one reference.
std::vector<IApplicationDetail*> RecordsOf(DetailSession& session, const std::vector<int32_t>& ids) {
    std::vector<IApplicationDetail*> records;
    IRecordCollection* details = session.Query(ids);
    if (details == nullptr) return records;
    IUnknown* item = nullptr;
    // First and Next hand over a reference with each item, released below once QueryInterface has
    // added one of its own. That second reference keeps the record alive after the collection
    // goes, and the caller must release it.
    for (HRESULT hr = details->First(&item); hr == S_OK; hr = details->Next(&item)) {
        IApplicationDetail* detail = nullptr;
        if (item->QueryInterface(IID_IApplicationDetail, reinterpret_cast<void**>(&detail)) == S_OK)
            records.push_back(detail);
        item->Release();
    }
    details->Release();
    return records;
}

void Packages(benchmark::State& state, Variant variant, int32_t size) {
    const GeneratedCatalogue& catalogue = CatalogueOf(size);
    if (!catalogue.database) return state.SkipWithError("no catalogue");
    uint64_t packages = 0;
    if (variant == Variant::Prepared) {
        PackageReader reader(catalogue.database->handle());
        for (auto _ : state) {
            // Starts over in each iteration, so the check at the end sees one pass, not the sum of
            // all.
            packages = 0;
            for (int32_t id : catalogue.ids) {
                std::vector<PlainPackage> found;
                if (!reader.Read(id, found)) return state.SkipWithError("a baseline statement failed");
                packages += found.size();
            }
        }
    } else {
        CacheSetting cache(catalogue.database.get(), variant);
        DetailSession session(catalogue.database.get());
        // The order matters: fetching the records runs queries and allocates, so the cache counts
        // restart and the meter is made only afterwards, and the figures cover GetPackages alone.
        std::vector<IApplicationDetail*> records = RecordsOf(session, catalogue.ids);
        cache.Restart();
        AllocationMeter meter;
        for (auto _ : state) {
            packages = 0;
            for (IApplicationDetail* record : records) {
                IRecordCollection* found = nullptr;
                if (record->GetPackages(&found) == S_OK) packages += CountAndRelease(found);
            }
        }
        // Holding is not called in this benchmark, so only allocations per record are reported,
        // not bytes or blocks.
        meter.Report(state, size);
        state.counters[kCountCompiles] = cache.CompilesPerQuery();
        for (IApplicationDetail* record : records) record->Release();
    }
    state.counters[kCountIds] = size;
    // The generator inserts one package per language, so 10,000 records must give 20,000. Widening
    // to 64 bits first keeps the doubling from overflowing.
    Expect(state, packages, 2 * static_cast<uint64_t>(size), "not two packages per record");
}

template <class Run>
void Register(std::set<std::string>& names, const std::string& name, Run run) {
    // The smoke scale relies on this: its end-to-end size and its scaling catalogue are both
    // 1,000, so e2e/kit-cached/catalogue:1000/ids:1000 is asked for twice and registered once.
    if (!names.insert(name).second) return;  // one run serves every table it appears in
    benchmark::RegisterBenchmark(name.c_str(), run)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->ComputeStatistics(kFastest, [](const std::vector<double>& times) {
            return times.empty() ? 0.0 : *std::min_element(times.begin(), times.end());
        });
}

}  // namespace

Scale Scale::Full() {
    // The values go by position, in the order of Scale's fields. No entry of the fourth, the
    // scaling IDs, may exceed the third, the size of the catalogue they are taken from.
    return Scale{{1000, 10000, 100000, 1000000}, {10000, 100000}, 1000000, {1000, 10000, 100000, 1000000}, 10000};
}

Scale Scale::Modest() {
    return Scale{{1000, 10000, 100000}, {10000}, 100000, {1000, 10000, 100000}, 10000};
}

Scale Scale::Smoke() {
    return Scale{{100, 1000}, {1000}, 1000, {100, 1000}, 200};
}

std::string ModuleName(int32_t ids) {
    return "module/ids:" + std::to_string(ids);
}

std::string EndToEndName(Variant variant, int32_t catalogue, int32_t ids) {
    return std::string("e2e/") + VariantName(variant) + "/catalogue:" + std::to_string(catalogue) +
           "/ids:" + std::to_string(ids);
}

std::string PackagesName(Variant variant, int32_t records) {
    return std::string("packages/") + VariantName(variant) + "/records:" + std::to_string(records);
}

void RegisterBenchmarks(const Scale& scale) {
    std::set<std::string> names;
    // The lambdas capture by value because they run after this function has returned. Catalogues,
    // too, are made only when a body first asks for their size.
    for (int32_t ids : scale.moduleIds)
        Register(names, ModuleName(ids), [ids](benchmark::State& state) { ModuleAlone(state, ids); });
    for (int32_t size : scale.endToEnd) {
        for (Variant variant : {Variant::KitCached, Variant::KitUncached, Variant::CompiledPerQuery, Variant::Prepared,
                                Variant::Joined}) {
            Register(names, EndToEndName(variant, size, size),
                     [variant, size](benchmark::State& state) { EndToEnd(state, variant, size, size); });
        }
    }
    for (int32_t ids : scale.scalingIds) {
        const int32_t size = scale.scalingCatalogue;
        for (Variant variant : {Variant::KitCached, Variant::Prepared}) {
            Register(names, EndToEndName(variant, size, ids),
                     [variant, size, ids](benchmark::State& state) { EndToEnd(state, variant, size, ids); });
        }
    }
    for (Variant variant : {Variant::KitCached, Variant::KitUncached, Variant::Prepared}) {
        const int32_t size = scale.packageRecords;
        Register(names, PackagesName(variant, size),
                 [variant, size](benchmark::State& state) { Packages(state, variant, size); });
    }
    // These do not go through `names`, so the duplicate check does not cover them.
    RegisterRecognizerBenchmarks();
}

}  // namespace bench
