// QueryApplicationDetails when its own allocations fail: the collection, the
// missing lists, a record.
#include <gtest/gtest.h>

#include <cstring>

#include "module/service_factory.h"
#include "support/test_allocator.h"
#include "support/catalogue_script.h"
#include "support/fake_host_database.h"
#include "support/fake_notification_sink.h"
#include "support/record_reader.h"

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
        std::memset(request_.language, 0, sizeof request_.language);
        request_.language[0] = 'e';
        request_.language[1] = 'n';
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
