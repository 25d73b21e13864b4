/*
 * Scripts a small catalogue, takes one service through a query, a walk and a package read, and
 * notes the results in an Outcome that can be compared with a separately built one. The same row
 * and ID builders feed both the script and the expected values, so the two sides change together.
 * The constructor makes and configures the service, Run uses it, and Finish releases it and checks
 * reference counts, recordsets and allocations. Run has to come before Finish: once the service
 * pointer is null, Run returns a default Outcome and Finish does nothing.
 */
#include "reliability_scenario.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

#include "module/service_factory.h"
#include "support/report_reader.h"

namespace reliability {

using namespace testing_support;

// The ID without a row sits between found ones, so the records must close the gap: 11, 12, 13. The
// first ID must be one that is found, because FullOutcome takes the package query's application
// from the front of this list.
const std::vector<int32_t> kRequestedIds = {11, 12, kMissingApplication, 13};

namespace {

const WideText kLanguage = AD_TEXT("en-US");
constexpr uint32_t kClientTag = 0x5EED0009;
// Never dereferenced. Being neither null nor a real object, it tells an out address left alone
// from one that was written, even with null.
IRecordCollection* const kSentinel = reinterpret_cast<IRecordCollection*>(static_cast<uintptr_t>(0xDEADBEEF));

DetailQueryRequest Request() {
    DetailQueryRequest request;
    request.first = 0;
    std::memset(request.language, 0, sizeof request.language);
    std::copy(kLanguage.begin(), kLanguage.end(), request.language);
    return request;
}

// Numbers and texts derive from app and row, so a value from the wrong record or row shows up. App
// 11, row 1 gives Size 11001, InstallSize 22001 and language de-DE.
Row PackageRow(int32_t app, int row) {
    const std::string a = std::to_string(app);
    const std::string r = std::to_string(row);
    return {
        {AD_TEXT("ApplicationID"), Value::Int(app)},
        {AD_TEXT("Language"), Value::Text(row == 0 ? AD_TEXT("en-US") : AD_TEXT("de-DE"))},
        {AD_TEXT("Size"), Value::Int(app * 1000 + row)},
        {AD_TEXT("InstallMethod"), Value::Int(257 + row)},  // the low byte, 1 or 2, is kept
        {AD_TEXT("PackageURL"), Value::Text(Wide("https://downloads.example/" + a + "/package-" + r + ".msi"))},
        {AD_TEXT("InstallSize"), Value::Int(app * 2000 + row)},
        {AD_TEXT("ConfigString"), Value::Text(Wide("silent=1;target=" + a + ";row=" + r))},
    };
}

// A row's value as the record hands it out.
const Value& Cell(const Row& row, const char* column) {
    // The result refers into the row passed in, so the row has to outlive it; callers here keep
    // theirs in a local.
    for (const Column& c : row)
        if (c.first == Wide(column)) return c.second;
    // Static, because a reference to it is returned; ADD_FAILURE marks the test as failed but lets
    // it run on, so some value must come back.
    static const Value none;
    ADD_FAILURE() << "no column " << column;
    return none;
}

// Keeps two kinds of "no text" apart: ID 0 is a present but empty text, while the ID without a
// translation is an absent value.
std::optional<WideText> TranslatedText(int32_t stringId) {
    if (stringId == 0) return WideText();
    if (stringId == kMissingString) return std::nullopt;
    return LocalizedText(stringId);
}

}  // namespace

// The last digit tells the field and the rest the application, so IDs never clash: app 11 has 111,
// 112 and 113.
int32_t NameId(int32_t app) {
    return app * 10 + 1;
}
int32_t CompanyId(int32_t app) {
    return app == 12 ? 0 : app * 10 + 2;
}
// For app 13 this gives 133, which must stay equal to kMissingString or no text would be missing
// from the scenario.
int32_t DescriptionId(int32_t app) {
    return app * 10 + 3;
}

WideText LocalizedText(int32_t stringId) {
    return Wide("Localized text " + std::to_string(stringId) + " in en-US");
}

// Starts from the same DetailRow call that the constructor scripts, then puts texts in place of
// the three string IDs.
DetailValues ExpectedDetail(int32_t app) {
    const Row row = DetailRow(app, NameId(app), CompanyId(app), DescriptionId(app));
    DetailValues v;
    v.applicationId = static_cast<int32_t>(Cell(row, "ApplicationID").number);
    v.name = TranslatedText(NameId(app));
    v.company = TranslatedText(CompanyId(app));
    v.version = Cell(row, "Version").text;
    v.iconUrl = Cell(row, "IconURL").text;
    // Dates and prices are carried over as bit patterns, so a comparison is exact and no rounding
    // enters.
    v.releaseDate = testing_support::FromBits(Cell(row, "ReleaseDate").bits);
    v.orderIndex = static_cast<int32_t>(Cell(row, "OrderIndex").number);
    v.description = TranslatedText(DescriptionId(app));
    v.priceUnit = Cell(row, "PriceUnit").text;
    v.price = testing_support::FromBits(Cell(row, "Price").bits);
    v.detailUrl = Cell(row, "DetailURL").text;
    return v;
}

PackageValues ExpectedPackage(int32_t app, int row) {
    const Row cells = PackageRow(app, row);
    PackageValues v;
    v.language = Cell(cells, "Language").text;
    v.size = Cell(cells, "Size").number;
    v.installMethod = static_cast<uint8_t>(Cell(cells, "InstallMethod").number & 0xFF);
    v.packageUrl = Cell(cells, "PackageURL").text;
    v.installSize = Cell(cells, "InstallSize").number;
    v.configString = Cell(cells, "ConfigString").text;
    return v;
}

// One ID without a row and one string without a text give S_DATA_MISSING, yet a single post, since
// both lists travel in one report. A report also means a request GUID that is not zero.
Outcome FullOutcome() {
    Outcome full;
    full.query = S_DATA_MISSING;
    full.handedOut = true;
    full.guidZero = false;
    for (int32_t id : kRequestedIds)
        if (id != kMissingApplication) full.records.push_back(ExpectedDetail(id));
    full.posts = 1;
    full.missingApplications = {kMissingApplication};
    full.missingStrings = {kMissingString};
    full.packagesAsked = true;
    full.packagesOf = kRequestedIds.front();
    full.packages = S_OK;
    full.packageRows = {ExpectedPackage(full.packagesOf, 0), ExpectedPackage(full.packagesOf, 1)};
    return full;
}

// Prints counts, not the contents of records or rows, and leaves out guidZero and
// reportsWellFormed, so two different outcomes can read alike.
std::string Describe(const Outcome& o) {
    std::ostringstream out;
    // std::hex stays in force on the stream until std::dec; without the switch back, application
    // 14 would print as "e".
    out << std::hex << "query 0x" << static_cast<uint32_t>(o.query) << std::dec
        << (o.handedOut ? "" : " (nothing handed out)") << ", " << o.records.size() << " records, " << o.posts
        << " posts, missing apps {";
    for (int32_t id : o.missingApplications) out << ' ' << id;
    out << " } strings {";
    for (int32_t id : o.missingStrings) out << ' ' << id;
    out << " }";
    if (o.packagesAsked) {
        out << ", packages of " << o.packagesOf << ": 0x" << std::hex << static_cast<uint32_t>(o.packages) << std::dec
            << " with " << o.packageRows.size() << " rows";
    }
    return out.str();
}

Scenario::Scenario() {
    // Taken before the service exists, so that Finish can expect the count to return to exactly
    // this value.
    outstandingBefore_ = OutstandingAllocations();
    catalogue_.DetailTableExists(true);
    catalogue_.PackageTableExists(true);
    for (int32_t id : kRequestedIds) {
        if (id == kMissingApplication) {
            // An empty recordset has to be scripted: it is what gets an ID reported as missing,
            // whereas a query that yields no recordset is not reported.
            catalogue_.Detail(id, Reply::Empty());
            continue;
        }
        catalogue_.Detail(id, DetailRow(id, NameId(id), CompanyId(id), DescriptionId(id)));
        for (int32_t stringId : {NameId(id), CompanyId(id), DescriptionId(id)}) {
            if (stringId == kMissingString) {
                catalogue_.String(stringId, kLanguage, Reply::Empty());
            } else if (stringId != 0) {
                catalogue_.String(stringId, kLanguage, LocalizedText(stringId));
            }
        }
        catalogue_.Packages(id, Reply::Rows({PackageRow(id, 0), PackageRow(id, 1)}));
    }
    // A record whose ApplicationID could not be read queries its packages with 0.
    catalogue_.Packages(0, Reply::Empty());

    void* object = nullptr;
    EXPECT_EQ(appdetail::CreateService(&IID_IApplicationDetailService, &object), S_OK);
    service_ = static_cast<IApplicationDetailService*>(object);
    // A constructor cannot use gtest's fatal assertions, so a failed creation leaves service_
    // null, which Run and Finish both check.
    if (service_ == nullptr) return;
    IServiceContext* context = nullptr;
    EXPECT_EQ(service_->QueryInterface(IID_IServiceContext, reinterpret_cast<void**>(&context)), S_OK);
    context->SetDetailTableNumber(kDetailTable);
    context->SetClientTag(kClientTag);
    context->SetNotificationSink(&sink_);
    context->SetDatabase(&db_);  // adopts the fake's first reference
    context->Release();
}

// The body runs before the members are destroyed, so the service lets go of the fakes while they
// still exist.
Scenario::~Scenario() {
    Finish();
}

// The sink keeps its posts between calls, so a second Run on one Scenario would count the first
// run's post as well and find it not well formed, as it carries another GUID. An early return
// leaves the later outcome fields at their defaults.
Outcome Scenario::Run(const AllocationScope* counting, PhaseCounts* phases) {
    Outcome outcome;
    int64_t mark = counting != nullptr ? counting->attempts() : 0;
    // Stores the attempts made since the previous mark, then moves the mark: 5 attempts at the
    // start and 25 after the query give a query count of 20.
    auto phaseDone = [&](int64_t PhaseCounts::*phase) {
        if (counting == nullptr || phases == nullptr) return;
        const int64_t now = counting->attempts();
        phases->*phase = now - mark;
        mark = now;
    };
    if (service_ == nullptr) return outcome;

    IRecordCollection* details = kSentinel;
    GUID guid;
    // A non-zero fill, so that a GUID found zero afterwards was zeroed by the call.
    std::memset(&guid, 0xAB, sizeof guid);
    outcome.query = service_->QueryApplicationDetails(Request(), kRequestedIds.data(),
                                                      static_cast<uint32_t>(kRequestedIds.size()), &details, &guid);
    const GUID zero = {};
    outcome.guidZero = appdetail::SameGuid(guid, zero);
    outcome.handedOut = details != kSentinel;
    outcome.posts = sink_.posts().size();
    for (const PostedReport& post : sink_.posts()) {
        const ParsedReport report = ParseReport(post.message);
        if (!appdetail::SameGuid(report.requestId, guid) || report.clientTag != kClientTag) {
            outcome.reportsWellFormed = false;
        }
        for (const ParsedSection& section : report.sections)
            if (section.language != kLanguage) outcome.reportsWellFormed = false;
        outcome.missingApplications.insert(outcome.missingApplications.end(), report.applications.begin(),
                                           report.applications.end());
        outcome.missingStrings.insert(outcome.missingStrings.end(), report.strings.begin(), report.strings.end());
    }
    phaseDone(&PhaseCounts::query);
    if (!outcome.handedOut) return outcome;
    if (details == nullptr) {
        ADD_FAILURE() << "a null collection handed out";
        return outcome;
    }

    outcome.records = ReadDetails(details);
    phaseDone(&PhaseCounts::walk);

    IUnknown* item = nullptr;
    // First starts over, although ReadDetails has already walked the collection. It hands out a
    // reference, and QueryInterface adds another; both are released below.
    if (details->First(&item) == S_OK) {
        IApplicationDetail* record = nullptr;
        EXPECT_EQ(item->QueryInterface(IID_IApplicationDetail, reinterpret_cast<void**>(&record)), S_OK);
        outcome.packagesAsked = true;
        // The package query names the stored ID: 0 when it could not be read.
        outcome.packagesOf = outcome.records.empty() ? 0 : outcome.records.front().applicationId.value_or(0);
        IRecordCollection* packages = kSentinel;
        outcome.packages = record->GetPackages(&packages);
        if (SUCCEEDED(outcome.packages) && packages != kSentinel && packages != nullptr) {
            outcome.packageRows = ReadPackages(packages);
            EXPECT_EQ(packages->Release(), 0u) << "the package collection goes with its last reference";
        } else {
            // A success that wrote null also lands here and fails the check, because null is not
            // the sentinel.
            EXPECT_EQ(packages, kSentinel) << "a failed GetPackages writes nothing";
        }
        record->Release();
        item->Release();
    }
    phaseDone(&PhaseCounts::packages);

    EXPECT_EQ(details->Release(), 0u) << "the host holds the collection's only reference";
    phaseDone(&PhaseCounts::release);
    return outcome;
}

// Checks twice: first that only the service's own references remain, then, after its release, that
// those are gone too. Clearing service_ in between makes a later call, such as the destructor's,
// do nothing.
void Scenario::Finish() {
    if (service_ == nullptr) return;
    EXPECT_EQ(db_.refs(), 1) << "the service's reference only: every record gave its own back";
    EXPECT_EQ(sink_.refs(), 2) << "the test's and the service's";
    EXPECT_EQ(db_.tracker().open, 0) << "every recordset given back";
    EXPECT_EQ(db_.tracker().overReleased, 0) << "no recordset given back twice";
    EXPECT_LE(db_.tracker().mostOpen, 2) << "a row and a lookup at most";
    EXPECT_EQ(service_->Release(), 0u);
    service_ = nullptr;
    EXPECT_EQ(db_.refs(), 0);
    EXPECT_EQ(sink_.refs(), 1);
    EXPECT_EQ(OutstandingAllocations(), outstandingBefore_) << "no module allocation outstanding";
}

}  // namespace reliability
