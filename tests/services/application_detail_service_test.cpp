// QueryApplicationDetails against a scripted catalogue: which statements go
// out, which records come back, what is reported missing, and that every
// recordset and reference is given back.
#include "services/application_detail_service.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "module/service_factory.h"
#include "support/catalogue_script.h"
#include "support/fake_host_database.h"
#include "support/fake_notification_sink.h"
#include "support/record_reader.h"
#include "support/report_reader.h"

namespace {

using namespace testing_support;

// OnlyReport compares this with the tag in the posted report, which shows that the context's
// setting reaches the message.
constexpr uint32_t kClientTag = 0xC0FFEE01;

// Copies at most 32 units, the size of the array, and cuts off the rest. A shorter language is
// followed by zeros; one of exactly 32 units has no terminator, a case that one test relies on.
DetailQueryRequest Request(const WideText& language) {
    DetailQueryRequest request;
    request.first = 0xFEEDFACE;
    std::memset(request.language, 0, sizeof request.language);
    std::copy(language.begin(), language.begin() + std::min<size_t>(language.size(), 32), request.language);
    return request;
}

bool IsZero(const GUID& g) {
    const GUID zero = {};
    return appdetail::SameGuid(g, zero);
}

// Runs a real service over a scripted catalogue and a recording sink. A test scripts its replies,
// calls Query, then looks at Records, Count, OnlyReport or the statement log. The fixture owns
// collection_, and Query writes straight into it, so a test that queries again must first release
// the old collection and set the pointer to null. TearDown then checks that every reference and
// recordset came back.
class DetailQuery : public ::testing::Test {
protected:
    void SetUp() override {
        void* object = nullptr;
        // A fatal failure here skips the test body, but gtest still runs TearDown, which is why
        // the pointers are tested for null there.
        ASSERT_EQ(appdetail::CreateService(&IID_IApplicationDetailService, &object), S_OK);
        service_ = static_cast<IApplicationDetailService*>(object);
        // This is a further reference to the service's object, held for the whole test; while it
        // lives, releasing service_ cannot bring the count to zero.
        ASSERT_EQ(service_->QueryInterface(IID_IServiceContext, reinterpret_cast<void**>(&context_)), S_OK);
        context_->SetDetailTableNumber(7);
        context_->SetClientTag(kClientTag);
        context_->SetNotificationSink(&sink_);
        context_->SetDatabase(&db_);  // the service adopts the fake's first reference
        // Filled with a pattern, so that a zero GUID after a query proves that the service wrote
        // it.
        std::memset(&guid_, 0xAB, sizeof guid_);
    }

    // The collection goes first, as its records hold database references, then the context, then
    // the service. Only after that can the counts of the fakes be final: 0 for the database, whose
    // first reference the service adopted, and 1 for the sink, which is the test's own.
    void TearDown() override {
        if (collection_ != nullptr) {
            EXPECT_EQ(collection_->Release(), 0u);
        }
        if (context_ != nullptr) context_->Release();
        if (service_ != nullptr) {
            EXPECT_EQ(service_->Release(), 0u);
        }
        EXPECT_EQ(db_.refs(), 0) << "every database reference given back";
        EXPECT_EQ(sink_.refs(), 1);
        EXPECT_EQ(db_.tracker().open, 0) << "every recordset given back";
        EXPECT_EQ(db_.tracker().overReleased, 0);
        EXPECT_LE(db_.tracker().mostOpen, 2) << "the row's recordset and one lookup at most";
    }

    // The outputs go into collection_ and guid_, replacing what an earlier query left there. With
    // an empty list the count is 0 and the array pointer may be null.
    HRESULT Query(std::vector<int32_t> ids, const WideText& language = AD_TEXT("en-US")) {
        return service_->QueryApplicationDetails(Request(language), ids.data(), static_cast<uint32_t>(ids.size()),
                                                 &collection_, &guid_);
    }

    // Checks for null without ending the test, then returns an empty list instead of reading
    // through a null pointer. The fixture still owns the collection afterwards.
    std::vector<DetailValues> Records() {
        EXPECT_NE(collection_, nullptr);
        return collection_ == nullptr ? std::vector<DetailValues>{} : ReadDetails(collection_);
    }

    uint32_t Count() {
        // A start value that no test expects, so a GetCount that returns S_OK without writing
        // would be noticed.
        uint32_t n = 0xDEADBEEF;
        EXPECT_EQ(collection_->GetCount(&n), S_OK);
        return n;
    }

