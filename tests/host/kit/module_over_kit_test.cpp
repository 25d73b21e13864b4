// The built module over the kit's sample catalogue, with the statement cache
// on and off: the same records, packages and missing-data reports, and with
// the cache on every query of the module runs from a statement compiled once
// per query shape.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "appdetail/hostkit/record_fields.h"
#include "appdetail/hostkit/recording_sink.h"
#include "appdetail/hostkit/report_decoder.h"
#include "appdetail/hostkit/sample_catalogue.h"
#include "kit_test_support.h"
#include "support/module_loader.h"
#include "support/record_reader.h"

namespace {

namespace sample = appdetail::hostkit::sample;
using appdetail::hostkit::DecodedReport;
using appdetail::hostkit::DecodedSection;
using appdetail::hostkit::DecodePostedReport;
using appdetail::hostkit::kSampleDetailTableNumber;
using appdetail::hostkit::kDefaultStatementCacheCapacity;
using appdetail::hostkit::OpenSampleCatalogue;
using appdetail::hostkit::PostedMessage;
using appdetail::hostkit::RecordingSink;
using appdetail::hostkit::StatementCacheStatistics;
using hostkit_test::OpenMode;
using hostkit_test::RefPtr;
using hostkit_test::SqliteDatabase;
using hostkit_test::Utf8;

// The quotes keep an empty text, shown as '', apart from an absent one.
std::string Show(const std::optional<testing_support::WideText>& text) {
    return text ? "'" + Utf8(*text) + "'" : "absent";
}
template <class Number>
std::string Show(const std::optional<Number>& number) {
    return number ? std::to_string(*number) : "absent";
}
// Doubles by their bits.
std::string Show(const std::optional<double>& number) {
    // std::to_string prints a double with six decimals, which could make two different values look
    // equal.
    return Show(testing_support::Bits(number));
}

// Every value, in the field table's order.
template <class Values, class Fields>
std::string ShowFields(const Values& values, const Fields& fields) {
    // Fields are joined by single spaces, with none before the first.
    std::string line;
    appdetail::hostkit::ForEachField(
        fields, [&](const auto& field) { line += (line.empty() ? "" : " ") + Show(values.*field.member); });
    return line;
}

// Everything a host reads from one query, as lines to compare.
struct Answer {
    std::vector<std::string> lines;
    // Kept apart from `lines` because the counts are meant to differ between the cached and the
    // uncached run.
    StatementCacheStatistics counts{};
};

// Each call loads the module and opens a catalogue of its own, so the statement counts of one run
// do not reach the next. Failures use EXPECT and an early return, since ASSERT cannot be used in a
// function that returns a value; the caller notices the short answer by its number of lines.
Answer QueryEverything(uint32_t capacity, const wchar16* language) {
    Answer answer;
    // Declared before the database and sink references, so it is destroyed after them.
    testing_support::LoadedModule module(testing_support::BuiltModulePath());
    EXPECT_TRUE(module.loaded()) << module.error();
    if (!module.loaded()) return answer;
    SqliteDatabase* database = nullptr;
    std::string error;
    EXPECT_EQ(OpenSampleCatalogue(kSampleDetailTableNumber, OpenMode::ReadOnly, &database, &error), S_OK) << error;
    if (database == nullptr) return answer;
    // Set before the module sees the database, so that all its queries run under the same
    // capacity; 0 turns the cache off.
    database->SetStatementCacheCapacity(capacity);
    // This reference keeps the database alive after the service is released, which the statistics
    // read at the end depends on.
    RefPtr<SqliteDatabase> held = RefPtr<SqliteDatabase>::adopt(database);
    RefPtr<RecordingSink> sink = RefPtr<RecordingSink>::adopt(RecordingSink::Create());

    IApplicationDetailService* service = nullptr;
    EXPECT_EQ(module.factory()(&IID_IApplicationDetailService, reinterpret_cast<void**>(&service)), S_OK);
    if (service == nullptr) return answer;
    IServiceContext* context = nullptr;
    EXPECT_EQ(service->QueryInterface(IID_IServiceContext, reinterpret_cast<void**>(&context)), S_OK);
    database->AddRef();  // SetDatabase adopts it
    context->SetDatabase(database);
    context->SetNotificationSink(sink.get());
    context->SetDetailTableNumber(kSampleDetailTableNumber);
    context->Release();

    std::vector<int32_t> ids(std::begin(sample::kApplicationIds), std::end(sample::kApplicationIds));
    ids.push_back(9999);  // no such application
    ids.push_back(3001);  // asked twice
    DetailQueryRequest request{};
    // The length is in units without the terminator, so one is added and the sum is scaled to
    // bytes: "en-US" copies 6 units.
    std::memcpy(request.language, language, (std::char_traits<wchar16>::length(language) + 1) * sizeof(wchar16));
    IRecordCollection* details = nullptr;
    GUID requestId{};
    const HRESULT hr =
        service->QueryApplicationDetails(request, ids.data(), static_cast<uint32_t>(ids.size()), &details, &requestId);
    // Released before the records are read, so the collection has to work without the caller's
    // reference to the service.
    service->Release();
    // The result is a line of its own, so two runs that fail differently do not compare equal.
    answer.lines.push_back("result " + std::to_string(hr));
    if (details == nullptr) return answer;

    IUnknown* item = nullptr;
    // First and Next each hand out a reference. It is released as soon as QueryInterface has given
    // `detail` its own, and any answer but S_OK ends the walk.
    for (HRESULT step = details->First(&item); step == S_OK; step = details->Next(&item)) {
        IApplicationDetail* detail = nullptr;
        item->QueryInterface(IID_IApplicationDetail, reinterpret_cast<void**>(&detail));
        item->Release();
        if (detail == nullptr) continue;
        const testing_support::DetailValues v = testing_support::ReadDetail(detail);
        answer.lines.push_back(ShowFields(v, appdetail::hostkit::kApplicationFields<testing_support::WideText>));
        IRecordCollection* packages = nullptr;
        // The result of GetPackages is recorded even when no collection comes back, so a failure
        // in one run only still shows as a difference.
        answer.lines.push_back("  packages " + std::to_string(detail->GetPackages(&packages)));
        if (packages != nullptr) {
            for (const testing_support::PackageValues& p : testing_support::ReadPackages(packages)) {
                answer.lines.push_back("  " +
                                       ShowFields(p, appdetail::hostkit::kPackageFields<testing_support::WideText>));
            }
            packages->Release();
        }
        detail->Release();
    }
    details->Release();

    // The request GUID is fresh each time; the IDs and language are compared.
    for (const PostedMessage& posted : sink->Messages()) {
        // Sections are written in the order they were posted and the IDs in the order they are
        // listed, so a change of order also counts as a difference.
        DecodedReport report;
        EXPECT_TRUE(DecodePostedReport(posted, &report, &error)) << error;
        for (const DecodedSection& section : report.sections) {
            std::string line = "report " + std::to_string(section.tag) + " " + Utf8(section.language) + ":";
            for (int32_t id : section.ids) line += " " + std::to_string(id);
            answer.lines.push_back(line);
        }
    }
    answer.counts = database->CacheStatistics();
    return answer;
}

TEST(ModuleOverKit, AnswersTheSameWithTheStatementCacheOnAndOff) {
    // The last language contains a quote character, and it must give the same five statement
    // shapes as the ordinary ones.
    for (const wchar16* language : {AD_TEXT("en-US"), AD_TEXT("de-DE"), AD_TEXT("fr-FR"), AD_TEXT("x'y")}) {
        SCOPED_TRACE(Utf8(language));
        const Answer cached = QueryEverything(kDefaultStatementCacheCapacity, language);
        const Answer uncached = QueryEverything(0, language);
        // Two runs that both stopped early would compare equal. More than one line means that
        // something beyond the result code was read.
        ASSERT_GT(uncached.lines.size(), 1u);
        EXPECT_EQ(cached.lines, uncached.lines);

        // Five shapes: the detail probe, the row query, the lookup, the
        // package probe and the package query.
        EXPECT_EQ(cached.counts.misses, 5u);
        EXPECT_EQ(cached.counts.uncached, 0u) << "every text the module sends is cacheable";
        // Without the cache each query counts as uncached; with it each is a hit or a miss. Equal
        // sums show that the module sent the same number of queries in both runs.
        EXPECT_EQ(cached.counts.hits + cached.counts.misses, uncached.counts.uncached);
        // A lower bound rather than an exact count: it shows that the five statements are reused
        // many times over.
        EXPECT_GT(cached.counts.hits, 50u);
    }
}

}  // namespace
