// The package query: statements sent, records made per row, what fails, and
// that everything it hands out goes away once the host lets go.
#include "records/package_query.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "records/install_package_record.h"
#include "support/catalogue_script.h"
#include "support/fake_host_database.h"
#include "support/raw_slots.h"
#include "support/record_reader.h"
#include "support/test_allocator.h"

namespace {

using namespace testing_support;
using appdetail::QueryPackages;

// A non-null value that is compared but never dereferenced. An out pointer that still equals it
// was not written at all, not even with null.
IRecordCollection* const kSentinel = reinterpret_cast<IRecordCollection*>(static_cast<uintptr_t>(0xDEADBEEF));

// Builds one scripted row with all seven columns. The numbers go in as they are, so a method too
// wide for one byte, such as 258, reaches the query unshortened.
Row PackageRow(int32_t app, const char* language, int64_t size, int32_t method, const char* url, int64_t installSize,
               const char* config) {
    return {
        {AD_TEXT("ApplicationID"), Value::Int(app)},
        {AD_TEXT("Language"), Value::Text(Wide(language))},
        {AD_TEXT("Size"), Value::Int(size)},
        {AD_TEXT("InstallMethod"), Value::Int(method)},
        {AD_TEXT("PackageURL"), Value::Text(Wide(url))},
        {AD_TEXT("InstallSize"), Value::Int(installSize)},
        {AD_TEXT("ConfigString"), Value::Text(Wide(config))},
    };
}

// Each test scripts db_ through catalogue_ and usually receives its result in packages_. TearDown
// then checks the balance of recordsets, allocations and database references, so the tests
// themselves need not repeat it.
class PackageQuery : public ::testing::Test {
protected:
    // The members are constructed before SetUp runs, so whatever they hold is already part of this
    // baseline.
    void SetUp() override { outstandingBefore_ = OutstandingAllocations(); }
    void TearDown() override {
        // The sentinel means that no call wrote the pointer, and null that the test has already
        // released the collection. Any other value must hold the last reference, hence the
        // expected 0. This release has to come before the checks below, which count the collection
        // and its records as leaks while they live.
        if (packages_ != nullptr && packages_ != kSentinel) {
            EXPECT_EQ(packages_->Release(), 0u);
        }
        EXPECT_EQ(db_.tracker().open, 0) << "every recordset given back";
        EXPECT_EQ(db_.tracker().overReleased, 0);
        EXPECT_EQ(OutstandingAllocations(), outstandingBefore_) << "the collection and its records are gone";
        EXPECT_EQ(db_.refs(), 1) << "the query takes no database reference of its own";
    }

    // The allocations of a package query for application 5 that nothing fails.
    int64_t AllocationsOfAFullRun() {
        // Serves as the upper bound for the tests that replay the query with the nth allocation
        // failing. The caller must have scripted the table and the rows of application 5 first,
        // because the count depends on those rows.
        AllocationScope count;
        IRecordCollection* packages = nullptr;
        EXPECT_EQ(QueryPackages(&db_, 5, &packages), S_OK);
        if (packages != nullptr) packages->Release();
        return count.attempts();
    }

