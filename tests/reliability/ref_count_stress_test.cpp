// Reference counts under contention: 8 threads each add and release 100,000
// references through every interface part of shared objects (a service's
// two parts, a package record's two parts, a collection), while the test
// lets go of its own references; each object's last Release, wherever it
// lands, must answer 0 exactly once and destroy the object exactly once.
// Built natively, for Windows, and under ThreadSanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "module/service_factory.h"
#include "records/install_package_record.h"
#include "records/record_collection.h"
#include "support/fake_host_database.h"
#include "support/test_allocator.h"

namespace {

using appdetail::InstallPackageCollection;
using appdetail::InstallPackageRecord;
using appdetail::MakeObject;
using testing_support::FakeDatabase;
using testing_support::OutstandingAllocations;

constexpr int kThreads = 8;
constexpr int kPairs = 100000;

// One interface part of a shared object, and how often a Release through
// any part of that object answered 0.
struct Part {
    IUnknown* part;
    std::atomic<int>* zeros;
};

TEST(RefCountStress, TheLastReleaseThroughAnyPartDestroysOnce) {
    const int64_t outstandingBefore = OutstandingAllocations();
    FakeDatabase db;  // the service gives its one reference back when destroyed

    void* object = nullptr;
    ASSERT_EQ(appdetail::CreateService(&IID_IApplicationDetailService, &object), S_OK);
    IUnknown* service = static_cast<IApplicationDetailService*>(object);
    IServiceContext* context = nullptr;
    ASSERT_EQ(service->QueryInterface(IID_IServiceContext, reinterpret_cast<void**>(&context)), S_OK);
    context->SetDatabase(&db);

    InstallPackageRecord* record = MakeObject<InstallPackageRecord>();
    ASSERT_NE(record, nullptr);
    IInstallPackageEx* recordEx = nullptr;
    ASSERT_EQ(record->QueryInterface(IID_IInstallPackageEx, reinterpret_cast<void**>(&recordEx)), S_OK);

    InstallPackageCollection* collection = MakeObject<InstallPackageCollection>();
    ASSERT_NE(collection, nullptr);
    InstallPackageRecord* item = MakeObject<InstallPackageRecord>();
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(collection->Append(item));
    item->Release();  // the collection holds the item's only reference

    std::atomic<int> serviceZeros{0}, recordZeros{0}, collectionZeros{0};
    const std::vector<Part> parts = {
        {service, &serviceZeros},
        {context, &serviceZeros},
        {static_cast<IInstallPackage*>(record), &recordZeros},
        {recordEx, &recordZeros},
        {static_cast<IRecordCollection*>(collection), &collectionZeros},
    };
    // The test holds one reference per part (the service's and the record's
    // two each); every thread gets one more per object, given back at its
    // end through a part that depends on the thread.
    for (int t = 0; t < kThreads; ++t) {
        service->AddRef();
        record->AddRef();
        collection->AddRef();
    }

    std::atomic<int> belowOne{0};  // an AddRef or a mid-loop Release that saw the object nearly gone
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            while (!go.load(std::memory_order_acquire)) std::this_thread::yield();
            for (int i = 0; i < kPairs; ++i) {
                const Part& part = parts[static_cast<size_t>(i + t) % parts.size()];
                if (part.part->AddRef() < 2) ++belowOne;
                if (part.part->Release() < 1) ++belowOne;
            }
            // The thread's own references: the service through either part,
            // the record through either part, the collection.
            for (size_t p : {size_t(t % 2), size_t(2 + t % 2), size_t(4)}) {
                if (parts[p].part->Release() == 0) ++*parts[p].zeros;
            }
        });
    }
    go.store(true, std::memory_order_release);
    // The test's own references go while the threads run.
    for (const Part& part : parts)
        if (part.part->Release() == 0) ++*part.zeros;
    for (std::thread& thread : threads) thread.join();

    EXPECT_EQ(belowOne.load(), 0) << "a reference held elsewhere kept every count above it";
    EXPECT_EQ(serviceZeros.load(), 1);
    EXPECT_EQ(recordZeros.load(), 1);
    EXPECT_EQ(collectionZeros.load(), 1);
    EXPECT_EQ(db.refs(), 0) << "the service was destroyed and gave its database back once";
    EXPECT_EQ(db.releases(), 1);
    EXPECT_EQ(OutstandingAllocations(), outstandingBefore) << "every object and the collection's storage freed";
}

}  // namespace