    // Searches the whole log of db_, so the count adds up over all queries of a test, and
    // statements sent to another database are not in it.
    int StatementsContaining(const WideText& part) const {
        return static_cast<int>(std::count_if(db_.queries().begin(), db_.queries().end(),
                                              [&](const WideText& q) { return q.find(part) != WideText::npos; }));
    }
    // Matches row queries only: the probe has the table name in quotes after "name =", not after
    // FROM.
    int RowQueries() const { return StatementsContaining(AD_TEXT("FROM Table_7_Detail ")); }
    int ProbeQueries() const { return StatementsContaining(AD_TEXT("sqlite_master")); }

    // Fits only tests in which a single report was posted, and must be called before another query
    // changes guid_, which the report's GUID is compared with.
    ParsedReport OnlyReport() {
        EXPECT_EQ(sink_.posts().size(), 1u);
        if (sink_.posts().empty()) return {};
        ParsedReport report = ParseReport(sink_.posts()[0].message);
        EXPECT_TRUE(appdetail::SameGuid(report.requestId, guid_)) << "the report carries the caller's GUID";
        EXPECT_EQ(report.clientTag, kClientTag);
        return report;
    }

    FakeDatabase db_;
    FakeSink sink_;
    CatalogueScript catalogue_{db_, 7};
    IApplicationDetailService* service_ = nullptr;
    IServiceContext* context_ = nullptr;
    IRecordCollection* collection_ = nullptr;
    GUID guid_;
};

// The probe goes out even when there is nothing to look up, and its answer makes no difference:
// both passes return S_OK, an empty collection and a zero GUID.
TEST_F(DetailQuery, ZeroIdsProbesOnceAndAnswersAnEmptyCollection) {
    for (bool exists : {true, false}) {
        SCOPED_TRACE(exists ? "table present" : "table absent");
        catalogue_.DetailTableExists(exists);
        std::memset(&guid_, 0xAB, sizeof guid_);
        if (collection_ != nullptr) collection_->Release();
        collection_ = nullptr;
        EXPECT_EQ(Query({}), S_OK);
        EXPECT_TRUE(IsZero(guid_));
        ASSERT_NE(collection_, nullptr);
        EXPECT_EQ(Count(), 0u);
        EXPECT_EQ(RowQueries(), 0);
        EXPECT_TRUE(sink_.posts().empty());
    }
    // One probe for each pass, since the log is not cleared between them.
    EXPECT_EQ(ProbeQueries(), 2);
}

// ID 5 is asked for twice and listed twice, so the list of missing applications is neither sorted
// nor freed of duplicates.
TEST_F(DetailQuery, AbsentTableReportsEveryIdInArrayOrderWithoutRowQueries) {
    catalogue_.DetailTableExists(false);
    EXPECT_EQ(Query({5, 7, 5}), S_DATA_MISSING);
    EXPECT_EQ(Count(), 0u);
    EXPECT_EQ(RowQueries(), 0);
    EXPECT_FALSE(IsZero(guid_));
    ParsedReport report = OnlyReport();
    EXPECT_EQ(report.applications, (std::vector<int32_t>{5, 7, 5}));
    EXPECT_TRUE(report.strings.empty());
    // Only applications are missing, so there is one section; strings would bring a second.
    ASSERT_EQ(report.sections.size(), 1u);
    EXPECT_EQ(Narrow(report.sections[0].language), "en-US");
}

// Every statement gets a failure without a recordset. The probe is sent 1 + 10 = 11 times, and as
// those are all the statements in the log, no row query follows.
TEST_F(DetailQuery, DatabaseThatNeverAnswersLooksLikeAnAbsentTable) {
    db_.SetDefault(Reply::NoRecordset(E_FAIL));
    EXPECT_EQ(Query({3}), S_DATA_MISSING);
    EXPECT_EQ(ProbeQueries(), 11) << "the first attempt and ten retries";
    EXPECT_EQ(db_.queries().size(), 11u);
    EXPECT_EQ(OnlyReport().applications, (std::vector<int32_t>{3}));
}

TEST_F(DetailQuery, ProbeAndRowQueryTexts) {
    catalogue_.DetailTableExists(true);
    catalogue_.Detail(42, DetailRow(42, 0, 0, 0));
    EXPECT_EQ(Query({42, -3}), S_OK) << "-3 has no row, but the default reply gives no recordset at all";
    ASSERT_GE(db_.queries().size(), 3u);
    EXPECT_EQ(Narrow(db_.queries()[0]),
              "SELECT count(*) as count FROM sqlite_master WHERE type='table' AND name = 'Table_7_Detail'");
    EXPECT_EQ(Narrow(db_.queries()[1]), "SELECT * FROM Table_7_Detail where ApplicationID = 42");
    EXPECT_EQ(Narrow(db_.queries()[2]), "SELECT * FROM Table_7_Detail where ApplicationID = -3");
}

// Every text a query sends, unit for unit, for IDs and string IDs at the
// edges of int32 (the same texts on both legs, whichever way they are formed).
TEST_F(DetailQuery, EveryStatementTextForEdgeIds) {
    catalogue_.DetailTableExists(true);
    catalogue_.Detail(-5, DetailRow(-5, -7, INT32_MIN, INT32_MAX));
    catalogue_.Detail(0, DetailRow(0, 1, 0, -1));
    // The string lookups have no scripted reply and count as missing strings, hence
    // S_DATA_MISSING. The two outer IDs have no reply either, but a row query without a recordset
    // is not reported.
    EXPECT_EQ(Query({INT32_MIN, -5, 0, INT32_MAX}, AD_TEXT("it's")), S_DATA_MISSING);
    const std::string row = "SELECT * FROM Table_7_Detail where ApplicationID = ";
    const std::string lookup = "SELECT * FROM Table_1002_Detail WHERE StringID = ";
    // The quote in the language "it's" is doubled, so that it does not end the SQL literal.
    const std::string language = " AND Language = 'it''s'";
    const std::vector<std::string> expected = {
        "SELECT count(*) as count FROM sqlite_master WHERE type='table' AND name = 'Table_7_Detail'",
        row + "-2147483648",  // no row scripted: no recordset
        row + "-5",
        lookup + "-7" + language,
        lookup + "-2147483648" + language,
        lookup + "2147483647" + language,
        row + "0",
        lookup + "1" + language,  // string ID 0 is never looked up
        lookup + "-1" + language,
        row + "2147483647",
    };
    std::vector<std::string> sent;
    for (const WideText& sql : db_.queries()) sent.push_back(Narrow(sql));
    EXPECT_EQ(sent, expected);
}

// The number enters the table name as plain decimal with its sign, so negative numbers and both
// ends of int32 are covered.
TEST_F(DetailQuery, TableNumberNamesTheDetailTable) {
    struct Case {
        int32_t number;
        const char* table;
    } cases[] = {{1001, "Table_1001_Detail"},
                 {-5, "Table_-5_Detail"},
                 {INT32_MIN, "Table_-2147483648_Detail"},
                 {INT32_MAX, "Table_2147483647_Detail"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        // Changed on a service already in use: the next query has to use the new name in both the
        // probe and the row query.
        context_->SetDetailTableNumber(c.number);
        CatalogueScript script(db_, c.number);
        script.DetailTableExists(true);
        script.Detail(9, DetailRow(9, 0, 0, 0));
        // Earlier passes stay in the log, so this pass's probe is at this index and its row query
        // at the next one.
        size_t before = db_.queries().size();
        if (collection_ != nullptr) collection_->Release();
        collection_ = nullptr;
        EXPECT_EQ(Query({9}), S_OK);
        ASSERT_EQ(db_.queries().size(), before + 2);
        EXPECT_EQ(
            Narrow(db_.queries()[before]),
            std::string("SELECT count(*) as count FROM sqlite_master WHERE type='table' AND name = '") + c.table + "'");
        EXPECT_EQ(Narrow(db_.queries()[before + 1]),
                  std::string("SELECT * FROM ") + c.table + " where ApplicationID = 9");
        EXPECT_EQ(Count(), 1u);
    }
}

// The IDs descend, so records sorted by ID would come out differently, and the gap left by 20 does
// not disturb the order of the others.
TEST_F(DetailQuery, RecordsFollowTheRequestedOrderAndAMissingIdIsReported) {
    catalogue_.DetailTableExists(true);
    catalogue_.Detail(30, DetailRow(30, 0, 0, 0));
    catalogue_.Detail(20, Reply::Empty());
    catalogue_.Detail(10, DetailRow(10, 0, 0, 0));
    EXPECT_EQ(Query({30, 20, 10}), S_DATA_MISSING);
    std::vector<DetailValues> records = Records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].applicationId, 30);
    EXPECT_EQ(records[1].applicationId, 10);
    EXPECT_EQ(OnlyReport().applications, (std::vector<int32_t>{20}));
}

