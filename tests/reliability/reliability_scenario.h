// The one scenario the fault loops drive, as a host would: a service over a
// scripted catalogue; a QueryApplicationDetails for IDs 11, 12, 14, 13 (three
// found with texts, 14 without a row, string 133 without a text); a walk
// that reads every getter of every record; a GetPackages with two rows on
// the first record, every package getter read; then every reference given
// back. Run() collects what the host saw; FullOutcome() is what it sees when
// nothing fails.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "appdetail/interfaces.h"
#include "support/catalogue_script.h"
#include "support/fake_host_database.h"
#include "support/fake_notification_sink.h"
#include "support/record_reader.h"
#include "support/test_allocator.h"

namespace reliability {

using testing_support::DetailValues;
using testing_support::PackageValues;
using testing_support::WideText;

// The IDs asked for, in this order, and the one without a detail row.
extern const std::vector<int32_t> kRequestedIds;
constexpr int32_t kMissingApplication = 14;
// App 13's description: the catalogue has no text for it in the language.
constexpr int32_t kMissingString = 133;
constexpr int32_t kDetailTable = 7;

// String IDs of an application's three localized fields; app 12 has no
// company (string ID 0, the empty text, never looked up).
int32_t NameId(int32_t app);
int32_t CompanyId(int32_t app);
int32_t DescriptionId(int32_t app);
WideText LocalizedText(int32_t stringId);

// Every value of the record of `app` as the catalogue holds it (the missing
// description of app 13 absent).
DetailValues ExpectedDetail(int32_t app);
// Package row 0 or 1 of `app`, as its record reads.
PackageValues ExpectedPackage(int32_t app, int row);

struct Outcome {
    HRESULT query = 0;
    bool handedOut = false;  // the collection out address was written
    bool guidZero = true;    // the request GUID after the call
    std::vector<DetailValues> records;
    size_t posts = 0;
    bool reportsWellFormed = true;             // every post parsed, under the call's GUID
    std::vector<int32_t> missingApplications;  // over every post, in order
    std::vector<int32_t> missingStrings;
    bool packagesAsked = false;  // a record was there to ask
    int32_t packagesOf = 0;      // the application ID the package query named
    HRESULT packages = 0;
    std::vector<PackageValues> packageRows;
};

Outcome FullOutcome();
std::string Describe(const Outcome& outcome);

// Allocations each phase of a run asked for.
struct PhaseCounts {
    int64_t query = 0;
    int64_t walk = 0;  // First/Next, QueryInterface and every getter
    int64_t packages = 0;
    int64_t release = 0;
};

class Scenario {
public:
    Scenario();   // the service made and configured; no fault planned yet
    ~Scenario();  // checks that everything was given back (see Finish)
    Scenario(const Scenario&) = delete;
    Scenario& operator=(const Scenario&) = delete;

    testing_support::FakeDatabase& db() { return db_; }

    // Query, walk and read, GetPackages, release of everything the host got.
    // With a scope, the allocations of each phase are counted into *phases.
    Outcome Run(const testing_support::AllocationScope* counting = nullptr, PhaseCounts* phases = nullptr);

    // Expects the database and sink counts back at their start (the service's
    // references only) and every recordset given back once; then releases
    // the service and expects both fakes free of module references and no
    // module allocation outstanding. Runs at destruction if not called.
    void Finish();

private:
    testing_support::FakeDatabase db_;
    testing_support::FakeSink sink_;
    testing_support::CatalogueScript catalogue_{db_, kDetailTable};
    IApplicationDetailService* service_ = nullptr;
    int64_t outstandingBefore_ = 0;
};

}  // namespace reliability
