// ShareDatabase: the module gets a reference of its own and the caller keeps
// its one, whatever the service does with the database later; a context that
// refuses the database leaves the count where it was.
#include "appdetail/hostkit/shared_database.h"

#include <gtest/gtest.h>

#include "appdetail/appdetail.h"
#include "appdetail/ref_ptr.h"
#include "support/expect_ref.h"
#include "support/fake_host_database.h"
#include "support/module_loader.h"

namespace {

using appdetail::RefPtr;
using appdetail::hostkit::ShareDatabase;
using testing_support::FakeDatabase;

// The built module's service and its IServiceContext.
class ShareDatabaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so no test calls through a
        // null service_ or context_.
        ASSERT_TRUE(module_.loaded()) << module_.error();
        ASSERT_EQ(module_.factory()(&IID_IApplicationDetailService, reinterpret_cast<void**>(service_.put())), S_OK);
        ASSERT_EQ(service_->QueryInterface(IID_IServiceContext, reinterpret_cast<void**>(context_.put())), S_OK);
    }

    // Declared first, so destroyed last: context_ and service_ run the module's own Release when
    // they go, and its code must still be loaded then.
    testing_support::LoadedModule module_{testing_support::BuiltModulePath()};
    RefPtr<IApplicationDetailService> service_;
    RefPtr<IServiceContext> context_;
};

// The count goes from 1 to 2 with the hand-over and back to 1 when the service goes.
TEST_F(ShareDatabaseTest, TheServiceHoldsAReferenceOfItsOwnUntilItGoes) {
    FakeDatabase database;  // one reference: ours
    ASSERT_EQ(ShareDatabase(context_.get(), &database), S_OK);
    EXPECT_REF(&database, 2u) << "ours and the service's";
    // Both pointers keep the service alive, so it is gone only after the second reset. That also
    // has to happen before the local database leaves scope, since the fixture's members outlive
    // the test body.
    context_.reset();
    service_.reset();
    EXPECT_REF(&database, 1u) << "the service gave back only its own";
}

TEST_F(ShareDatabaseTest, SharingAgainOrClearingGivesBackTheHeldReference) {
    FakeDatabase database;
    ASSERT_EQ(ShareDatabase(context_.get(), &database), S_OK);
    // Handing over the same database again must end at 2, not 3: the service takes one reference
    // and gives up the one it held.
    ASSERT_EQ(ShareDatabase(context_.get(), &database), S_OK);
    EXPECT_REF(&database, 2u) << "the second hand-over replaced the first";

    FakeDatabase other;
    // Replacing the database moves the service's reference: the first falls from 2 to 1 while the
    // other rises from 1 to 2.
    ASSERT_EQ(ShareDatabase(context_.get(), &other), S_OK);
    EXPECT_REF(&database, 1u);
    EXPECT_REF(&other, 2u);

    // Clearing also leaves the service without a pointer to these locals, which are destroyed
    // before service_ is.
    EXPECT_EQ(ShareDatabase(context_.get(), nullptr), S_OK);
    EXPECT_REF(&other, 1u) << "a null database clears the service's";
}

// A record takes its own reference to the database, so the count reaches the caller's 1 only when
// the records go too, not when the service does.
TEST_F(ShareDatabaseTest, RecordsOutlivingTheServiceLeaveTheCallersReference) {
    FakeDatabase database;
    // SQLite lists its tables in sqlite_master, so a count of 1 reads as the detail table being
    // there.
    database.Respond(testing_support::Match::Contains(AD_TEXT("sqlite_master")), testing_support::Reply::Count(1));
    database.Respond(testing_support::Match::Prefix(AD_TEXT("SELECT * FROM Table_1000_Detail")),
                     testing_support::Reply::Rows({{{AD_TEXT("ApplicationID"), testing_support::Value::Int(3001)}}}));
    ASSERT_EQ(ShareDatabase(context_.get(), &database), S_OK);
    // This number has to match the table name in the scripted SELECT, or the query would not get
    // the row for 3001.
    context_->SetDetailTableNumber(1000);
    DetailQueryRequest request = {};
    const int32_t ids[] = {3001};
    RefPtr<IRecordCollection> records;
    GUID requestId = {};
    ASSERT_TRUE(SUCCEEDED(service_->QueryApplicationDetails(request, ids, 1, records.put(), &requestId)));
    uint32_t count = 0;
    ASSERT_EQ(records->GetCount(&count), S_OK);
    // The reference check below means something only if a record really came back.
    ASSERT_EQ(count, 1u);
    context_.reset();
    service_.reset();
    // Two owners are left: the service's reference has gone, the record's has not.
    EXPECT_REF(&database, 2u) << "ours and the record's";
    records.reset();
    EXPECT_REF(&database, 1u) << "ours alone";
}

// A context that refuses every database, as another implementation might.
struct RefusingContext : IServiceContext {
    HRESULT APPDETAIL_CALL QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    // The object lives on the stack of its test, so its count is a constant and Release never
    // deletes it.
    ULONG APPDETAIL_CALL AddRef() override { return 1; }
    ULONG APPDETAIL_CALL Release() override { return 1; }
    HRESULT APPDETAIL_CALL SetHostValues(uint32_t, uint32_t) override { return S_OK; }
    HRESULT APPDETAIL_CALL SetClientTag(uint32_t) override { return S_OK; }
    HRESULT APPDETAIL_CALL SetDetailTableNumber(int32_t) override { return S_OK; }
    HRESULT APPDETAIL_CALL SetOptionalValue(const uint32_t*) override { return S_OK; }
    HRESULT APPDETAIL_CALL SetNotificationSink(INotificationSink*) override { return S_OK; }
    // The refusal takes no reference, so whatever was added for this call is left to ShareDatabase
    // to give back.
    HRESULT APPDETAIL_CALL SetDatabase(IHostDatabase*) override { return E_FAIL; }
};

TEST(ShareDatabase, ARefusedDatabaseKeepsItsCount) {
    FakeDatabase database;
    RefusingContext context;
    // The context's own failure code comes through unchanged.
    EXPECT_EQ(ShareDatabase(&context, &database), E_FAIL);
    EXPECT_REF(&database, 1u);
    // Comparing the two counters proves the balance without fixing how many references the call
    // takes on the way.
    EXPECT_EQ(database.addRefs(), database.releases()) << "the reference added for the call went back";
}

TEST(ShareDatabase, ANullContextTouchesNothing) {
    FakeDatabase database;
    EXPECT_EQ(ShareDatabase(nullptr, &database), E_POINTER);
    // A count of 1 would also fit an AddRef followed by a Release; the counters show that neither
    // was called.
    EXPECT_EQ(database.addRefs(), 0);
    EXPECT_EQ(database.releases(), 0);
}

}  // namespace