TEST_F(DetailQuery, EveryColumnReachesItsGetter) {
    catalogue_.DetailTableExists(true);
    catalogue_.Detail(12, DetailRow(12, 101, 102, 103));
    catalogue_.String(101, AD_TEXT("de-DE"), AD_TEXT("Rechner"));
    catalogue_.String(102, AD_TEXT("de-DE"), AD_TEXT("Beispiel GmbH"));
    catalogue_.String(103, AD_TEXT("de-DE"), AD_TEXT("Ein Rechner."));
    // All three strings have a text, so nothing is missing: the result is S_OK, the GUID is zero
    // and no report is posted.
    EXPECT_EQ(Query({12}, AD_TEXT("de-DE")), S_OK);
    EXPECT_TRUE(IsZero(guid_));
    EXPECT_TRUE(sink_.posts().empty());
    std::vector<DetailValues> records = Records();
    ASSERT_EQ(records.size(), 1u);
    const DetailValues& r = records[0];
    EXPECT_EQ(r.applicationId, 12);
    EXPECT_EQ(r.name, WideText(AD_TEXT("Rechner")));
    EXPECT_EQ(r.company, WideText(AD_TEXT("Beispiel GmbH")));
    EXPECT_EQ(r.description, WideText(AD_TEXT("Ein Rechner.")));
    EXPECT_EQ(r.version, WideText(AD_TEXT("12.0")));
    EXPECT_EQ(r.iconUrl, WideText(AD_TEXT("https://icons.example/12.png")));
    // Compared as bits, so the double must arrive unchanged. The scripted pattern has the
    // application ID added to it, here 12, which ties the value to its row.
    EXPECT_EQ(testing_support::Bits(r.releaseDate), 0x40E5000000000000ull + 12);
    EXPECT_EQ(r.orderIndex, 120);
    EXPECT_EQ(r.priceUnit, WideText(AD_TEXT("EUR")));
    EXPECT_EQ(testing_support::Bits(r.price), 0x4023FAE147AE147Bull + 12);
    EXPECT_EQ(r.detailUrl, WideText(AD_TEXT("https://apps.example/12")));
}

