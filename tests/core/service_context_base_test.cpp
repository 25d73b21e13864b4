// The service context as every service and record carries it: the settings,
// who owns which host reference, and the order they are given back in.
#include "core/service_context_base.h"

#include <gtest/gtest.h>

#include "support/fake_host_database.h"
#include "support/fake_notification_sink.h"

namespace {

using appdetail::ServiceContextBase;
using testing_support::FakeDatabase;
using testing_support::FakeSink;

// ServiceContextBase is only ever a base; this exposes what it stores.
class ContextProbe final : public ServiceContextBase {
public:
    using ServiceContextBase::clientTag;
    using ServiceContextBase::database;
    using ServiceContextBase::detailTableNumber;
    using ServiceContextBase::firstHostValue;
    using ServiceContextBase::optionalValue;
    using ServiceContextBase::secondHostValue;
    using ServiceContextBase::sink;

private:
    // Private, so a test cannot put a probe on the stack or delete it: it comes from MakeObject
    // and goes by Release.
    ~ContextProbe() override = default;
};

// Holds for a context on which no setter has been called.
TEST(ServiceContextBase, StartsWithEverySettingZeroOrNull) {
    ContextProbe* context = appdetail::MakeObject<ContextProbe>();
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(context->firstHostValue(), 0u);
    EXPECT_EQ(context->secondHostValue(), 0u);
    EXPECT_EQ(context->clientTag(), 0u);
    EXPECT_EQ(context->detailTableNumber(), 0);
    EXPECT_EQ(context->optionalValue(), nullptr);
    EXPECT_EQ(context->sink(), nullptr);
    EXPECT_EQ(context->database(), nullptr);
    // MakeObject hands out the object with one reference, so this single Release answers 0 and
    // ends it.
    EXPECT_EQ(context->Release(), 0u);
}

// The values sit at the edges of their types: all bits set, a negative number and INT32_MIN come
// back as given, so the setters apply no range check or sign change.
TEST(ServiceContextBase, StoresEveryValueUnchanged) {
    ContextProbe* context = appdetail::MakeObject<ContextProbe>();
    EXPECT_EQ(context->SetHostValues(0xFFFFFFFFu, 17), S_OK);
    EXPECT_EQ(context->SetClientTag(0xDEADBEEFu), S_OK);
    EXPECT_EQ(context->SetDetailTableNumber(-5), S_OK);
    EXPECT_EQ(context->firstHostValue(), 0xFFFFFFFFu);
    EXPECT_EQ(context->secondHostValue(), 17u);
    EXPECT_EQ(context->clientTag(), 0xDEADBEEFu);
    EXPECT_EQ(context->detailTableNumber(), -5);
    EXPECT_EQ(context->SetDetailTableNumber(INT32_MIN), S_OK);
    EXPECT_EQ(context->detailTableNumber(), INT32_MIN) << "a later call replaces the value";
    context->Release();
}

TEST(ServiceContextBase, OptionalValueIsACopyAndNullKeepsTheEarlierOne) {
    ContextProbe* context = appdetail::MakeObject<ContextProbe>();
    uint32_t value = 41;
    EXPECT_EQ(context->SetOptionalValue(&value), S_OK);
    // Changed after the call on purpose: a context that kept the pointer would now read 99 instead
    // of 41.
    value = 99;
    ASSERT_NE(context->optionalValue(), nullptr);
    EXPECT_EQ(*context->optionalValue(), 41u) << "later changes of the caller's variable do not show";
    // Null succeeds but does not clear the value, unlike SetNotificationSink and SetDatabase,
    // where null drops what is held.
    EXPECT_EQ(context->SetOptionalValue(nullptr), S_OK);
    ASSERT_NE(context->optionalValue(), nullptr);
    EXPECT_EQ(*context->optionalValue(), 41u);
    EXPECT_EQ(context->SetOptionalValue(&value), S_OK);
    EXPECT_EQ(*context->optionalValue(), 99u);
    context->Release();
}

// The fake sink starts with the test's own reference. The context adds a second one and gives back
// just that one when it is destroyed.
TEST(ServiceContextBase, SinkIsAddRefedOnceAndGivenBackAtDestruction) {
    FakeSink sink;
    ContextProbe* context = appdetail::MakeObject<ContextProbe>();
    EXPECT_EQ(context->SetNotificationSink(&sink), S_OK);
    EXPECT_EQ(sink.refs(), 2);
    EXPECT_EQ(context->SetNotificationSink(&sink), S_OK) << "the same sink twice";
    // Setting the held sink again must leave the count balanced: 3 would mean a leaked reference,
    // 1 that the context no longer owns one.
    EXPECT_EQ(sink.refs(), 2);
    context->Release();
    EXPECT_EQ(sink.refs(), 1) << "back where it was before the first call";
}

TEST(ServiceContextBase, ReplacingTheSinkGivesTheFirstBackAtOnce) {
    FakeSink first, second;
    ContextProbe* context = appdetail::MakeObject<ContextProbe>();
    context->SetNotificationSink(&first);
    context->SetNotificationSink(&second);
    // Read while the context is still alive, so the first sink's reference went back during the
    // second call and not at destruction.
    EXPECT_EQ(first.refs(), 1);
    EXPECT_EQ(second.refs(), 2);
    context->Release();
    EXPECT_EQ(second.refs(), 1);
}

TEST(ServiceContextBase, NullSinkReleasesTheHeldOne) {
    FakeSink sink;
    ContextProbe* context = appdetail::MakeObject<ContextProbe>();
    context->SetNotificationSink(&sink);
    EXPECT_EQ(context->SetNotificationSink(nullptr), S_OK);
    EXPECT_EQ(sink.refs(), 1);
    EXPECT_EQ(context->sink(), nullptr);
    context->Release();
    // The context gave its reference back when null was set. A second release at destruction would
    // take the count to 0 here.
    EXPECT_EQ(sink.refs(), 1);
}

// Ownership differs from the sink's: SetDatabase takes over the reference the caller already
// holds. The count stays 1, but that reference is now the context's to release, and the caller
// must not release it as well.
TEST(ServiceContextBase, DatabaseIsAdoptedWithoutAddRef) {
    FakeDatabase first, second;
    ContextProbe* context = appdetail::MakeObject<ContextProbe>();
    EXPECT_EQ(context->SetDatabase(&first), S_OK);
    EXPECT_EQ(first.addRefs(), 0);
    EXPECT_EQ(first.refs(), 1);
    EXPECT_EQ(context->SetDatabase(&second), S_OK);
    EXPECT_EQ(first.refs(), 0) << "the first database's reference goes back at once";
    EXPECT_EQ(first.releases(), 1);
    EXPECT_EQ(context->SetDatabase(nullptr), S_OK);
    EXPECT_EQ(second.refs(), 0);
    EXPECT_EQ(context->database(), nullptr);
    context->Release();
    EXPECT_EQ(second.releases(), 1) << "nothing more at destruction";
}

TEST(ServiceContextBase, SettingTheSameDatabaseAgainGivesTheEarlierReferenceBack) {
    FakeDatabase db;
    db.AddRef();  // the host hands over two references, one per call
    ContextProbe* context = appdetail::MakeObject<ContextProbe>();
    context->SetDatabase(&db);
    // The count goes from 2 to 1 here and to 0 at the final Release. A shortcut that ignored an
    // unchanged pointer would skip the first step and leave one reference behind.
    context->SetDatabase(&db);
    EXPECT_EQ(db.refs(), 1);
    context->Release();
    EXPECT_EQ(db.refs(), 0);
}

}  // namespace