    // Declared before catalogue_, which is constructed from it; members are initialised in
    // declaration order.
    FakeDatabase db_;
    CatalogueScript catalogue_{db_, 7};
    IRecordCollection* packages_ = kSentinel;
    int64_t outstandingBefore_ = 0;
};

// A clear "no such table" is taken as final: one probe is sent, unlike the repeated probes to a
// database that gives no answer.
TEST_F(PackageQuery, AbsentTableFailsAndLeavesTheOutPointer) {
    catalogue_.PackageTableExists(false);
    EXPECT_EQ(QueryPackages(&db_, 42, &packages_), E_FAIL);
    EXPECT_EQ(packages_, kSentinel);
    ASSERT_EQ(db_.queries().size(), 1u) << "no row query without the table";
}

// Nothing is scripted for the table here, so the probe gets no usable answer and is sent again
// until eleven statements are recorded. No row query is among them, and the result is the same
// E_FAIL as for an absent table.
TEST_F(PackageQuery, NeverAnsweringDatabaseIsProbedElevenTimes) {
    EXPECT_EQ(QueryPackages(&db_, 42, &packages_), E_FAIL);
    EXPECT_EQ(db_.queries().size(), 11u);
    EXPECT_EQ(packages_, kSentinel);
}

TEST_F(PackageQuery, StatementTexts) {
    // The id must appear as a signed decimal. INT32_MIN is the edge case: its magnitude,
    // 2147483648, does not fit int32_t, so formatting that negates the id first would overflow.
    struct Case {
        int32_t id;
        const char* query;
    } cases[] = {{42, "SELECT * FROM Table_1001_Detail_Ext where ApplicationID = 42"},
                 {-7, "SELECT * FROM Table_1001_Detail_Ext where ApplicationID = -7"},
                 {INT32_MIN, "SELECT * FROM Table_1001_Detail_Ext where ApplicationID = -2147483648"}};
    catalogue_.PackageTableExists(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        // The statement log grows across the cases, so each case is checked relative to its own
        // start: the probe at `before`, the row query at `before + 1`.
        size_t before = db_.queries().size();
        catalogue_.Packages(c.id, Reply::Empty());
        IRecordCollection* packages = nullptr;
        ASSERT_EQ(QueryPackages(&db_, c.id, &packages), S_OK);
        packages->Release();
        // Two statements for every call: the table is probed again each time, even though an
        // earlier call has already found it.
        ASSERT_EQ(db_.queries().size(), before + 2);
        EXPECT_EQ(Narrow(db_.queries()[before]),
                  "SELECT count(*) as count FROM sqlite_master WHERE type='table' AND name = 'Table_1001_Detail_Ext';");
        EXPECT_EQ(Narrow(db_.queries()[before + 1]), c.query);
    }
}

// The texts no call changes are formed once, by whichever call comes first:
// calls on many threads at once (each test runs in a process of its own, so
// these are the first) all send the same two statements.
TEST(PackageQueryThreads, FirstCallsOnManyThreadsAtOnceSendTheSameTexts) {
    constexpr int kThreads = 8;
    // A start gate. Each thread prepares its own fakes, counts itself down and spins until the
    // count is 0, so that the calls begin as close together as possible and compete to form the
    // shared texts.
    std::atomic<int> waiting{kThreads};
    // Sized up front, so each thread appends only to its own element and the outer vector never
    // changes while they run. That is why no lock is needed.
    std::vector<std::vector<std::string>> sent(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // `t` is captured by value because the loop goes on changing it. The rest is captured by
        // reference and must outlive the threads, which the joins below ensure.
        threads.emplace_back([&, t] {
            // A database per thread keeps the fakes out of the race; what the threads share is the
            // query's own state.
            FakeDatabase db;
            CatalogueScript catalogue(db, 7);
            catalogue.PackageTableExists(true);
            catalogue.Packages(100 + t, Reply::Empty());
            waiting.fetch_sub(1);
            while (waiting.load() > 0) std::this_thread::yield();
            IRecordCollection* packages = nullptr;
            if (QueryPackages(&db, 100 + t, &packages) == S_OK) packages->Release();
            for (const auto& query : db.queries()) sent[t].push_back(Narrow(query));
        });
    }
    // Joining makes every thread's writes to `sent` visible here before they are read.
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t) {
        SCOPED_TRACE(t);
        // The ids run from 100 to 107, one per thread, so a statement built with another thread's
        // id would show up as a mismatch.
        EXPECT_EQ(sent[t],
                  (std::vector<std::string>{
                      "SELECT count(*) as count FROM sqlite_master WHERE type='table' AND name = "
                      "'Table_1001_Detail_Ext';",
                      "SELECT * FROM Table_1001_Detail_Ext where ApplicationID = " + std::to_string(100 + t)}));
    }
}

TEST_F(PackageQuery, NoRowsGiveAnEmptyCollection) {
    catalogue_.PackageTableExists(true);
    catalogue_.Packages(5, Reply::Empty());
    ASSERT_EQ(QueryPackages(&db_, 5, &packages_), S_OK);
    // Starts at a value other than the expected one, so the 0 below must have been written by
    // GetCount.
    uint32_t count = 99;
    EXPECT_EQ(packages_->GetCount(&count), S_OK);
    EXPECT_EQ(count, 0u);
}

TEST_F(PackageQuery, RowsBecomeRecordsInOrderWithEveryValue) {
    catalogue_.PackageTableExists(true);
    // The rows differ in every column but the id, so a swapped order or a value carried over from
    // the first row would be noticed. The second row also holds the two edge cases, a method above
    // 255 and an empty text.
    catalogue_.Packages(5, Reply::Rows({PackageRow(5, "en-US", 1048576, 1, "https://dl.example/5/en", 4194304, "a=1"),
                                        PackageRow(5, "de-DE", 2097152, 258, "https://dl.example/5/de", 8388608, "")}));
    ASSERT_EQ(QueryPackages(&db_, 5, &packages_), S_OK);
    std::vector<PackageValues> rows = ReadPackages(packages_);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].language, WideText(AD_TEXT("en-US")));
    EXPECT_EQ(rows[0].size, 1048576);
    EXPECT_EQ(rows[0].installMethod, 1);
    EXPECT_EQ(rows[0].packageUrl, WideText(AD_TEXT("https://dl.example/5/en")));
    EXPECT_EQ(rows[0].installSize, 4194304);
    EXPECT_EQ(rows[0].configString, WideText(AD_TEXT("a=1")));
    EXPECT_EQ(rows[1].language, WideText(AD_TEXT("de-DE")));
    // 258 is 0x102; without the 0x100 part, 2 is left.
    EXPECT_EQ(rows[1].installMethod, 2) << "258 keeps its low 8 bits";
    EXPECT_EQ(rows[1].configString, WideText()) << "an empty text is a present value";
}