// A row query that fails is not the same as an application without a row: the ID is dropped, the
// result stays S_OK and nothing is reported.
TEST_F(DetailQuery, FailedRowQueriesGiveNoRecordAndNoReport) {
    for (bool withRecordset : {true, false}) {
        SCOPED_TRACE(withRecordset ? "failure with a recordset" : "failure without one");
        FakeDatabase db;
        // The service adopts the new fake's first reference and releases db_, which drops to 0
        // references but lives on as a member of the fixture.
        context_->SetDatabase(&db);
        CatalogueScript script(db, 7);
        script.DetailTableExists(true);
        script.Detail(1, Reply::Fail(E_FAIL, withRecordset));
        script.Detail(2, Reply::Fail(static_cast<HRESULT>(0x80040E14), withRecordset));
        std::memset(&guid_, 0xAB, sizeof guid_);
        if (collection_ != nullptr) collection_->Release();
        collection_ = nullptr;
        EXPECT_EQ(Query({1, 2}), S_OK);
        EXPECT_EQ(Count(), 0u);
        EXPECT_TRUE(IsZero(guid_));
        EXPECT_TRUE(sink_.posts().empty());
        // The probe makes one recordset; with failures that carry one, the two row queries bring
        // the total to 3.
        EXPECT_EQ(db.tracker().made, withRecordset ? 3 : 1);
        EXPECT_EQ(db.tracker().open, 0) << "a recordset that came with a failure is given back";
        db_.AddRef();  // db_ goes back to the service with a reference of its own
        // The local fake is about to go out of scope, so the service has to let go of it here;
        // otherwise it would keep a pointer to a destroyed object.
        context_->SetDatabase(&db_);
        EXPECT_EQ(db.refs(), 0);
    }
}

