/*
 * Checks through the fake database's count when RefPtr takes, moves or gives back a reference. A
 * fake starts with one reference, which adopt and reset take over as it is, while copy adds one of
 * its own. The fakes live on the stack, so the counts can still be read after the last release.
 */
#include "appdetail/ref_ptr.h"

#include <gtest/gtest.h>

#include "support/fake_host_database.h"

namespace {

using appdetail::RefPtr;
using testing_support::FakeDatabase;

TEST(RefPtr, AdoptTakesNoReferenceCopyTakesOneAndBothGiveOneBack) {
    FakeDatabase db;  // refs 1
    {
        RefPtr<IHostDatabase> adopted = RefPtr<IHostDatabase>::adopt(&db);
        EXPECT_EQ(db.refs(), 1);
        {
            RefPtr<IHostDatabase> copied = RefPtr<IHostDatabase>::copy(&db);
            EXPECT_EQ(db.refs(), 2);
        }
        EXPECT_EQ(db.refs(), 1);
    }
    EXPECT_EQ(db.refs(), 0);
}

TEST(RefPtr, MoveTransfersAndDetachHandsTheReferenceOut) {
    FakeDatabase db;
    RefPtr<IHostDatabase> a = RefPtr<IHostDatabase>::adopt(&db);
    RefPtr<IHostDatabase> b = std::move(a);
    EXPECT_FALSE(a);
    EXPECT_EQ(b.get(), &db);
    IHostDatabase* raw = b.detach();
    EXPECT_FALSE(b);
    EXPECT_EQ(db.refs(), 1) << "detach gives nothing back";
    // After detach the reference belongs to the test, which has to give it back itself.
    raw->Release();
}

TEST(RefPtr, ResetReleasesTheOldPointerAfterStoringTheNew) {
    FakeDatabase first, second;
    RefPtr<IHostDatabase> p = RefPtr<IHostDatabase>::adopt(&first);
    p.reset(&second);
    EXPECT_EQ(first.refs(), 0);
    EXPECT_EQ(second.refs(), 1);
    p.reset();
    EXPECT_EQ(second.refs(), 0);
}

}  // namespace