// Three columns of one row go wrong in three different ways. The row must still become a record,
// and the columns around them must keep their values.
TEST_F(PackageQuery, FailedReadsLeaveOnlyThoseValuesAbsent) {
    catalogue_.PackageTableExists(true);
    Row row = PackageRow(5, "en-US", 10, 3, "u", 20, "c");
    // Iterates by reference, so the replacements land in `row` itself before it is scripted.
    for (Column& c : row) {
        if (c.first == AD_TEXT("Size")) c.second = Value::Fail(E_FAIL);
        if (c.first == AD_TEXT("ConfigString")) c.second = Value::Null();
        if (c.first == AD_TEXT("PackageURL")) c.second = Value::TextWithLength(AD_TEXT("u"), 0);
    }
    catalogue_.Packages(5, Reply::Rows({row}));
    ASSERT_EQ(QueryPackages(&db_, 5, &packages_), S_OK);
    std::vector<PackageValues> rows = ReadPackages(packages_);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].size, std::nullopt);
    EXPECT_EQ(rows[0].packageUrl, std::nullopt) << "a size of 0 is a failed read";
    // Contrast with the URL above: a NULL column gives a present, empty value, while a text
    // reported with size 0 gives no value.
    EXPECT_EQ(rows[0].configString, WideText()) << "NULL reads as the empty text";
    EXPECT_EQ(rows[0].language, WideText(AD_TEXT("en-US")));
    EXPECT_EQ(rows[0].installMethod, 3);
    EXPECT_EQ(rows[0].installSize, 20);
}

