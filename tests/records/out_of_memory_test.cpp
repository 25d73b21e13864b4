// What the records do when the module's allocator fails: Append adds nothing
// and takes no reference, a text setter leaves its value absent, and nothing
// is leaked. Built over the test allocator (support/test_allocator).
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "fake_item.h"
#include "records/application_detail_record.h"
#include "records/record_collection.h"
#include "support/test_allocator.h"

namespace {

using appdetail::ApplicationDetailRecord;
using appdetail::InstallPackageCollection;
using appdetail::MakeObject;
using testing_support::AllocationScope;
using testing_support::OutstandingAllocations;
using testing_support::FakeItem;

TEST(OutOfMemory, AppendThatCannotGrowAddsNothingAndTakesNoReference) {
    const int64_t liveBefore = OutstandingAllocations();
    std::vector<std::string> releases;
    std::deque<FakeItem> items;
    for (int i = 0; i < 4; ++i) items.emplace_back(std::to_string(i), &releases);

    InstallPackageCollection* collection = MakeObject<InstallPackageCollection>();
    ASSERT_NE(collection, nullptr);
    // Fails each growth the four appends need, then lets it through: the
    // storage grows at least for the first item and for a later one.
    int refusals = 0;
    for (FakeItem& item : items) {
        const int32_t grows = [&] {
            AllocationScope faults(1, true);
            bool appended = collection->Append(&item);
            EXPECT_EQ(appended, faults.failures() == 0);
            return faults.failures();
        }();
        if (grows > 0) {
            SCOPED_TRACE("growth refused");
            ++refusals;
            EXPECT_EQ(item.addRefs(), 0) << "no reference taken";
            EXPECT_EQ(item.refs(), 1);
            ASSERT_TRUE(collection->Append(&item));
        }
        EXPECT_EQ(item.refs(), 2);
    }
    EXPECT_GE(refusals, 2) << "growth was refused on an empty and on a filled collection";
    EXPECT_EQ(collection->size(), 4u);

    // The walk is whole and in order despite the refusals.
    for (FakeItem& item : items) {
        IUnknown* out = nullptr;
        ASSERT_EQ(collection->Next(&out), S_OK);
        EXPECT_EQ(out, static_cast<IUnknown*>(&item));
        out->Release();
    }
    releases.clear();
    EXPECT_EQ(collection->Release(), 0u);
    EXPECT_EQ(releases, (std::vector<std::string>{"0", "1", "2", "3"}));
    EXPECT_EQ(OutstandingAllocations(), liveBefore);
}

TEST(OutOfMemory, NoMemoryForTheObjectMeansNoObject) {
    AllocationScope faults(1, true);
    EXPECT_EQ(MakeObject<InstallPackageCollection>(), nullptr);
    EXPECT_EQ(MakeObject<ApplicationDetailRecord>(), nullptr);
    EXPECT_EQ(faults.failures(), 2);
}

TEST(OutOfMemory, ATextSetterThatCannotCopyLeavesTheValueAbsent) {
    const int64_t liveBefore = OutstandingAllocations();
    ApplicationDetailRecord* record = MakeObject<ApplicationDetailRecord>();
    ASSERT_NE(record, nullptr);
    record->SetName(AD_TEXT("an earlier name, long enough to need the heap"));
    {
        AllocationScope faults(1, true);
        record->SetName(AD_TEXT("a later name that is longer still and needs a new block"));
        EXPECT_EQ(faults.failures(), 1);
    }
    uint32_t length = 0xDEADBEEF;
    EXPECT_EQ(record->GetName(nullptr, 0, &length), E_FAIL) << "neither the earlier nor the later text";
    EXPECT_EQ(length, 0xDEADBEEFu);

    record->SetName(AD_TEXT("abc"));
    EXPECT_EQ(record->GetName(nullptr, 0, &length), S_OK) << "a later setter call works again";
    EXPECT_EQ(length, 3u);
    EXPECT_EQ(record->Release(), 0u);
    EXPECT_EQ(OutstandingAllocations(), liveBefore);
}

}  // namespace
