// The factory and the two service kinds: what they make, what they answer to
// QueryInterface, their counts, QueryRecords, and what goes back to the host
// at destruction.
#include "module/service_factory.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "appdetail/appdetail.h"
#include "support/expect_ref.h"
#include "support/fake_host_database.h"
#include "support/fake_notification_sink.h"

namespace {

using testing_support::FakeDatabase;
using testing_support::FakeSink;

// A recognisable address that is only compared, so any write to an out value shows.
void* const kSentinel = reinterpret_cast<void*>(static_cast<uintptr_t>(0xDEADBEEF));

// AddRef answering 2 proves that the object arrived with exactly one reference, and the last
// Release must bring it to 0.
TEST(ServiceFactory, MakesEachServiceKindWithOneReference) {
    for (const IID* iid : {&IID_IApplicationDetailService, &IID_IReservedService}) {
        void* object = kSentinel;
        ASSERT_EQ(appdetail::CreateService(iid, &object), S_OK);
        ASSERT_NE(object, kSentinel);
        // The factory returns an untyped pointer to the primary interface, which begins with the
        // IUnknown methods, so this cast is valid for either kind.
        auto* service = static_cast<IUnknown*>(object);
        EXPECT_EQ(service->AddRef(), 2u);
        EXPECT_EQ(service->Release(), 1u);
        EXPECT_EQ(service->Release(), 0u);
    }
}

TEST(ServiceFactory, RefusesOtherIdsAndLeavesTheOutValueAlone) {
    const IID* refused[] = {&IID_IUnknown,           &IID_IServiceContext, &IID_IRecordCollection,
                            &IID_IApplicationDetail, &IID_IInstallPackage, &IID_IInstallPackageEx};
    for (const IID* iid : refused) {
        void* object = kSentinel;
        EXPECT_EQ(appdetail::CreateService(iid, &object), E_NOINTERFACE);
        EXPECT_EQ(object, kSentinel);
    }
}

TEST(ServiceFactory, NullOutAddressIsEPointerForEveryId) {
    // IUnknown is refused when the out address is good, so E_POINTER for it shows that the address
    // is checked before the ID.
    for (const IID* iid : {&IID_IApplicationDetailService, &IID_IReservedService, &IID_IUnknown}) {
        EXPECT_EQ(appdetail::CreateService(iid, nullptr), E_POINTER);
    }
}

// One question to a fresh service: which kind to make, which ID to ask it for, and the answer due.
struct QueryCase {
    // Also becomes part of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* label;
    const IID* service;
    const IID* asked;
    HRESULT expected;
};

// Names the case in failure messages; gtest's fallback would print the raw
// bytes of the struct, padding included, which nobody wrote.
void PrintTo(const QueryCase& c, std::ostream* out) {
    *out << c.label;
}

class ServiceQueryInterface : public ::testing::TestWithParam<QueryCase> {};

// Each case makes its own service, so the expected counts are exact: 2 after a successful query
// and 1 after a refusal.
TEST_P(ServiceQueryInterface, AnswersItsOwnRule) {
    const QueryCase& c = GetParam();
    void* object = nullptr;
    ASSERT_EQ(appdetail::CreateService(c.service, &object), S_OK);
    auto* primary = static_cast<IUnknown*>(object);
    void* answer = kSentinel;
    EXPECT_EQ(primary->QueryInterface(*c.asked, &answer), c.expected);
    if (c.expected == S_OK) {
        EXPECT_REF(primary, 2u) << "a successful query adds exactly one reference";
        // The answer may be the context part, yet releasing through it lowers the same count,
        // which is why the final Release on the primary gives 0.
        static_cast<IUnknown*>(answer)->Release();
    } else {
        EXPECT_EQ(answer, kSentinel) << "a refused query writes nothing";
        EXPECT_REF(primary, 1u);
    }
    EXPECT_EQ(primary->Release(), 0u);
}

// Each kind answers for its own interface, the context and IUnknown, and refuses the other kind's
// interface and the record collection.
INSTANTIATE_TEST_SUITE_P(
    Rules, ServiceQueryInterface,
    ::testing::Values(
        QueryCase{"detail_service", &IID_IApplicationDetailService, &IID_IApplicationDetailService, S_OK},
        QueryCase{"detail_context", &IID_IApplicationDetailService, &IID_IServiceContext, S_OK},
        QueryCase{"detail_unknown", &IID_IApplicationDetailService, &IID_IUnknown, S_OK},
        QueryCase{"detail_reserved", &IID_IApplicationDetailService, &IID_IReservedService, E_NOINTERFACE},
        QueryCase{"detail_collection", &IID_IApplicationDetailService, &IID_IRecordCollection, E_NOINTERFACE},
        QueryCase{"reserved_reserved", &IID_IReservedService, &IID_IReservedService, S_OK},
        QueryCase{"reserved_context", &IID_IReservedService, &IID_IServiceContext, S_OK},
        QueryCase{"reserved_unknown", &IID_IReservedService, &IID_IUnknown, S_OK},
        QueryCase{"reserved_detail", &IID_IReservedService, &IID_IApplicationDetailService, E_NOINTERFACE},
        QueryCase{"reserved_collection", &IID_IReservedService, &IID_IRecordCollection, E_NOINTERFACE}),
    [](const ::testing::TestParamInfo<QueryCase>& info) { return std::string(info.param.label); });

TEST(ServiceQueryInterfaceRule, NullOutAddressIsEPointerAndTheCountStays) {
    void* object = nullptr;
    ASSERT_EQ(appdetail::CreateService(&IID_IApplicationDetailService, &object), S_OK);
    auto* service = static_cast<IUnknown*>(object);
    EXPECT_EQ(service->QueryInterface(IID_IUnknown, nullptr), E_POINTER);
    // A refused call must not have raised the count first, or the object would never be freed.
    EXPECT_REF(service, 1u);
    service->Release();
}

// Walks from the primary pointer to the context and back, which must end at the address the
// factory gave.
TEST(ServiceQueryInterfaceRule, ContextLeadsBackToTheFactorysPointer) {
    void* object = nullptr;
    ASSERT_EQ(appdetail::CreateService(&IID_IApplicationDetailService, &object), S_OK);
    auto* service = static_cast<IApplicationDetailService*>(object);
    IServiceContext* context = nullptr;
    ASSERT_EQ(service->QueryInterface(IID_IServiceContext, reinterpret_cast<void**>(&context)), S_OK);
    // Both sides are compared as untyped pointers, so no conversion between interface types
    // adjusts an address.
    EXPECT_NE(static_cast<void*>(context), object) << "the context is a part of its own";
    void* back = nullptr;
    ASSERT_EQ(context->QueryInterface(IID_IApplicationDetailService, &back), S_OK);
    EXPECT_EQ(back, object);
    // Three references are held: the factory's, the context's and the one behind back.
    EXPECT_REF(service, 3u) << "risen by two";
    void* unknown = nullptr;
    ASSERT_EQ(context->QueryInterface(IID_IUnknown, &unknown), S_OK);
    EXPECT_EQ(unknown, object) << "IUnknown through the context is the primary pointer";
    static_cast<IUnknown*>(unknown)->Release();
    static_cast<IUnknown*>(back)->Release();
    // The last reference goes through the context part: one count, one destruction.
    EXPECT_EQ(service->Release(), 1u);
    // The count is shared, so the context pointer stays usable after the service pointer was
    // released and is the one that ends the object.
    EXPECT_EQ(context->Release(), 0u);
}

TEST(ReservedService, QueryRecordsAnswersSOkAndWritesNothing) {
    void* object = nullptr;
    ASSERT_EQ(appdetail::CreateService(&IID_IReservedService, &object), S_OK);
    auto* service = static_cast<IReservedService*>(object);
    void* records = kSentinel;
    EXPECT_EQ(service->QueryRecords(1, 2, 3, &records, 5), S_OK);
    EXPECT_EQ(records, kSentinel);
    // The null address is accepted because the method does not write to it, so a caller cannot
    // take S_OK to mean that records was filled.
    EXPECT_EQ(service->QueryRecords(0, 0, 0, nullptr, 0), S_OK);
    EXPECT_REF(service, 1u);
    service->Release();
}

TEST(ServiceDestruction, UnconfiguredServiceCallsNothingOnTheHost) {
    // The fakes fail the test on any unexpected call; here there is nothing
    // to call at all, so destruction must simply succeed.
    void* object = nullptr;
    ASSERT_EQ(appdetail::CreateService(&IID_IApplicationDetailService, &object), S_OK);
    EXPECT_EQ(static_cast<IUnknown*>(object)->Release(), 0u);
}

TEST(ServiceDestruction, GivesBackOneReferenceEachDatabaseFirstThenSink) {
    for (const IID* kind : {&IID_IApplicationDetailService, &IID_IReservedService}) {
        std::vector<std::string> events;
        FakeDatabase db;
        FakeSink sink;
        db.SetEventLog(&events);
        sink.SetEventLog(&events);
        void* object = nullptr;
        ASSERT_EQ(appdetail::CreateService(kind, &object), S_OK);
        IServiceContext* context = nullptr;
        ASSERT_EQ(
            static_cast<IUnknown*>(object)->QueryInterface(IID_IServiceContext, reinterpret_cast<void**>(&context)),
            S_OK);
        uint32_t optional = 7;
        context->SetOptionalValue(&optional);
        context->SetNotificationSink(&sink);
        context->SetDatabase(&db);
        EXPECT_EQ(context->Release(), 1u);
        events.clear();
        EXPECT_EQ(static_cast<IUnknown*>(object)->Release(), 0u);
        EXPECT_EQ(events, (std::vector<std::string>{"database.Release", "sink.Release"}));
        EXPECT_EQ(db.refs(), 0);
        EXPECT_EQ(sink.refs(), 1);
    }
}

}  // namespace
