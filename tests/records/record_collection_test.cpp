// RecordCollection: the walk rules of GetCount/First/Next, one reference per
// hand-out, what destruction gives back and in which order, the hand-back to a
// caller, QueryInterface, and the same behaviour through raw vtable slots.
#include "records/record_collection.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "fake_item.h"
#include "records/application_detail_record.h"
#include "support/expect_ref.h"
#include "support/fake_host_database.h"
#include "support/raw_slots.h"

namespace {

using appdetail::ApplicationDetailCollection;
using appdetail::ApplicationDetailRecord;
using appdetail::InstallPackageCollection;
using appdetail::MakeObject;
using testing_support::CallSlot;
using testing_support::FakeDatabase;
using testing_support::FakeItem;

// A non-null marker that is never dereferenced. It tells "set to null", as at the end of a walk,
// from "not written", as after a failure.
IUnknown* const kSentinel = reinterpret_cast<IUnknown*>(static_cast<uintptr_t>(0xDEADBEEF));

// IRecordCollection slots, from its binary contract.
enum : int { kGetCount = 3, kFirst = 4, kNext = 5 };

// A collection of `n` fake items, each appended once; the test keeps its own
// reference on every item (refs 1) and the collection holds one more.
class FilledCollection {
public:
    // Names each item after its index, so the release log can be compared with the order of
    // appending. The checks are EXPECT because gtest's fatal ASSERT macros cannot be used in a
    // constructor.
    explicit FilledCollection(int n) : collection(MakeObject<InstallPackageCollection>()) {
        for (int i = 0; i < n; ++i) {
            items.emplace_back(std::to_string(i), &releases);
            EXPECT_TRUE(collection->Append(&items.back()));
            EXPECT_EQ(items.back().refs(), 2) << "Append takes one reference";
        }
    }