// A success code alone is not enough to call an application missing. Only a recordset without rows
// does that, so here the ID gives neither a record nor a report.
TEST_F(DetailQuery, ASuccessWithoutRecordsetGivesNoRecordAndNoReport) {
    catalogue_.DetailTableExists(true);
    catalogue_.Detail(1, Reply::NoRecordset(S_OK));
    EXPECT_EQ(Query({1}), S_OK);
    EXPECT_EQ(Count(), 0u);
    EXPECT_TRUE(sink_.posts().empty());
}

TEST_F(DetailQuery, OnlyTheFirstRowBecomesARecordAndMoveNextIsCalledOnce) {
    catalogue_.DetailTableExists(true);
    catalogue_.Detail(4, Reply::Rows({DetailRow(4, 0, 0, 0), DetailRow(444, 0, 0, 0)}));
    EXPECT_EQ(Query({4}), S_OK);
    std::vector<DetailValues> records = Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].applicationId, 4);
    // The count covers the whole query, the probe included.
    EXPECT_EQ(db_.tracker().Calls(HostCall::MoveNext), 1);
}

// Covers three string IDs at once: Name's cannot be read and is not looked up, Company's 55 is
// looked up without an answer, and Description's 66 is found. Only 55 is reported, and there are
// two lookups.
TEST_F(DetailQuery, StringIdsThatAreNullZeroOrMissing) {
    catalogue_.DetailTableExists(true);
    Row row = DetailRow(8, 0, 55, 66);
    // Relies on Name being the second column that DetailRow builds; a new column order there would
    // null another value.
    row[1].second = Value::Null();  // Name's string ID cannot be read
    catalogue_.Detail(8, row);
    catalogue_.String(66, AD_TEXT("en-US"), AD_TEXT("Described"));
    EXPECT_EQ(Query({8}), S_DATA_MISSING);
    std::vector<DetailValues> records = Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].name, std::nullopt) << "an unreadable string ID leaves the text absent";
    EXPECT_EQ(records[0].company, std::nullopt) << "string 55 has no text in en-US";
    EXPECT_EQ(records[0].description, WideText(AD_TEXT("Described")));
    ParsedReport report = OnlyReport();
    EXPECT_TRUE(report.applications.empty());
    EXPECT_EQ(report.strings, (std::vector<int32_t>{55})) << "only the lookup that failed is listed";

    // String ID 0 is the empty text and never looked up.
    EXPECT_EQ(StatementsContaining(AD_TEXT("Table_1002_Detail")), 2);
}

TEST_F(DetailQuery, ZeroStringIdsGiveEmptyTextsAndNoLookups) {
    catalogue_.DetailTableExists(true);
    catalogue_.Detail(8, DetailRow(8, 0, 0, 0));
    EXPECT_EQ(Query({8}), S_OK);
    std::vector<DetailValues> records = Records();
    ASSERT_EQ(records.size(), 1u);
    // A present, empty text, which is not the same as the std::nullopt of a string that could not
    // be found.
    EXPECT_EQ(records[0].name, WideText());
    EXPECT_EQ(records[0].company, WideText());
    EXPECT_EQ(records[0].description, WideText());
    EXPECT_EQ(StatementsContaining(AD_TEXT("Table_1002_Detail")), 0);
}

TEST_F(DetailQuery, FailedColumnReadsLeaveValuesAbsentAndReportNothing) {
    catalogue_.DetailTableExists(true);
    Row row = DetailRow(6, 0, 0, 0);
    for (Column& c : row) {
        // One column each of a floating-point, a text and an integer value. A failed read costs
        // only its own value: the record is kept and the query still returns S_OK.
        if (c.first == AD_TEXT("Price") || c.first == AD_TEXT("Version") || c.first == AD_TEXT("OrderIndex")) {
            c.second = Value::Fail(E_FAIL);
        }
    }
    catalogue_.Detail(6, row);
    EXPECT_EQ(Query({6}), S_OK);
    std::vector<DetailValues> records = Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].price, std::nullopt);
    EXPECT_EQ(records[0].version, std::nullopt);
    EXPECT_EQ(records[0].orderIndex, std::nullopt);
    EXPECT_EQ(testing_support::Bits(records[0].releaseDate), 0x40E5000000000000ull + 6)
        << "the other values are present";
    EXPECT_EQ(records[0].priceUnit, WideText(AD_TEXT("EUR")));
    EXPECT_TRUE(sink_.posts().empty());
}

