// QueryApplicationDetails when its own allocations fail: the collection, the
// room for the missing lists and the records, a record, its text block.
#include <gtest/gtest.h>

#include <cstring>

#include "module/service_factory.h"
#include "records/application_detail_record.h"
#include "records/record_collection.h"
#include "support/catalogue_script.h"
#include "support/fake_host_database.h"
#include "support/fake_notification_sink.h"
#include "support/record_reader.h"
#include "support/report_reader.h"
#include "support/test_allocator.h"

namespace {

using namespace testing_support;

class DetailQueryFaults : public ::testing::Test {
protected:
    void SetUp() override {
        void* object = nullptr;
        ASSERT_EQ(appdetail::CreateService(&IID_IApplicationDetailService, &object), S_OK);
        service_ = static_cast<IApplicationDetailService*>(object);
        IServiceContext* context = nullptr;
        ASSERT_EQ(service_->QueryInterface(IID_IServiceContext, reinterpret_cast<void**>(&context)), S_OK);
        context->SetDetailTableNumber(7);
        context->SetNotificationSink(&sink_);
        context->SetDatabase(&db_);
        context->Release();
        catalogue_.DetailTableExists(true);
        catalogue_.Detail(1, DetailRow(1, 0, 0, 0));
        catalogue_.Detail(2, Reply::Empty());
        catalogue_.Detail(3, DetailRow(3, kMissingName, 0, 0));
        catalogue_.String(kMissingName, AD_TEXT("en"), Reply::Empty());
        std::memset(request_.language, 0, sizeof request_.language);
        request_.language[0] = 'e';
        request_.language[1] = 'n';
    }
    static constexpr int32_t kMissingName = 31;  // app 3's name has no text in "en"

    // The allocations of a query for `ids` that nothing fails (it reports
    // something missing), in order.
    std::vector<AllocationRecord> AllocationsOf(const int32_t* ids, uint32_t count) {
        AllocationScope counting;
        IRecordCollection* out = nullptr;
        GUID guid;
        EXPECT_EQ(service_->QueryApplicationDetails(request_, ids, count, &out, &guid), S_DATA_MISSING);
        if (out != nullptr) out->Release();
        return counting.log();
    }

    void TearDown() override {
        EXPECT_EQ(service_->Release(), 0u);
        EXPECT_EQ(db_.refs(), 0);
        EXPECT_EQ(sink_.refs(), 1);
        EXPECT_EQ(db_.tracker().open, 0);
    }

