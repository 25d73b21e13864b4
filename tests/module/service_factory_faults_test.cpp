// The factory and the service context when the module's allocations fail.
#include <gtest/gtest.h>

#include "appdetail/appdetail.h"
#include "module/service_factory.h"
#include "support/test_allocator.h"

namespace {

using testing_support::AllocationScope;
using testing_support::OutstandingAllocations;

// Never followed, only compared, to show that a failed call did not write the out value.
void* const kSentinel = reinterpret_cast<void*>(static_cast<uintptr_t>(0xDEADBEEF));

TEST(ServiceFactoryFaults, NoMemoryForTheObjectIsEOutOfMemoryAndLeavesNothing) {
    for (const IID* iid : {&IID_IApplicationDetailService, &IID_IReservedService}) {
        // Taken afresh for each kind, so what one pass leaves cannot distort the next.
        const int64_t before = OutstandingAllocations();
        void* object = kSentinel;
        {
            // Makes the first allocation in the scope fail. Exactly one failure is expected, so
            // the factory neither retries nor tries to allocate anything further.
            AllocationScope failing(1, false);
            EXPECT_EQ(appdetail::CreateService(iid, &object), E_OUTOFMEMORY);
            EXPECT_EQ(failing.failures(), 1);
        }
        EXPECT_EQ(object, kSentinel) << "the out value is left as it was";
        EXPECT_EQ(OutstandingAllocations(), before) << "no object left behind";
    }
}

TEST(ServiceContextFaults, OptionalValueThatCannotBeCopiedIsEFailAndHoldsNone) {
    void* object = nullptr;
    ASSERT_EQ(appdetail::CreateService(&IID_IApplicationDetailService, &object), S_OK);
    IServiceContext* context = nullptr;
    ASSERT_EQ(static_cast<IUnknown*>(object)->QueryInterface(IID_IServiceContext, reinterpret_cast<void**>(&context)),
              S_OK);
    uint32_t value = 5;
    ASSERT_EQ(context->SetOptionalValue(&value), S_OK);
    // This baseline includes the service and its stored copy, which the later minus 1 and minus 2
    // are measured from.
    const int64_t withCopy = OutstandingAllocations();
    {
        AllocationScope failing(1, false);
        EXPECT_EQ(context->SetOptionalValue(&value), E_FAIL);
    }
    // A failed call does not keep the old value: the count drops by one although nothing new was
    // stored.
    EXPECT_EQ(OutstandingAllocations(), withCopy - 1) << "the earlier copy is freed: no optional value is held";
    EXPECT_EQ(context->SetOptionalValue(&value), S_OK) << "a later call stores a copy again";
    context->Release();
    EXPECT_EQ(static_cast<IUnknown*>(object)->Release(), 0u);
    // The repeated call brought the count back to withCopy; the last Release then frees two
    // blocks, the copy and the service.
    EXPECT_EQ(OutstandingAllocations(), withCopy - 2) << "the service and its copy are gone";
}

}  // namespace