    // Declared before `items`, so it is destroyed after them; the items hold a pointer to this
    // log.
    std::vector<std::string> releases;
    std::deque<FakeItem> items;  // stable addresses
    // A raw pointer that nothing here releases. The test must release it or hand it on while this
    // object is alive, because the collection gives its references back to `items`.
    InstallPackageCollection* collection;
};

enum class Call { First, Next };
struct Step {
    Call call;
    int item;  // the item handed out with S_OK, or -1 for S_FALSE and null
};
// One scripted walk. Its steps run in order on a single collection, so each step starts from the
// cursor the previous one left.
struct WalkCase {
    const char* label;
    int items;
    std::vector<Step> steps;
};

// The rules behind the table: Next hands out the item at the cursor and moves on by one, and at
// the end it stays there. First hands out item 0 and leaves the cursor on item 1. In the last
// walk, Next, Next, First, Next therefore give 0, 1, 0, 1.
const WalkCase kWalks[] = {
    {"empty: First and Next find nothing", 0, {{Call::First, -1}, {Call::Next, -1}, {Call::Next, -1}}},
    {"one: First, then Next is past the end", 1, {{Call::First, 0}, {Call::Next, -1}, {Call::Next, -1}}},
    {"one: Next alone starts at item 0", 1, {{Call::Next, 0}, {Call::Next, -1}}},
    {"three: Next alone walks all, stays at the end, First rewinds",
     3,
     {{Call::Next, 0},
      {Call::Next, 1},
      {Call::Next, 2},
      {Call::Next, -1},
      {Call::Next, -1},
      {Call::First, 0},
      {Call::Next, 1}}},
    {"three: First then Next visits each once",
     3,
     {{Call::First, 0}, {Call::Next, 1}, {Call::Next, 2}, {Call::Next, -1}}},
    {"three: First twice hands out item 0 both times", 3, {{Call::First, 0}, {Call::First, 0}, {Call::Next, 1}}},
    {"three: First in mid-walk rewinds",
     3,
     {{Call::Next, 0}, {Call::Next, 1}, {Call::First, 0}, {Call::Next, 1}, {Call::Next, 2}, {Call::Next, -1}}},
};

TEST(RecordCollection, WalksFollowTheCursorRulesWithOneReferencePerHandOut) {
    for (const WalkCase& walk : kWalks) {
        SCOPED_TRACE(walk.label);
        FilledCollection filled(walk.items);
        InstallPackageCollection* collection = filled.collection;
        for (size_t s = 0; s < walk.steps.size(); ++s) {
            const Step& step = walk.steps[s];
            SCOPED_TRACE("step " + std::to_string(s));
            // Counts taken before the call let the step check every item: the one handed out gains
            // exactly one reference and the others none. A step that finds nothing has item -1,
            // which matches no index.
            std::vector<int> before;
            for (const FakeItem& item : filled.items) before.push_back(item.refs());

            IUnknown* out = kSentinel;
            HRESULT result = step.call == Call::First ? collection->First(&out) : collection->Next(&out);
            for (int i = 0; i < walk.items; ++i) {
                EXPECT_EQ(filled.items[i].refs(), before[i] + (i == step.item ? 1 : 0)) << "item " << i;
            }
            if (step.item < 0) {
                EXPECT_EQ(result, S_FALSE);
                EXPECT_EQ(out, nullptr);
            } else {
                EXPECT_EQ(result, S_OK);
                EXPECT_EQ(out, static_cast<IUnknown*>(&filled.items[step.item]));
                // Returns the hand-out, so that at the end only the collection's and the test's
                // own references remain.
                if (out != nullptr && out != kSentinel) out->Release();
            }
            // Asked after every step on purpose: if GetCount moved the cursor, the next step would
            // get the wrong item.
            uint32_t count = 0xDEADBEEF;
            EXPECT_EQ(collection->GetCount(&count), S_OK) << "GetCount leaves the cursor alone";
            EXPECT_EQ(count, static_cast<uint32_t>(walk.items));
        }

        // Drops what the steps logged, so that only the releases made by the destruction are
        // compared.
        filled.releases.clear();
        EXPECT_EQ(collection->Release(), 0u);
        std::vector<std::string> expected;
        for (int i = 0; i < walk.items; ++i) expected.push_back(std::to_string(i));
        EXPECT_EQ(filled.releases, expected) << "destruction releases each item once, first to last";
        // The one left is the test's own reference.
        for (const FakeItem& item : filled.items) EXPECT_EQ(item.refs(), 1);
    }
}

TEST(RecordCollection, NullOutAddressesAreEPointerAndMoveNothing) {
    FilledCollection filled(2);
    InstallPackageCollection* collection = filled.collection;
    EXPECT_EQ(collection->GetCount(nullptr), E_POINTER);
    EXPECT_EQ(collection->Next(nullptr), E_POINTER);
    EXPECT_EQ(collection->First(nullptr), E_POINTER);
    EXPECT_EQ(filled.items[0].refs(), 2);
    // Had one of the refused calls moved the cursor past item 0, this Next would give item 1.
    IUnknown* out = nullptr;
    ASSERT_EQ(collection->Next(&out), S_OK);
    EXPECT_EQ(out, static_cast<IUnknown*>(&filled.items[0])) << "the cursor is still on item 0";
    out->Release();
    collection->Release();

    // With no items the address is still checked first: the answer is E_POINTER, not the S_FALSE
    // of an exhausted walk.
    InstallPackageCollection* empty = MakeObject<InstallPackageCollection>();
    EXPECT_EQ(empty->First(nullptr), E_POINTER);
    EXPECT_EQ(empty->Next(nullptr), E_POINTER);
    empty->Release();
}

// An exception from an item stops at the boundary: E_FAIL, the out address
// untouched, no reference taken, the cursor where it was.
TEST(RecordCollection, AnItemThatThrowsIsEFailAndMovesNothing) {
    FilledCollection filled(2);
    InstallPackageCollection* collection = filled.collection;
    filled.items[0].ThrowOnQuery();
    // First and Next have the same signature, so one loop can run both through member pointers and
    // hold them to the same rules.
    for (auto call : {&InstallPackageCollection::First, &InstallPackageCollection::Next}) {
        IUnknown* out = kSentinel;
        EXPECT_EQ((collection->*call)(&out), E_FAIL);
        EXPECT_EQ(out, kSentinel);
        EXPECT_EQ(filled.items[0].refs(), 2);
    }
    filled.items[0].ThrowOnQuery(false);
    IUnknown* out = nullptr;
    ASSERT_EQ(collection->Next(&out), S_OK);
    EXPECT_EQ(out, static_cast<IUnknown*>(&filled.items[0])) << "the cursor is still on item 0";
    out->Release();
    // The same failure again with the cursor on item 1, since a failure at the start could not
    // tell "not moved" from "reset to the beginning".
    filled.items[1].ThrowOnQuery();
    EXPECT_EQ(collection->Next(&out), E_FAIL);
    filled.items[1].ThrowOnQuery(false);
    ASSERT_EQ(collection->Next(&out), S_OK);
    EXPECT_EQ(out, static_cast<IUnknown*>(&filled.items[1])) << "the failed Next did not move the cursor";
    out->Release();
    EXPECT_EQ(collection->Release(), 0u);
    EXPECT_EQ(filled.items[0].refs(), 1);
    EXPECT_EQ(filled.items[1].refs(), 1);
}

// A refused item is not counted either: the size stays 0, so no walk can come upon a null entry.
TEST(RecordCollection, AppendRefusesANullItem) {
    InstallPackageCollection* collection = MakeObject<InstallPackageCollection>();
    EXPECT_FALSE(collection->Append(nullptr));
    EXPECT_EQ(collection->size(), 0u);
    collection->Release();
}

TEST(RecordCollection, AnswersIRecordCollectionAndIUnknownOnlyWithOnePointer) {
    FilledCollection filled(1);
    InstallPackageCollection* collection = filled.collection;
    IRecordCollection* primary = collection;

    void* asCollection = nullptr;
    ASSERT_EQ(collection->QueryInterface(IID_IRecordCollection, &asCollection), S_OK);
    void* asUnknown = nullptr;
    ASSERT_EQ(collection->QueryInterface(IID_IUnknown, &asUnknown), S_OK);
    EXPECT_EQ(asCollection, static_cast<void*>(primary));
    EXPECT_EQ(asUnknown, asCollection);
    // The three are the reference from creation and one for each of the two answers.
    EXPECT_REF(primary, 3u) << "each answer adds one reference";

    // These belong to the records or to other objects. A refusal leaves the out pointer alone, and
    // the count of 3 checked after the loop shows that it adds no reference.
    for (const IID* refused : {&IID_IApplicationDetail, &IID_IInstallPackage, &IID_IServiceContext}) {
        void* untouched = kSentinel;
        EXPECT_EQ(collection->QueryInterface(*refused, &untouched), E_NOINTERFACE);
        EXPECT_EQ(untouched, kSentinel);
    }
    EXPECT_EQ(collection->QueryInterface(IID_IUnknown, nullptr), E_POINTER);
    EXPECT_REF(primary, 3u);

    static_cast<IUnknown*>(asUnknown)->Release();
    static_cast<IUnknown*>(asCollection)->Release();
    EXPECT_EQ(collection->Release(), 0u);
    EXPECT_EQ(filled.items[0].refs(), 1);
}

TEST(RecordCollection, HandBackLeavesTheCallerTheOnlyReference) {
    FilledCollection filled(2);
    // The cast goes through void* because the marker is a bare address and not an object with a
    // base to convert from.
    IRecordCollection* out = static_cast<IRecordCollection*>(static_cast<void*>(kSentinel));
    EXPECT_EQ(appdetail::HandCollectionToCaller(filled.collection, &out), S_OK);
    EXPECT_EQ(out, static_cast<IRecordCollection*>(filled.collection));
    // The creator's reference passes to the caller instead of a second one being added, so the
    // count is 1 and the caller's single Release destroys the collection.
    EXPECT_REF(out, 1u);
    filled.releases.clear();
    EXPECT_EQ(out->Release(), 0u);
    EXPECT_EQ(filled.releases, (std::vector<std::string>{"0", "1"}));
}

TEST(RecordCollection, HandBackWithoutAnOutAddressDestroysTheCollection) {
    FilledCollection filled(1);
    // The collection is consumed even on failure. `filled.collection` dangles after this call and
    // must not be released again.
    EXPECT_EQ(appdetail::HandCollectionToCaller(filled.collection, nullptr), E_POINTER);
    EXPECT_EQ(filled.items[0].refs(), 1) << "the collection went and gave its item back";
}

// Real records: a hand-out is the record's own IUnknown, and a record the host
// still holds outlives the collection.
class RecordItems : public ::testing::Test {
protected:
    // Builds two real records, each with its own database. There is no TearDown, so each test has
    // to release collection_ itself.
    void SetUp() override {
        collection_ = MakeObject<ApplicationDetailCollection>();
        ASSERT_NE(collection_, nullptr);
        for (FakeDatabase& db : databases_) {
            ApplicationDetailRecord* record = MakeObject<ApplicationDetailRecord>();
            ASSERT_NE(record, nullptr);
            static_cast<IServiceContext*>(record)->SetDatabase(&db);
            ASSERT_TRUE(collection_->Append(record));
            // Creation gives the record one reference and Append a second; dropping the creator's
            // leaves the record's life to the collection.
            EXPECT_EQ(record->Release(), 1u) << "the collection holds the only reference";
            // Kept without a reference, for comparing pointers. An entry is valid only while the
            // collection or a hand-out keeps its record alive.
            records_.push_back(record);
        }
    }