    FakeDatabase db_;
    FakeSink sink_;
    CatalogueScript catalogue_{db_, 7};
    IApplicationDetailService* service_ = nullptr;
    DetailQueryRequest request_{};
};

TEST_F(DetailQueryFaults, CollectionThatCannotBeMadeAnswersEFailAndWritesNothing) {
    // With no IDs the lists need no room: the collection is the first allocation.
    IRecordCollection* sentinel = reinterpret_cast<IRecordCollection*>(static_cast<uintptr_t>(0xDEADBEEF));
    IRecordCollection* out = sentinel;
    GUID guid;
    std::memset(&guid, 0xAB, sizeof guid);
    {
        AllocationScope fault(1);
        EXPECT_EQ(service_->QueryApplicationDetails(request_, nullptr, 0, &out, &guid), E_FAIL);
    }
    EXPECT_EQ(out, sentinel);
    const GUID zero = {};
    EXPECT_TRUE(appdetail::SameGuid(guid, zero));
    EXPECT_TRUE(sink_.posts().empty());
    EXPECT_EQ(db_.queries().size(), 1u) << "the probe has already run";
}

// The first four allocations are the room the query needs before it reads a
// row: the missing applications (one per ID), the missing strings (one per
// localized column of each ID: Name, Company, Description), the collection
// and its items (one per ID). Any of them failing is E_FAIL with nothing
// written and no row read; the reservations that throw are stopped by the
// method's boundary.
TEST_F(DetailQueryFaults, RoomThatCannotBeHadIsEFailBeforeAnyRowIsRead) {
    const int32_t ids[] = {1, 2};
    const std::vector<AllocationRecord> log = AllocationsOf(ids, 2);
    ASSERT_GE(log.size(), 4u);
    EXPECT_EQ(log[0].size, 2 * sizeof(int32_t)) << "missing applications";
    EXPECT_EQ(log[1].size, 2 * 3 * sizeof(int32_t)) << "missing strings";
    EXPECT_EQ(log[2].size, sizeof(appdetail::ApplicationDetailCollection));
    EXPECT_EQ(log[3].size, 2 * sizeof(appdetail::RefPtr<IApplicationDetail>)) << "the collection's items";
    for (int64_t n = 1; n <= 4; ++n) {
        SCOPED_TRACE(::testing::Message() << "allocation " << n << " fails");
        const int64_t before = OutstandingAllocations();
        const size_t queriesBefore = db_.queries().size();
        const size_t postsBefore = sink_.posts().size();
        IRecordCollection* const sentinel = reinterpret_cast<IRecordCollection*>(static_cast<uintptr_t>(0xDEADBEEF));
        IRecordCollection* out = sentinel;
        GUID guid;
        std::memset(&guid, 0xAB, sizeof guid);
        {
            AllocationScope fault(n);
            EXPECT_EQ(service_->QueryApplicationDetails(request_, ids, 2, &out, &guid), E_FAIL);
            EXPECT_EQ(fault.failures(), 1);
        }
        EXPECT_EQ(out, sentinel);
        const GUID zero = {};
        EXPECT_TRUE(appdetail::SameGuid(guid, zero));
        EXPECT_EQ(db_.queries().size(), queriesBefore + 1) << "the probe only";
        EXPECT_EQ(sink_.posts().size(), postsBefore) << "no report";
        EXPECT_EQ(OutstandingAllocations(), before);
        EXPECT_EQ(db_.refs(), 1);
    }
}

// A count whose room cannot be had (beyond what a 32-bit build can size, or
// more than the allocator gives) fails before any ID is read: the array
// holds one ID only, and the rest is never touched.
TEST_F(DetailQueryFaults, ACountBeyondAnyRoomIsEFailBeforeAnyIdIsRead) {
    const int32_t ids[] = {1};
    const int64_t before = OutstandingAllocations();
    IRecordCollection* out = nullptr;
    GUID guid;
    {
        AllocationScope failing(1, true);
        EXPECT_EQ(service_->QueryApplicationDetails(request_, ids, UINT32_MAX, &out, &guid), E_FAIL);
    }
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(db_.queries().size(), 1u) << "the probe only";
    EXPECT_EQ(OutstandingAllocations(), before);
}

// Once a record has been made, no allocation stands between its lookups and
// its place in the collection: whichever later allocation fails, the record
// comes back, and a string reported missing belongs to a record the caller
// holds.
TEST_F(DetailQueryFaults, AFoundRecordIsNeverDroppedAfterItsLookupsRan) {
    const int32_t ids[] = {3};
    const std::vector<AllocationRecord> log = AllocationsOf(ids, 1);
    const int64_t allocations = static_cast<int64_t>(log.size());
    int64_t recordAt = 0;
    for (size_t i = 0; i < log.size() && recordAt == 0; ++i) {
        if (log[i].size == sizeof(appdetail::ApplicationDetailRecord)) recordAt = static_cast<int64_t>(i) + 1;
    }
    ASSERT_GT(recordAt, 0);
    ASSERT_GT(allocations, recordAt) << "the record's texts and the report allocate after it";
    for (int64_t n = recordAt + 1; n <= allocations; ++n) {
        SCOPED_TRACE(::testing::Message() << "allocation " << n << " of " << allocations << " fails");
        const size_t postsBefore = sink_.posts().size();
        IRecordCollection* out = nullptr;
        GUID guid;
        HRESULT hr;
        {
            AllocationScope fault(n);
            hr = service_->QueryApplicationDetails(request_, ids, 1, &out, &guid);
            EXPECT_EQ(fault.failures(), 1);
        }
        ASSERT_TRUE(hr == S_OK || hr == S_DATA_MISSING) << std::hex << hr;
        ASSERT_NE(out, nullptr);
        const std::vector<DetailValues> records = ReadDetails(out);
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].applicationId, 3);
        EXPECT_EQ(out->Release(), 0u);
        if (hr == S_DATA_MISSING) {
            ASSERT_EQ(sink_.posts().size(), postsBefore + 1);
            EXPECT_EQ(ParseReport(sink_.posts().back().message).strings, std::vector<int32_t>{kMissingName});
        }
    }
}

