// The real module, loaded by path, against the real SQLite sample catalogue:
// records and texts in two languages, packages, a decoded missing-data
// report, an absent detail table, and languages that try to change the SQL.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "appdetail/hostkit/recording_sink.h"
#include "appdetail/hostkit/report_decoder.h"
#include "appdetail/hostkit/sample_catalogue.h"
#include "appdetail/hostkit/sqlite_database.h"
#include "support/module_loader.h"
#include "support/record_reader.h"

namespace {

using namespace testing_support;
using appdetail::hostkit::DecodedReport;
using appdetail::hostkit::OpenMode;
using appdetail::hostkit::RecordingSink;
using appdetail::hostkit::SqliteDatabase;

// Drives the loaded module's service against the sample catalogue and checks the records, the
// posted reports and the reference counts. The fixture wires a database and a recording sink into
// the service; Query then runs one request and stores its request ID in guid_, which LastReport
// compares with the newest posted message. LastReport therefore belongs after the Query it checks.
// TearDown releases the service before the objects it was given, so that their final counts show
// whether it gave its references back.
DetailQueryRequest Request(const WideText& language) {
    // The request carries at most its 32 inline units; a longer text is cut here.
    DetailQueryRequest request = {};
    std::copy_n(language.begin(), std::min<size_t>(language.size(), 32), request.language);
    return request;
}

// A scalar from the catalogue, read through the kit's own recordset.
int64_t CountRows(SqliteDatabase* db, const char* sql) {
    IHostRecordset* rs = nullptr;
    EXPECT_EQ(db->ExecuteQuery(Wide(sql).c_str(), &rs), S_OK) << db->LastError();
    // Stays -1 when the query or the read fails, which no row count can equal. The statement must
    // name its result column n, since the value is read by that name.
    int64_t n = -1;
    if (rs != nullptr) {
        EXPECT_EQ(rs->GetInt64(AD_TEXT("n"), &n), S_OK);
        rs->Release();
    }
    return n;
}

class EndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        // A failed assertion here skips the test body, but TearDown still runs; that is why the
        // pointers start null and are checked there.
        ASSERT_NE(module_.factory(), nullptr) << module_.error();
        std::string error;
        ASSERT_EQ(appdetail::hostkit::OpenSampleCatalogue(1000, OpenMode::ReadWrite, &db_, &error), S_OK) << error;
        sink_ = RecordingSink::Create();
        ASSERT_NE(sink_, nullptr);
        ASSERT_EQ(module_.factory()(&IID_IApplicationDetailService, reinterpret_cast<void**>(&service_)), S_OK);
        IServiceContext* context = nullptr;
        // The settings go through a second interface of the same service. That reference is
        // released below, or the service's count would not reach 0 in TearDown.
        ASSERT_EQ(service_->QueryInterface(IID_IServiceContext, reinterpret_cast<void**>(&context)), S_OK);
        context->SetDetailTableNumber(1000);
        context->SetClientTag(0x5EED);
        context->SetNotificationSink(sink_);
        db_->AddRef();  // the service adopts this one; the test keeps its own
        context->SetDatabase(db_);
        context->Release();
    }

    // The service goes first because it still holds the sink and the database. Released in another
    // order, their counts could not be expected to be 0.
    void TearDown() override {
        if (service_ != nullptr) {
            EXPECT_EQ(service_->Release(), 0u);
        }
        if (sink_ != nullptr) {
            EXPECT_EQ(sink_->Release(), 0u) << "the service gave its sink reference back";
        }
        if (db_ != nullptr) {
            EXPECT_EQ(db_->Release(), 0u) << "every record and the service gave theirs back";
        }
    }

    // Runs one query; answers the records read and releases the collection.
    std::vector<DetailValues> Query(const std::vector<int32_t>& ids, const WideText& language, HRESULT expected) {
        IRecordCollection* collection = nullptr;
        HRESULT hr = service_->QueryApplicationDetails(Request(language), ids.data(), static_cast<uint32_t>(ids.size()),
                                                       &collection, &guid_);
        EXPECT_EQ(hr, expected);
        std::vector<DetailValues> records;
        if (collection != nullptr) {
            records = ReadDetails(collection);
            // A count of 0 shows that reading the records left no reference to the collection
            // behind.
            EXPECT_EQ(collection->Release(), 0u);
        }
        return records;
    }

    DecodedReport LastReport() {
        std::vector<appdetail::hostkit::PostedMessage> posted = sink_->Messages();
        DecodedReport report;
        // Returns an empty report after recording the failure, since back() on an empty vector is
        // undefined.
        if (posted.empty()) {
            ADD_FAILURE() << "nothing was posted";
            return report;
        }
        std::string error;
        EXPECT_TRUE(appdetail::hostkit::DecodePostedReport(posted.back(), &report, &error)) << error;
        EXPECT_TRUE(appdetail::SameGuid(report.requestId, guid_));
        EXPECT_EQ(report.clientTag, 0x5EEDu);
        return report;
    }

    // A section that is absent gives an empty list, so a case that expects no missing strings can
    // compare with {} directly.
    static std::vector<int32_t> Ids(const DecodedReport& report, uint32_t tag) {
        const auto* section = report.Find(tag);
        return section == nullptr ? std::vector<int32_t>{} : section->ids;
    }

    // A member, so it is built before SetUp and destroyed after TearDown, once the service has
    // been released.
    LoadedModule module_{BuiltModulePath()};
    SqliteDatabase* db_ = nullptr;
    RecordingSink* sink_ = nullptr;
    IApplicationDetailService* service_ = nullptr;
    // Written by each query, so it belongs to the latest one only.
    GUID guid_ = {};
};