    ApplicationDetailCollection* collection_ = nullptr;
    FakeDatabase databases_[2];  // one per record: its Release shows the record's end
    std::vector<ApplicationDetailRecord*> records_;
};

TEST_F(RecordItems, HandOutIsTheRecordsOwnIUnknownWithOneMoreReference) {
    IUnknown* first = nullptr;
    ASSERT_EQ(collection_->First(&first), S_OK);
    // One reference is the collection's and one is this hand-out's.
    EXPECT_REF(first, 2u);
    void* own = nullptr;
    ASSERT_EQ(records_[0]->QueryInterface(IID_IUnknown, &own), S_OK);
    EXPECT_EQ(own, static_cast<void*>(first));
    static_cast<IUnknown*>(own)->Release();

    void* detail = nullptr;
    ASSERT_EQ(first->QueryInterface(IID_IApplicationDetail, &detail), S_OK);
    EXPECT_EQ(detail, static_cast<void*>(static_cast<IApplicationDetail*>(records_[0])));
    // Collection, `first` and `detail`: the interfaces of a record share one count, so a query
    // through one of them shows in the others.
    EXPECT_REF(first, 3u);
    static_cast<IUnknown*>(detail)->Release();

    IUnknown* again = nullptr;
    ASSERT_EQ(collection_->First(&again), S_OK);
    EXPECT_EQ(again, first);
    EXPECT_REF(first, 3u) << "a second hand-out, a second reference";
    again->Release();
    first->Release();
    collection_->Release();
    // A record gives its database back when it is destroyed, so one release on each database shows
    // that both records ended, and ended once.
    EXPECT_EQ(databases_[0].releases(), 1);
    EXPECT_EQ(databases_[1].releases(), 1);
}

TEST_F(RecordItems, ARecordHeldByTheHostOutlivesTheCollection) {
    IUnknown* first = nullptr;
    IUnknown* second = nullptr;
    ASSERT_EQ(collection_->Next(&first), S_OK);
    ASSERT_EQ(collection_->Next(&second), S_OK);
    // The cast names IApplicationDetail as the path to IUnknown, since that is the base whose
    // pointer the record answers as its identity.
    ASSERT_EQ(second, static_cast<IUnknown*>(static_cast<IApplicationDetail*>(records_[1])));
    first->Release();  // the host keeps only the second record

    // Record 0 now has only the collection's reference and goes with it. Record 1 had two, so it
    // drops to the host's one and lives on.
    EXPECT_EQ(collection_->Release(), 0u);
    EXPECT_EQ(databases_[0].releases(), 1) << "the record nobody holds went with the collection";
    EXPECT_EQ(databases_[1].releases(), 0) << "the held record is alive";
    EXPECT_REF(second, 1u) << "one reference fewer: the host's only";
    EXPECT_EQ(second->Release(), 0u);
    EXPECT_EQ(databases_[1].releases(), 1);
}

// Through raw slots, as a host compiled elsewhere calls it.
TEST(RecordCollectionSlots, CountFirstNextAndTheSharedCount) {
    // The hand-back passes on the single reference, so the counts at the end of this test start
    // from 1.
    FilledCollection filled(2);
    IRecordCollection* handed = nullptr;
    ASSERT_EQ(appdetail::HandCollectionToCaller(filled.collection, &handed), S_OK);
    const void* object = handed;

    uint32_t count = 0xDEADBEEF;
    EXPECT_EQ(CallSlot<HRESULT>(object, kGetCount, &count), S_OK);
    EXPECT_EQ(count, 2u);
    IUnknown* item = kSentinel;
    EXPECT_EQ(CallSlot<HRESULT>(object, kNext, &item), S_OK);
    EXPECT_EQ(item, static_cast<IUnknown*>(&filled.items[0]));
    // The first Next moved the cursor to item 1. First hands out item 0 again and leaves the
    // cursor there, so the Next after it gives item 1.
    EXPECT_EQ(CallSlot<HRESULT>(object, kFirst, &item), S_OK);
    EXPECT_EQ(item, static_cast<IUnknown*>(&filled.items[0]));
    EXPECT_EQ(CallSlot<HRESULT>(object, kNext, &item), S_OK);
    EXPECT_EQ(item, static_cast<IUnknown*>(&filled.items[1]));
    EXPECT_EQ(CallSlot<HRESULT>(object, kNext, &item), S_FALSE);
    EXPECT_EQ(item, nullptr);
    EXPECT_EQ(filled.items[0].refs(), 4) << "test, collection and two hand-outs";
    // Test, collection and its single hand-out.
    EXPECT_EQ(filled.items[1].refs(), 3);

    void* unknown = nullptr;
    ASSERT_EQ(testing_support::RawQueryInterface(object, IID_IUnknown, &unknown), S_OK);
    EXPECT_EQ(unknown, object);
    // One from the hand-back, one from the query above and this one make 3. The three releases
    // below bring the count to 0 through either pointer, as both are the same address.
    EXPECT_EQ(testing_support::RawAddRef(object), 3u);
    EXPECT_EQ(testing_support::RawRelease(unknown), 2u);
    EXPECT_EQ(testing_support::RawRelease(object), 1u);
    filled.releases.clear();
    EXPECT_EQ(testing_support::RawRelease(object), 0u);
    EXPECT_EQ(filled.releases, (std::vector<std::string>{"0", "1"}));
}

}  // namespace