// A record's texts are made into one block once they are all read: the one
// failure that takes that block leaves the record with every number and no
// text, and its missing string is reported all the same. Every other single
// failure after the record leaves its texts whole (a staging room refused
// takes one text at most).
TEST_F(DetailQueryFaults, ARecordWhoseTextBlockCannotBeHadKeepsItsNumbersAndNoText) {
    const int32_t ids[] = {3};
    const std::vector<AllocationRecord> log = AllocationsOf(ids, 1);
    const int64_t allocations = static_cast<int64_t>(log.size());
    int blockFailures = 0;
    for (int64_t n = 1; n <= allocations; ++n) {
        SCOPED_TRACE(::testing::Message() << "allocation " << n << " of " << allocations << " fails");
        IRecordCollection* out = nullptr;
        GUID guid;
        HRESULT hr;
        {
            AllocationScope fault(n);
            hr = service_->QueryApplicationDetails(request_, ids, 1, &out, &guid);
        }
        if (hr == E_FAIL) continue;
        ASSERT_NE(out, nullptr);
        const std::vector<DetailValues> records = ReadDetails(out);
        EXPECT_EQ(out->Release(), 0u);
        if (records.empty()) continue;
        const DetailValues& r = records[0];
        int texts = 0;
        for (const auto* text :
             {&r.name, &r.company, &r.version, &r.iconUrl, &r.description, &r.priceUnit, &r.detailUrl}) {
            texts += text->has_value() ? 1 : 0;
        }
        if (texts > 0) {
            EXPECT_GE(texts, 5) << "one refused staging room takes one text at most";
            continue;
        }
        ++blockFailures;
        EXPECT_EQ(r.applicationId, 3);
        EXPECT_EQ(r.orderIndex, 30);
        EXPECT_TRUE(r.releaseDate.has_value());
        EXPECT_TRUE(r.price.has_value());
        EXPECT_EQ(hr, S_DATA_MISSING) << "the missing name is still reported";
        EXPECT_EQ(ParseReport(sink_.posts().back().message).strings, std::vector<int32_t>{kMissingName});
    }
    EXPECT_EQ(blockFailures, 1) << "one allocation holds all the record's texts";
}

TEST_F(DetailQueryFaults, EveryAllocationFailedOnceEndsInAnAllowedOutcome) {
    const int32_t ids[] = {1, 2};
    int64_t allocations = 0;
    {
        AllocationScope count;
        IRecordCollection* out = nullptr;
        GUID guid;
        ASSERT_EQ(service_->QueryApplicationDetails(request_, ids, 2, &out, &guid), S_DATA_MISSING);
        allocations = count.attempts();
        out->Release();
    }
    ASSERT_GT(allocations, 0);
    for (bool persistent : {false, true}) {
        for (int64_t n = 1; n <= allocations; ++n) {
            SCOPED_TRACE(::testing::Message() << (persistent ? "persistent" : "transient") << " failure at " << n);
            int64_t before = OutstandingAllocations();
            IRecordCollection* out = nullptr;
            GUID guid;
            HRESULT hr;
            {
                AllocationScope fault(n, persistent);
                hr = service_->QueryApplicationDetails(request_, ids, 2, &out, &guid);
            }
            ASSERT_TRUE(hr == E_FAIL || hr == S_OK || hr == S_DATA_MISSING) << std::hex << hr;
            if (hr == E_FAIL) {
                EXPECT_EQ(out, nullptr);
            } else {
                ASSERT_NE(out, nullptr);
                std::vector<DetailValues> records = ReadDetails(out);
                EXPECT_LE(records.size(), 1u);
                EXPECT_EQ(out->Release(), 0u);
            }
            EXPECT_EQ(OutstandingAllocations(), before) << "nothing leaks";
            EXPECT_EQ(db_.tracker().open, 0);
            EXPECT_EQ(db_.refs(), 1) << "every record's database reference is given back";
        }
    }
}

}  // namespace