// No string is scripted, so every lookup misses. Record 1 adds 11, 12, 13 and record 2 adds 11,
// 14, 13: repeats stay, and 14 comes before 13 because the columns set the order, not the numbers.
// Both records are still handed out.
TEST_F(DetailQuery, MissingStringsAreListedByRecordThenNameCompanyDescription) {
    catalogue_.DetailTableExists(true);
    catalogue_.Detail(1, DetailRow(1, 11, 12, 13));
    catalogue_.Detail(2, DetailRow(2, 11, 14, 13));
    EXPECT_EQ(Query({1, 2}), S_DATA_MISSING);
    EXPECT_EQ(Count(), 2u);
    ParsedReport report = OnlyReport();
    EXPECT_EQ(report.strings, (std::vector<int32_t>{11, 12, 13, 11, 14, 13}));
    EXPECT_TRUE(report.applications.empty());
}

TEST_F(DetailQuery, MissingApplicationsAndStringsShareOneReport) {
    catalogue_.DetailTableExists(true);
    catalogue_.Detail(1, DetailRow(1, 0, 12, 0));
    catalogue_.Detail(2, Reply::Empty());
    EXPECT_EQ(Query({1, 2}, AD_TEXT("fr-FR")), S_DATA_MISSING);
    ParsedReport report = OnlyReport();
    EXPECT_EQ(report.applications, (std::vector<int32_t>{2}));
    EXPECT_EQ(report.strings, (std::vector<int32_t>{12}));
    // One section for applications and one for strings, each naming the language itself.
    ASSERT_EQ(report.sections.size(), 2u);
    for (const ParsedSection& s : report.sections) EXPECT_EQ(Narrow(s.language), "fr-FR");
}

TEST_F(DetailQuery, TheSameIdTwiceGivesTwoRecordsEachWithADatabaseReference) {
    catalogue_.DetailTableExists(true);
    catalogue_.Detail(5, DetailRow(5, 0, 0, 0));
    EXPECT_EQ(Query({5, 5}), S_OK);
    // One reference from the service plus two from the records makes 3, although both records come
    // from the same row.
    EXPECT_EQ(db_.refs(), 3) << "the service's reference and one per record";
    EXPECT_EQ(db_.addRefs(), 2);
    EXPECT_EQ(RowQueries(), 2) << "nothing is cached";
    IUnknown* first = nullptr;
    IUnknown* second = nullptr;
    ASSERT_EQ(collection_->First(&first), S_OK);
    ASSERT_EQ(collection_->Next(&second), S_OK);
    EXPECT_NE(first, second);
    // First and Next each hand out a reference of their own. Both must go before the collection
    // does, or the records would outlive it and keep the database count above 1.
    first->Release();
    second->Release();
    std::vector<DetailValues> records = Records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].detailUrl, records[1].detailUrl);
    EXPECT_EQ(collection_->Release(), 0u);
    // Already released, so TearDown must not do it again.
    collection_ = nullptr;
    EXPECT_EQ(db_.refs(), 1) << "each record gives its reference back";
}

// What the sink answers does not change the query's result; the report is posted once and not sent
// again.
TEST_F(DetailQuery, TheMissingReportAnsweredWithFailureStillCounts) {
    sink_.SetAnswer(E_FAIL);
    catalogue_.DetailTableExists(false);
    EXPECT_EQ(Query({1}), S_DATA_MISSING);
    EXPECT_EQ(sink_.posts().size(), 1u);
}

// Without a sink the missing ID goes unreported and the result is S_OK, but the GUID is still
// made. The check on Data1 rules out that the fill from SetUp was simply left in place.
TEST_F(DetailQuery, NoSinkMeansNothingPostedSOkAndANewGuid) {
    context_->SetNotificationSink(nullptr);
    catalogue_.DetailTableExists(false);
    EXPECT_EQ(Query({1}), S_OK);
    EXPECT_FALSE(IsZero(guid_));
    EXPECT_NE(guid_.Data1, 0xABABABABu);
    EXPECT_TRUE(sink_.posts().empty());
    context_->SetNotificationSink(&sink_);
}

TEST_F(DetailQuery, EachReportGetsAFreshGuid) {
    catalogue_.DetailTableExists(false);
    EXPECT_EQ(Query({1}), S_DATA_MISSING);
    // Copied, because the next query overwrites guid_.
    GUID first = guid_;
    collection_->Release();
    collection_ = nullptr;
    EXPECT_EQ(Query({1}), S_DATA_MISSING);
    EXPECT_FALSE(appdetail::SameGuid(first, guid_));
    ASSERT_EQ(sink_.posts().size(), 2u);
}