TEST_F(EndToEnd, RecordsAndTextsInTwoLanguages) {
    // Application 9999 is missing in both languages, so both cases expect S_DATA_MISSING. Only
    // German also lacks a text: string 108, which leaves the name of 3008 without a value.
    struct Case {
        const char* language;
        const char* name3001;
        std::optional<WideText> name3008;
        std::vector<int32_t> missingStrings;
    } cases[] = {
        {"en-US", "Quill Notes", WideText(AD_TEXT("Sonar Podcast Player")), {}},
        {"de-DE", "Quill Notizen", std::nullopt, {108}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        // Without this, a German query that posted nothing would be checked against the English
        // report.
        sink_->Clear();
        std::vector<DetailValues> records = Query({3001, 3008, 9999}, Wide(c.language), S_DATA_MISSING);
        ASSERT_EQ(records.size(), 2u);
        EXPECT_EQ(records[0].applicationId, 3001);
        EXPECT_EQ(records[0].name, Wide(c.name3001));
        EXPECT_EQ(records[0].company, WideText(AD_TEXT("Lindqvist Software")));
        EXPECT_EQ(records[0].version, WideText(AD_TEXT("4.2.1")));
        EXPECT_EQ(records[0].priceUnit, WideText(AD_TEXT("USD")));
        EXPECT_EQ(records[0].detailUrl, WideText(AD_TEXT("https://catalogue.example.com/apps/3001")));
        EXPECT_EQ(records[1].applicationId, 3008);
        EXPECT_EQ(records[1].name, c.name3008);
        DecodedReport report = LastReport();
        EXPECT_EQ(Ids(report, kReportTagApplications), (std::vector<int32_t>{9999}));
        EXPECT_EQ(Ids(report, kReportTagStrings), c.missingStrings);
        for (const auto& section : report.sections) EXPECT_EQ(Narrow(section.language), c.language);
    }
}

TEST_F(EndToEnd, EveryTextFoundIsSOkWithNoReport) {
    std::vector<DetailValues> records = Query({3001, 3002}, AD_TEXT("en-US"), S_OK);
    EXPECT_EQ(records.size(), 2u);
    EXPECT_EQ(sink_->MessageCount(), 0u);
    const GUID zero = {};
    EXPECT_TRUE(appdetail::SameGuid(guid_, zero));
}

TEST_F(EndToEnd, NullTextsAndDatesInEachStoredForm) {
    std::vector<DetailValues> records = Query({3010, 3003, 3012}, AD_TEXT("fr-FR"), S_OK);
    ASSERT_EQ(records.size(), 3u);
    // A string row holding NULL counts as found: the text is empty and the query still answers
    // S_OK. A row that does not exist gives no value and is reported, as string 108 is for German
    // above.
    EXPECT_EQ(records[0].description, WideText()) << "a NULL string row reads as the empty text";
    double ole = 44927.5;
    uint64_t bits;
    // Copies out the bits so that the date is compared exactly. 44927.5 has an exact double form,
    // and its fraction stands for noon.
    std::memcpy(&bits, &ole, sizeof bits);
    EXPECT_EQ(testing_support::Bits(records[1].releaseDate), bits) << "a REAL OLE date is handed out as stored";
    EXPECT_EQ(records[2].description, WideText()) << "string ID 0";
    // The failed read leaves this one field without a value; it neither drops the record nor
    // changes the query's S_OK.
    EXPECT_EQ(records[2].releaseDate, std::nullopt) << "a NULL date fails the read";
}

TEST_F(EndToEnd, PackagesComeFromTheCatalogue) {
    IRecordCollection* collection = nullptr;
    const int32_t ids[] = {3001, 3011, 3004};
    ASSERT_EQ(service_->QueryApplicationDetails(Request(AD_TEXT("en-US")), ids, 3, &collection, &guid_), S_OK);
    std::vector<std::vector<PackageValues>> packages;
    IUnknown* item = nullptr;
    // Each item arrives with a reference that this loop releases. The package list must fall to 0
    // on its own release, so it is read while the detail is still held.
    for (HRESULT hr = collection->First(&item); hr == S_OK; hr = collection->Next(&item)) {
        IApplicationDetail* detail = nullptr;
        ASSERT_EQ(item->QueryInterface(IID_IApplicationDetail, reinterpret_cast<void**>(&detail)), S_OK);
        IRecordCollection* list = nullptr;
        ASSERT_EQ(detail->GetPackages(&list), S_OK);
        packages.push_back(ReadPackages(list));
        EXPECT_EQ(list->Release(), 0u);
        detail->Release();
        item->Release();
    }
    collection->Release();
    // One list per application, in the order of the requested IDs, so index 1 is 3011 and index 2
    // is 3004.
    ASSERT_EQ(packages.size(), 3u);
    ASSERT_EQ(packages[0].size(), 3u);
    EXPECT_EQ(packages[0][0].language, WideText(AD_TEXT("en-US")));
    EXPECT_EQ(packages[0][1].language, WideText(AD_TEXT("de-DE")));
    EXPECT_EQ(packages[0][2].language, WideText(AD_TEXT("fr-FR")));
    EXPECT_EQ(packages[0][0].size, 48234496);
    EXPECT_EQ(packages[0][0].installMethod, 1);
    EXPECT_EQ(packages[0][0].installSize, 131072000);
    EXPECT_EQ(packages[0][0].packageUrl,
              WideText(AD_TEXT("https://downloads.example.com/quill-notes/4.2.1/QuillNotes-en-US.msi")));
    EXPECT_TRUE(packages[1].empty()) << "3011 has no packages";
    ASSERT_FALSE(packages[2].empty());
    // 4 << 30 is 4294967296, one more than an unsigned 32-bit value can hold, so a size cut to 32
    // bits would fail here.
    EXPECT_GT(*packages[2][0].size, int64_t{4} << 30) << "sizes above 4 GiB survive";
}

TEST_F(EndToEnd, AnAbsentDetailTableReportsEveryId) {
    IServiceContext* context = nullptr;
    ASSERT_EQ(service_->QueryInterface(IID_IServiceContext, reinterpret_cast<void**>(&context)), S_OK);
    // Replaces the number given in SetUp; the next query uses the new one.
    context->SetDetailTableNumber(4242);
    context->Release();
    // An absent table is answered like missing rows: S_DATA_MISSING and no records, not a failure
    // code.
    std::vector<DetailValues> records = Query({3001, 3002}, AD_TEXT("en-US"), S_DATA_MISSING);
    EXPECT_TRUE(records.empty());
    EXPECT_EQ(Ids(LastReport(), kReportTagApplications), (std::vector<int32_t>{3001, 3002}));
}

TEST_F(EndToEnd, LanguagesThatTryToChangeTheStatementAreComparedLiterally) {
    // Each text holds a quote that would end the literal early if it were not doubled. The third
    // is 36 characters long, so the request carries its first 32, up to the end of the table name.
    const char* languages[] = {"en'US", "' OR '1'='1", "'); DROP TABLE Table_1002_Detail; --"};
    // Counted before any query, so that the checks at the end show that only the test's own
    // inserts changed the tables.
    const int64_t stringRows = CountRows(db_, "SELECT count(*) AS n FROM Table_1002_Detail");
    const int64_t detailRows = CountRows(db_, "SELECT count(*) AS n FROM Table_1000_Detail");
    const int64_t packageRows = CountRows(db_, "SELECT count(*) AS n FROM Table_1001_Detail_Ext");

    // First with no row in those languages: nothing matches, so every text is missing.
    for (const char* language : languages) {
        SCOPED_TRACE(language);
        sink_->Clear();
        std::vector<DetailValues> records = Query({3001}, Wide(language), S_DATA_MISSING);
        ASSERT_EQ(records.size(), 1u);
        // Had the OR text acted as a condition, rows of other languages would have matched and
        // given a name here.
        EXPECT_EQ(records[0].name, std::nullopt);
        EXPECT_EQ(Ids(LastReport(), kReportTagStrings), (std::vector<int32_t>{101, 1, 201}));
    }
    // Then with rows whose Language is literally that text, as far as the
    // request carries it: its 32 inline units (the DROP text is longer).
    for (size_t i = 0; i < 3; ++i) {
        // Doubles the quotes by hand, so the stored rows do not depend on the module's own
        // quoting. Cutting to 32 before doubling matters: the limit applies to the language
        // itself, not to its longer quoted form.
        std::string quoted;
        for (char ch : std::string(languages[i]).substr(0, 32))
            quoted += ch == '\'' ? std::string("''") : std::string(1, ch);
        std::string insert = "INSERT INTO Table_1002_Detail (StringID, Language, String) VALUES (101, '" + quoted +
                             "', 'literal " + std::to_string(i) + "')";
        ASSERT_EQ(db_->ExecuteScript(insert.c_str()), S_OK) << db_->LastError();
    }
    // Runs only after all three rows are in, so a query that matched more than its own language
    // could pick up another row's text.
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(languages[i]);
        sink_->Clear();
        // Still S_DATA_MISSING, as only string 101, the name, was added; 1 and 201 remain missing
        // in these languages.
        std::vector<DetailValues> records = Query({3001}, Wide(languages[i]), S_DATA_MISSING);
        ASSERT_EQ(records.size(), 1u);
        // The number in the text tells the rows apart: language 1 must give "literal 1", not
        // merely some name.
        EXPECT_EQ(records[0].name, Wide("literal " + std::to_string(i)));
        EXPECT_EQ(Ids(LastReport(), kReportTagStrings), (std::vector<int32_t>{1, 201}));
    }
    // Exactly the three inserted rows were added, so the table named in the DROP text still exists
    // and lost nothing.
    EXPECT_EQ(CountRows(db_, "SELECT count(*) AS n FROM Table_1002_Detail"), stringRows + 3);
    EXPECT_EQ(CountRows(db_, "SELECT count(*) AS n FROM Table_1000_Detail"), detailRows);
    EXPECT_EQ(CountRows(db_, "SELECT count(*) AS n FROM Table_1001_Detail_Ext"), packageRows);
}

}  // namespace