// Even S_OK counts as a failure when no recordset comes with it. A recordset that arrives together
// with a failure code must still be released, or `open` would not return to 0.
TEST_F(PackageQuery, FailingRowQueriesFailAndGiveTheRecordsetBack) {
    struct Case {
        const char* label;
        Reply reply;
        // Recordsets made in total: one for the table probe, plus one if the row query's reply
        // carries a recordset despite failing.
        int recordsets;
    } cases[] = {{"failure with a recordset", Reply::Fail(E_FAIL, true), 2},
                 {"failure without one", Reply::Fail(E_FAIL, false), 1},
                 {"success without a recordset", Reply::NoRecordset(S_OK), 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A fresh database for each case, since the tracker's counts add up over the life of a
        // database. The fixture's own db_ and packages_ stay unused, so TearDown has no collection
        // to release.
        FakeDatabase db;
        CatalogueScript script(db, 7);
        script.PackageTableExists(true);
        script.Packages(5, c.reply);
        IRecordCollection* packages = kSentinel;
        EXPECT_EQ(QueryPackages(&db, 5, &packages), E_FAIL);
        EXPECT_EQ(packages, kSentinel);
        EXPECT_EQ(db.tracker().made, c.recordsets);
        EXPECT_EQ(db.tracker().open, 0);
    }
}

TEST_F(PackageQuery, TwoCallsGiveDistinctCollectionsOfDistinctRecords) {
    catalogue_.PackageTableExists(true);
    catalogue_.Packages(5, Reply::Rows({PackageRow(5, "en-US", 1, 1, "u", 1, "c")}));
    IRecordCollection* first = nullptr;
    IRecordCollection* second = nullptr;
    ASSERT_EQ(QueryPackages(&db_, 5, &first), S_OK);
    ASSERT_EQ(QueryPackages(&db_, 5, &second), S_OK);
    EXPECT_NE(first, second);
    IUnknown* a = nullptr;
    IUnknown* b = nullptr;
    ASSERT_EQ(first->First(&a), S_OK);
    ASSERT_EQ(second->First(&b), S_OK);
    // Both records are alive at this point, so different addresses prove different objects; had
    // one been freed, its address could have been reused.
    EXPECT_NE(a, b);
    a->Release();
    b->Release();
    EXPECT_EQ(first->Release(), 0u);
    EXPECT_EQ(second->Release(), 0u);
}

TEST_F(PackageQuery, ARecordTheHostKeepsOutlivesItsCollection) {
    catalogue_.PackageTableExists(true);
    catalogue_.Packages(5, Reply::Rows({PackageRow(5, "en-US", 1, 1, "u", 1, "c")}));
    ASSERT_EQ(QueryPackages(&db_, 5, &packages_), S_OK);
    IUnknown* item = nullptr;
    ASSERT_EQ(packages_->Next(&item), S_OK);
    // The collection goes completely although the host still holds one of its records: a record
    // keeps no reference on its collection.
    EXPECT_EQ(packages_->Release(), 0u);
    // Keeps TearDown from releasing the collection a second time.
    packages_ = nullptr;
    IInstallPackage* package = nullptr;
    ASSERT_EQ(item->QueryInterface(IID_IInstallPackage, reinterpret_cast<void**>(&package)), S_OK);
    EXPECT_EQ(ReadPackage(package).language, WideText(AD_TEXT("en-US")));
    // Two references were left, `item` and `package`, on one shared count. This release leaves 1
    // and the next one 0, which destroys the record.
    EXPECT_EQ(package->Release(), 1u);
    EXPECT_EQ(item->Release(), 0u);
}

TEST_F(PackageQuery, ARecordThatCannotBeMadeEndsTheLoopButKeepsTheRecordsBefore) {
    catalogue_.PackageTableExists(true);
    catalogue_.Packages(5, Reply::Rows({PackageRow(5, "a", 1, 1, "u", 1, "c"), PackageRow(5, "b", 1, 1, "u", 1, "c"),
                                        PackageRow(5, "c", 1, 1, "u", 1, "c")}));
    // Count the allocations one full run makes, then fail the one that makes
    // the second record: its texts come after it, so find it by replaying.
    const int64_t fullRun = AllocationsOfAFullRun();
    // Three records and the collection that holds them need at least four allocations; fewer would
    // mean that the rows were not read.
    ASSERT_GT(fullRun, 3);
    bool sawPartial = false;
    for (int64_t n = 1; n <= fullRun; ++n) {
        SCOPED_TRACE(n);
        AllocationScope fault(n, true);
        IRecordCollection* packages = kSentinel;
        HRESULT hr = QueryPackages(&db_, 5, &packages);
        // An early failure fails the whole call, and then the out pointer must be left as it was.
        if (hr == E_FAIL) {
            EXPECT_EQ(packages, kSentinel);
            continue;
        }
        ASSERT_EQ(hr, S_OK);
        uint32_t count = 0;
        packages->GetCount(&count);
        // A count of 3 is also possible under a fault, because losing a record's texts does not
        // lose the record.
        EXPECT_LE(count, 3u);
        if (count > 0 && count < 3) sawPartial = true;
        packages->Release();
    }
    EXPECT_TRUE(sawPartial) << "some failure point leaves the records made before it";
}

// Each package's texts are read into one staging room kept for the whole
// call and made into one block per record: a block that cannot be had leaves
// that package with its numbers and no text, and the other packages whole.
TEST_F(PackageQuery, APackageWhoseTextBlockCannotBeHadKeepsItsNumbersAndNoText) {
    catalogue_.PackageTableExists(true);
    // The size identifies the package, and the other numbers derive from it: install size is size
    // + 10 and method is size - 10, so 11 goes with 21 and 1, and 12 with 22 and 2. A record
    // without texts can thus still be checked.
    catalogue_.Packages(5, Reply::Rows({PackageRow(5, "en-US", 11, 1, "https://dl.example/5/en", 21, "a=1"),
                                        PackageRow(5, "de-DE", 12, 2, "https://dl.example/5/de", 22, "b=2")}));
    const int64_t fullRun = AllocationsOfAFullRun();
    std::vector<int64_t> textless;  // sizes of the packages left without texts
    for (int64_t n = 1; n <= fullRun; ++n) {
        SCOPED_TRACE(n);
        AllocationScope fault(n);
        IRecordCollection* packages = kSentinel;
        // Runs in which the call itself fails leave no rows to look at; the test before this one
        // covers them.
        if (QueryPackages(&db_, 5, &packages) != S_OK) continue;
        const std::vector<PackageValues> rows = ReadPackages(packages);
        packages->Release();
        for (const PackageValues& row : rows) {
            // One present text is enough to show that the record's block was made, so such a row
            // does not count as textless.
            if (row.language || row.packageUrl || row.configString) {
                // A refused staging room takes the one text being read.
                const bool en = row.size == 11;
                // `value_or` puts the expected text in place of an absent one, so absence passes
                // here while a wrong text fails. How many may be absent is checked separately
                // below.
                EXPECT_EQ(row.language.value_or(en ? AD_TEXT("en-US") : AD_TEXT("de-DE")),
                          en ? AD_TEXT("en-US") : AD_TEXT("de-DE"));
                EXPECT_EQ(row.configString.value_or(en ? AD_TEXT("a=1") : AD_TEXT("b=2")),
                          en ? AD_TEXT("a=1") : AD_TEXT("b=2"));
                // `!!` turns each optional into 0 or 1, so the sum counts the present texts. At
                // most one of the three may be missing.
                EXPECT_GE(!!row.language + !!row.packageUrl + !!row.configString, 2);
                continue;
            }
            EXPECT_EQ(row.installSize, *row.size + 10) << "the numbers stay";
            EXPECT_EQ(row.installMethod, *row.size - 10);
            textless.push_back(*row.size);
        }
    }
    // The order follows from n: the first package's block is requested before the second's, so it
    // fails at a smaller n. One fault that cost both packages their texts would add further
    // entries and break the match.
    EXPECT_EQ(textless, (std::vector<int64_t>{11, 12})) << "one block per package, each failed once";
}

// Calls the record through its vtable slots, the way a host sees it, and checks COM identity:
// whichever interface is asked, IUnknown is one and the same pointer.
TEST(InstallPackageIdentity, OnePointerForIUnknownAndSharedCountThroughRawSlots) {
    IRecordCollection* packages = nullptr;
    FakeDatabase db;
    CatalogueScript script(db, 1);
    script.PackageTableExists(true);
    script.Packages(5, Reply::Rows({PackageRow(5, "en", 1, 1, "u", 1, "c")}));
    ASSERT_EQ(QueryPackages(&db, 5, &packages), S_OK);
    IUnknown* item = nullptr;
    ASSERT_EQ(packages->First(&item), S_OK);
    // From here on `item` is the record's only reference, which the release counts at the end rely
    // on.
    packages->Release();

    void* primary = nullptr;
    void* ex = nullptr;
    ASSERT_EQ(RawQueryInterface(item, IID_IInstallPackage, &primary), S_OK);
    ASSERT_EQ(RawQueryInterface(item, IID_IInstallPackageEx, &ex), S_OK);
    EXPECT_EQ(primary, static_cast<void*>(item));
    // The second interface has its own vtable pointer inside the object and therefore another
    // address. Queries through it must still lead back to the primary pointer.
    EXPECT_NE(ex, primary);
    void* fromEx = nullptr;
    ASSERT_EQ(RawQueryInterface(ex, IID_IUnknown, &fromEx), S_OK);
    EXPECT_EQ(fromEx, primary);
    void* backToPrimary = nullptr;
    ASSERT_EQ(RawQueryInterface(ex, IID_IInstallPackage, &backToPrimary), S_OK);
    EXPECT_EQ(backToPrimary, primary);
    // A refused interface must neither write the out pointer nor add a reference; an added one
    // would upset the final counts.
    void* untouched = ex;
    EXPECT_EQ(RawQueryInterface(ex, IID_IApplicationDetail, &untouched), E_NOINTERFACE);
    EXPECT_EQ(untouched, ex);

    // IInstallPackageEx slots 3 and 4 and IInstallPackage slot 5, by index.
    int64_t installSize = 0;
    // Slots 0 to 2 belong to IUnknown, so index 3 is the first method the interface adds itself.
    EXPECT_EQ(CallSlot<HRESULT>(ex, 3, &installSize), S_OK);
    EXPECT_EQ(installSize, 1);
    uint32_t length = 0;
    EXPECT_EQ(CallSlot<HRESULT>(ex, 4, static_cast<wchar16*>(nullptr), uint32_t{0}, &length), S_OK);
    EXPECT_EQ(length, 1u);
    // The second byte is a guard: a getter that wrote a wider integer would overwrite its 0xAA.
    uint8_t method[2] = {0xAA, 0xAA};
    EXPECT_EQ(CallSlot<HRESULT>(primary, 5, &method[0]), S_OK);
    EXPECT_EQ(method[0], 1);
    EXPECT_EQ(method[1], 0xAA) << "exactly one byte is written";

    // item, primary, ex, fromEx, backToPrimary: five references, one count.
    EXPECT_EQ(RawRelease(fromEx), 4u);
    EXPECT_EQ(RawRelease(backToPrimary), 3u);
    EXPECT_EQ(RawRelease(ex), 2u);
    EXPECT_EQ(RawRelease(primary), 1u);
    EXPECT_EQ(RawRelease(item), 0u);
}

}  // namespace