TEST_F(DetailQuery, LanguageOfThirtyTwoUnitsWithoutTerminator) {
    catalogue_.DetailTableExists(true);
    catalogue_.Detail(1, DetailRow(1, 77, 0, 0));
    WideText language(32, wchar16('q'));
    // Puts the quote in fourth place, within the nine units that the report keeps.
    language[3] = '\'';
    EXPECT_EQ(Query({1}, language), S_DATA_MISSING);
    // The first four units end with the quote, a second quote follows, then the other 28 units: 33
    // in the SQL text for a language of 32. The report has the quote only once.
    WideText quoted = language.substr(0, 4) + AD_TEXT("'") + language.substr(4);
    EXPECT_EQ(StatementsContaining(AD_TEXT("'") + quoted + AD_TEXT("'")), 1)
        << "all 32 units, its quote doubled, between quotes";
    ParsedReport report = OnlyReport();
    ASSERT_EQ(report.sections.size(), 1u);
    EXPECT_EQ(report.sections[0].language, language.substr(0, 9)) << "the report keeps the first nine units";
}

// Releases the context and the service before reading, so the record has to answer from what it
// holds itself. TearDown then releases the collection, which gives back the last database
// reference.
TEST_F(DetailQuery, TheCollectionOutlivesTheService) {
    catalogue_.DetailTableExists(true);
    catalogue_.Detail(3, DetailRow(3, 0, 0, 0));
    EXPECT_EQ(Query({3}), S_OK);
    context_->Release();
    context_ = nullptr;
    EXPECT_EQ(service_->Release(), 0u);
    service_ = nullptr;
    EXPECT_EQ(db_.refs(), 1) << "the record's own reference keeps the database";
    std::vector<DetailValues> records = Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].applicationId, 3);
}

// Null pointers are turned down before any output is touched: the GUID keeps its fill and not even
// the probe is sent. A query without a database differs in that it does zero the GUID.
TEST_F(DetailQuery, RefusedArgumentsWriteAndQueryNothing) {
    int32_t id = 1;
    IRecordCollection* sentinel = reinterpret_cast<IRecordCollection*>(static_cast<uintptr_t>(0xDEADBEEF));
    IRecordCollection* out = sentinel;
    GUID guid;
    std::memset(&guid, 0xAB, sizeof guid);
    EXPECT_EQ(service_->QueryApplicationDetails(Request(AD_TEXT("en")), &id, 1, nullptr, &guid), E_POINTER);
    EXPECT_EQ(service_->QueryApplicationDetails(Request(AD_TEXT("en")), &id, 1, &out, nullptr), E_POINTER);
    EXPECT_EQ(service_->QueryApplicationDetails(Request(AD_TEXT("en")), nullptr, 1, &out, &guid), E_POINTER);
    EXPECT_EQ(out, sentinel);
    EXPECT_EQ(guid.Data1, 0xABABABABu);
    EXPECT_TRUE(db_.queries().empty());

    // Written to collection_ rather than a local, so that TearDown releases it.
    EXPECT_EQ(service_->QueryApplicationDetails(Request(AD_TEXT("en")), nullptr, 0, &collection_, &guid), S_OK)
        << "no IDs need no array";
    EXPECT_TRUE(IsZero(guid));
}

TEST_F(DetailQuery, NoDatabaseAnswersEFailWithTheGuidZeroedAndNothingElse) {
    // Makes the service give back db_'s only reference, so the count of 0 that TearDown expects is
    // reached already here.
    context_->SetDatabase(nullptr);
    int32_t id = 1;
    IRecordCollection* sentinel = reinterpret_cast<IRecordCollection*>(static_cast<uintptr_t>(0xDEADBEEF));
    IRecordCollection* out = sentinel;
    EXPECT_EQ(service_->QueryApplicationDetails(Request(AD_TEXT("en")), &id, 1, &out, &guid_), E_FAIL);
    EXPECT_EQ(out, sentinel);
    EXPECT_TRUE(IsZero(guid_));
    EXPECT_TRUE(db_.queries().empty());
    EXPECT_TRUE(sink_.posts().empty());
}

}  // namespace
