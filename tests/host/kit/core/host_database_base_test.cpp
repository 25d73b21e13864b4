// The reserved slots answered once by the kit's bases, called through the raw
// table as the module (or any other caller) would reach them.
#include "appdetail/hostkit/host_database_base.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/fake_host_database.h"
#include "support/raw_slots.h"

namespace {

using appdetail::hostkit::HostDatabaseBase;
using appdetail::hostkit::HostRecordsetBase;
using testing_support::CallSlot;

// These are the slots left over by AddRef 0, Release 1 and ExecuteQuery 9; the recordset list
// below likewise leaves out 0, 1, 5, 9, 11, 13, 15, 17, 19 and 20. A slot that gains a meaning
// must leave its list.
const std::vector<int> kDatabaseReserved = {2, 3, 4, 5, 6, 7, 8};
const std::vector<int> kRecordsetReserved = {2, 3, 4, 6, 7, 8, 10, 12, 14, 16, 18};

using Asked = std::vector<std::pair<std::string, int>>;

// A base's own answer, or, when watched, each reserved slot noted as asked.
template <class Base>
class Watching : public Base {
public:
    // The list is borrowed and must outlive the calls made while watching. Until this is called,
    // or after a null, the base's own answer applies.
    void Watch(Asked* asked) { asked_ = asked; }

private:
    // The base's reserved methods reach this through virtual dispatch. Naming Base:: in the
    // unwatched case calls the base version directly instead of recursing, and the watched case
    // returns a code other than E_NOTIMPL so the caller can see that the override's answer was
    // passed on.
    HRESULT ReservedSlot(const char* interfaceName, int slot) noexcept override {
        if (asked_ == nullptr) return Base::ReservedSlot(interfaceName, slot);
        asked_->emplace_back(interfaceName, slot);
        return E_INVALIDARG;
    }
    Asked* asked_ = nullptr;
};

// Only the meaningful slots.
class PlainDatabase final : public Watching<HostDatabaseBase> {
public:
    // The tests keep these objects on the stack, so the count is a constant and Release never
    // deletes.
    ULONG APPDETAIL_CALL AddRef() noexcept override { return 1; }
    ULONG APPDETAIL_CALL Release() noexcept override { return 1; }
    HRESULT APPDETAIL_CALL ExecuteQuery(const wchar16*, IHostRecordset**) noexcept override { return E_FAIL; }
};

class PlainRecordset final : public Watching<HostRecordsetBase> {
public:
    ULONG APPDETAIL_CALL AddRef() noexcept override { return 1; }
    ULONG APPDETAIL_CALL Release() noexcept override { return 1; }
    // None of the meaningful methods returns E_NOTIMPL, so a call that lands on the wrong slot
    // cannot pass for a reserved one.
    HRESULT APPDETAIL_CALL MoveNext() noexcept override { return S_FALSE; }
    HRESULT APPDETAIL_CALL GetDate(const wchar16*, double*) noexcept override { return E_FAIL; }
    HRESULT APPDETAIL_CALL GetString(const wchar16*, wchar16*, uint32_t*) noexcept override { return E_FAIL; }
    HRESULT APPDETAIL_CALL GetDouble(const wchar16*, double*) noexcept override { return E_FAIL; }
    HRESULT APPDETAIL_CALL GetInt64(const wchar16*, int64_t*) noexcept override { return E_FAIL; }
    HRESULT APPDETAIL_CALL GetInt32(const wchar16*, int32_t*) noexcept override { return E_FAIL; }
    HRESULT APPDETAIL_CALL GetUInt32(const wchar16*, uint32_t*) noexcept override { return E_FAIL; }
    int32_t APPDETAIL_CALL IsEOF() noexcept override { return 1; }
};

TEST(HostDatabaseBase, EveryReservedSlotAnswersNotImplemented) {
    PlainDatabase database;
    // The slot is looked up in the table of the interface, so the object is first converted to the
    // interface pointer a caller would hold.
    const IHostDatabase* asDatabase = &database;
    for (int slot : kDatabaseReserved) EXPECT_EQ(CallSlot<HRESULT>(asDatabase, slot), E_NOTIMPL) << "slot " << slot;
    PlainRecordset recordset;
    const IHostRecordset* asRecordset = &recordset;
    for (int slot : kRecordsetReserved) EXPECT_EQ(CallSlot<HRESULT>(asRecordset, slot), E_NOTIMPL) << "slot " << slot;
}

TEST(HostDatabaseBase, AnOverrideHearsEachSlotByItsPosition) {
    // Both objects append to this one list, database first, so the expected list must be built in
    // the same order.
    Asked asked;
    PlainDatabase database;
    database.Watch(&asked);
    const IHostDatabase* asDatabase = &database;
    for (int slot : kDatabaseReserved) EXPECT_EQ(CallSlot<HRESULT>(asDatabase, slot), E_INVALIDARG);
    PlainRecordset recordset;
    recordset.Watch(&asked);
    const IHostRecordset* asRecordset = &recordset;
    for (int slot : kRecordsetReserved) EXPECT_EQ(CallSlot<HRESULT>(asRecordset, slot), E_INVALIDARG);

    Asked expected;
    for (int slot : kDatabaseReserved) expected.emplace_back("IHostDatabase", slot);
    for (int slot : kRecordsetReserved) expected.emplace_back("IHostRecordset", slot);
    // Compares interface name and number together, so two reserved methods that report each
    // other's slot fail even though the count is right.
    EXPECT_EQ(asked, expected);
}

TEST(HostDatabaseBase, TheTestFakeFailsTheTestOnAReservedSlot) {
    testing_support::FakeDatabase database;
    const IHostDatabase* asDatabase = &database;
    // Captures the failure the fake raises, so this test passes only when the call causes exactly
    // one non-fatal failure containing that text.
    EXPECT_NONFATAL_FAILURE(CallSlot<HRESULT>(asDatabase, 5), "IHostDatabase slot 5");

    // A canned reply for any statement is set up so that the fake hands out a recordset, the only
    // way here to reach the recordset's own reserved slots.
    database.Respond(testing_support::Match::Any(), testing_support::Reply::Empty());
    IHostRecordset* recordset = nullptr;
    ASSERT_EQ(database.ExecuteQuery(AD_TEXT("SELECT 1"), &recordset), S_OK);
    const IHostRecordset* asRecordset = recordset;
    EXPECT_NONFATAL_FAILURE(CallSlot<HRESULT>(asRecordset, 12), "IHostRecordset slot 12");
    recordset->Release();
}

}  // namespace
