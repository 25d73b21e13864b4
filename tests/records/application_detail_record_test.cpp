// ApplicationDetailRecord: every getter by its vtable slot, the string getter
// protocol over each text value, the number getter rule, 8-byte values bit for
// bit, identity and the shared count across both parts, and the database it
// gives back at destruction.
#include "records/application_detail_record.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/detail_slots.h"
#include "support/fake_host_database.h"
#include "support/raw_slots.h"
#include "text_protocol_cases.h"

namespace {

using namespace testing_support::detail_slots;  // IApplicationDetail's slots
using appdetail::ApplicationDetailRecord;
using appdetail::EightBytes;
using appdetail::MakeObject;
using testing_support::CallSlot;
using testing_support::FakeDatabase;
using testing_support::RawAddRef;
using testing_support::RawQueryInterface;
using testing_support::RawRelease;

constexpr int kSetDatabase = 8;  // IServiceContext

// Put into an out pointer before a call that must fail, so that any write shows, a null included.
void* const kSentinel = reinterpret_cast<void*>(static_cast<uintptr_t>(0xDEADBEEF));

HRESULT CallTextSlot(const void* object, int slot, wchar16* buffer, uint32_t capacity, uint32_t* length) {
    return CallSlot<HRESULT, wchar16*, uint32_t, uint32_t*>(object, slot, buffer, capacity, length);
}

// Copies the bits and keeps clear of double, since moving a signalling NaN through a
// floating-point register can turn it into a quiet one and change the pattern.
EightBytes FromBits(uint64_t bits) {
    EightBytes value;
    std::memcpy(value.bytes, &bits, sizeof bits);
    return value;
}

// A new record, released at the end of the test.
class Record : public ::testing::Test {
protected:
    // The member initializer has made record_ by now. A fatal failure here keeps the test body
    // from running with a null record.
    void SetUp() override { ASSERT_NE(record_, nullptr); }
    void TearDown() override {
        // TearDown runs after a failed SetUp too, hence the null check. A count of 0 here shows
        // that the test gave back what it took.
        if (record_ != nullptr) {
            EXPECT_EQ(record_->Release(), 0u);
        }
    }
    // The cast fixes which vtable the slot numbers apply to. Without it the conversion to const
    // void* would keep the address of the whole object, whatever part lies there.
    const void* detail() const { return static_cast<const IApplicationDetail*>(record_); }
    IServiceContext* context() const { return record_; }

    ApplicationDetailRecord* record_ = MakeObject<ApplicationDetailRecord>();
};

// Ties a setter to the slot that must read its value back, so that one loop covers the seven texts
// of the record. The label also serves as the stored text in EachSlotReadsItsOwnValue.
struct TextValue {
    const char* label;
    void (ApplicationDetailRecord::*set)(const wchar16*) noexcept;
    int slot;
};
const TextValue kTextValues[] = {
    {"Name", &ApplicationDetailRecord::SetName, kGetName},
    {"Company", &ApplicationDetailRecord::SetCompany, kGetCompany},
    {"Version", &ApplicationDetailRecord::SetVersion, kGetVersion},
    {"IconURL", &ApplicationDetailRecord::SetIconURL, kGetIconURL},
    {"Description", &ApplicationDetailRecord::SetDescription, kGetDescription},
    {"PriceUnit", &ApplicationDetailRecord::SetPriceUnit, kGetPriceUnit},
    {"DetailURL", &ApplicationDetailRecord::SetDetailURL, kGetDetailURL},
};

// Each text getter on a record of its own, so that the value starts absent
// and a getter reading another slot's value would show.
TEST(ApplicationDetailRecordText, EveryTextGetterFollowsTheProtocol) {
    for (const TextValue& value : kTextValues) {
        SCOPED_TRACE(value.label);
        ApplicationDetailRecord* record = MakeObject<ApplicationDetailRecord>();
        ASSERT_NE(record, nullptr);
        const void* detail = static_cast<const IApplicationDetail*>(record);
        testing_support::ExpectStringGetterProtocol([&](const wchar16* text) { (record->*value.set)(text); },
                                                    [&](wchar16* buffer, uint32_t capacity, uint32_t* length) {
                                                        return CallTextSlot(detail, value.slot, buffer, capacity,
                                                                            length);
                                                    });
        EXPECT_EQ(record->Release(), 0u);
    }
}

TEST(ApplicationDetailRecordText, ANullTextLeavesTheValueAbsent) {
    ApplicationDetailRecord* record = MakeObject<ApplicationDetailRecord>();
    // A text is stored first, so that the null has something to drop; on a new record the value
    // would be absent anyway.
    record->SetName(AD_TEXT("kept?"));
    record->SetName(nullptr);
    uint32_t length = 0xDEADBEEF;
    EXPECT_EQ(record->GetName(nullptr, 0, &length), E_FAIL);
    EXPECT_EQ(length, 0xDEADBEEFu);
    record->Release();
}

TEST_F(Record, NewRecordAnswersEFailFromEveryGetterWritingNothing) {
    for (int slot : {kGetApplicationID, kGetOrderIndex}) {
        SCOPED_TRACE(slot);
        int32_t value = static_cast<int32_t>(0xDEADBEEF);
        EXPECT_EQ(CallSlot<HRESULT>(detail(), slot, &value), E_FAIL);
        EXPECT_EQ(value, static_cast<int32_t>(0xDEADBEEF));
        // Without a value the null out pointer does not matter yet. The same call gives E_POINTER
        // in IntegersComeBackUnchangedAndTheLastSetWins, where a value is held.
        EXPECT_EQ(CallSlot<HRESULT>(detail(), slot, static_cast<int32_t*>(nullptr)), E_FAIL) << "absent comes first";
    }
    for (int slot : {kGetReleaseDate, kGetPrice}) {
        SCOPED_TRACE(slot);
        alignas(8) unsigned char out[8];
        std::memset(out, 0x77, sizeof out);
        EXPECT_EQ(CallSlot<HRESULT>(detail(), slot, reinterpret_cast<double*>(out)), E_FAIL);
        for (unsigned char byte : out) EXPECT_EQ(byte, 0x77);
        EXPECT_EQ(CallSlot<HRESULT>(detail(), slot, static_cast<double*>(nullptr)), E_FAIL);
    }
    for (const TextValue& value : kTextValues) {
        SCOPED_TRACE(value.label);
        // The first unit is 0x7777 and the others are zero. Even a lone terminator would land on
        // buffer[0], so checking that unit is enough to catch a getter that empties the buffer.
        wchar16 buffer[8] = {0x7777};
        uint32_t length = 0xDEADBEEF;
        EXPECT_EQ(CallTextSlot(detail(), value.slot, buffer, 8, &length), E_FAIL);
        EXPECT_EQ(buffer[0], 0x7777);
        EXPECT_EQ(length, 0xDEADBEEFu);
    }
}

TEST_F(Record, IntegersComeBackUnchangedAndTheLastSetWins) {
    struct Case {
        const char* label;
        void (ApplicationDetailRecord::*set)(int32_t) noexcept;
        int slot;
    } cases[] = {
        {"ApplicationID", &ApplicationDetailRecord::SetApplicationID, kGetApplicationID},
        {"OrderIndex", &ApplicationDetailRecord::SetOrderIndex, kGetOrderIndex},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // 0 and -1 must come back with S_OK like the rest, so neither can stand for an absent
        // value inside the record. The five are set in turn on one record, each replacing the one
        // before.
        for (int32_t stored : {0, -1, INT32_MIN, INT32_MAX, 1001}) {
            (record_->*c.set)(stored);
            int32_t out = static_cast<int32_t>(0xDEADBEEF);
            EXPECT_EQ(CallSlot<HRESULT>(detail(), c.slot, &out), S_OK);
            EXPECT_EQ(out, stored);
        }
        EXPECT_EQ(CallSlot<HRESULT>(detail(), c.slot, static_cast<int32_t*>(nullptr)), E_POINTER);
    }
}

TEST_F(Record, EightByteValuesComeBackBitForBit) {
    // Patterns that a detour through floating point could alter: quieting 0x7FF0000000000001 sets
    // the top fraction bit and gives 0x7FF8000000000001. The last one has eight different bytes,
    // so swapped halves or a reversed order show.
    const struct {
        const char* label;
        uint64_t bits;
    } patterns[] = {
        {"signalling NaN", 0x7FF0000000000001ull},
        {"signalling NaN, high payload", 0x7FF7FFFFFFFFFFFFull},
        {"quiet NaN with payload", 0x7FF8DEADBEEF0001ull},
        {"negative quiet NaN", 0xFFF8000000000001ull},
        {"negative zero", 0x8000000000000000ull},
        {"smallest denormal", 0x0000000000000001ull},
        {"all ones", 0xFFFFFFFFFFFFFFFFull},
        {"infinity", 0x7FF0000000000000ull},
        {"byte order", 0x0123456789ABCDEFull},
    };
    struct Value {
        const char* label;
        void (ApplicationDetailRecord::*set)(const EightBytes&) noexcept;
        int slot;
    } values[] = {
        {"ReleaseDate", &ApplicationDetailRecord::SetReleaseDate, kGetReleaseDate},
        {"Price", &ApplicationDetailRecord::SetPrice, kGetPrice},
    };
    for (const Value& value : values) {
        for (const auto& pattern : patterns) {
            SCOPED_TRACE(std::string(value.label) + ": " + pattern.label);
            (record_->*value.set)(FromBits(pattern.bits));
            alignas(8) unsigned char out[8];
            std::memset(out, 0x77, sizeof out);
            EXPECT_EQ(CallSlot<HRESULT>(detail(), value.slot, reinterpret_cast<double*>(out)), S_OK);
            // Compares bytes and not doubles, since a NaN is unequal even to itself and negative
            // zero equals zero.
            EXPECT_EQ(std::memcmp(out, &pattern.bits, sizeof out), 0);
        }
        EXPECT_EQ(CallSlot<HRESULT>(detail(), value.slot, static_cast<double*>(nullptr)), E_POINTER);
    }
}

TEST_F(Record, EachSlotReadsItsOwnValue) {
    record_->SetApplicationID(11);
    record_->SetOrderIndex(22);
    record_->SetReleaseDate(FromBits(0x1111111111111111ull));
    record_->SetPrice(FromBits(0x2222222222222222ull));
    // Each text is the label of its own field, so a getter that reads the wrong field answers with
    // the name of the one it read.
    for (const TextValue& value : kTextValues) {
        (record_->*value.set)(testing_support::Wide(value.label).c_str());
    }
    for (const TextValue& value : kTextValues) {
        SCOPED_TRACE(value.label);
        wchar16 buffer[32];
        // The length pointer may be null when the text alone is wanted. The longest label,
        // Description, takes 11 units and a terminator, well within 32.
        ASSERT_EQ(CallTextSlot(detail(), value.slot, buffer, 32, nullptr), S_OK);
        EXPECT_EQ(testing_support::Narrow(buffer), value.label);
    }
    int32_t number = 0;
    EXPECT_EQ(CallSlot<HRESULT>(detail(), kGetApplicationID, &number), S_OK);
    EXPECT_EQ(number, 11);
    EXPECT_EQ(CallSlot<HRESULT>(detail(), kGetOrderIndex, &number), S_OK);
    EXPECT_EQ(number, 22);
    uint64_t bits = 0;
    EXPECT_EQ(CallSlot<HRESULT>(detail(), kGetReleaseDate, reinterpret_cast<double*>(&bits)), S_OK);
    EXPECT_EQ(bits, 0x1111111111111111ull);
    EXPECT_EQ(CallSlot<HRESULT>(detail(), kGetPrice, reinterpret_cast<double*>(&bits)), S_OK);
    EXPECT_EQ(bits, 0x2222222222222222ull);
}

// The package query a record sends names the ID it holds: the last one set,
// 0 when none was.
TEST(ApplicationDetailRecordPackages, AskForTheIdStoredLastOrZero) {
    const struct {
        const char* label;
        std::vector<int32_t> set;
        const char* asked;
    } cases[] = {
        {"never set", {}, "ApplicationID = 0"},
        {"set once", {1001}, "ApplicationID = 1001"},
        {"the last set wins", {7, INT32_MIN}, "ApplicationID = -2147483648"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        FakeDatabase db;
        // The probe of sqlite_master must count 1, or the query fails before it asks for rows.
        // Other statements get no rows, which still gives S_OK and an empty collection.
        db.Respond(testing_support::Match::Any(), testing_support::Reply::Empty());
        db.Respond(testing_support::Match::Contains(AD_TEXT("sqlite_master")), testing_support::Reply::Count(1));
        ApplicationDetailRecord* record = MakeObject<ApplicationDetailRecord>();
        for (int32_t id : c.set) record->SetApplicationID(id);
        // The record takes over the reference the fake starts with, so the Release at the end of
        // the pass gives the database back as well.
        static_cast<IServiceContext*>(record)->SetDatabase(&db);
        IRecordCollection* packages = nullptr;
        ASSERT_EQ(record->GetPackages(&packages), S_OK);
        packages->Release();
        ASSERT_FALSE(db.queries().empty());
        const std::string last = testing_support::Narrow(db.queries().back());
        // The row query comes last, after the probe. Matching its tail rather than searching
        // inside it rules out further digits: an ID of 10010 would contain "ApplicationID = 1001"
        // but not end in it.
        EXPECT_EQ(last.substr(last.size() - std::strlen(c.asked)), c.asked) << last;
        EXPECT_EQ(record->Release(), 0u);
    }
}

TEST_F(Record, GetPackagesWithoutAPackageQueryFailsWritingNothing) {
    void* packages = kSentinel;
    EXPECT_EQ(CallSlot<HRESULT>(detail(), kGetPackages, &packages), E_FAIL);
    EXPECT_EQ(packages, kSentinel);
    // GetPackages looks at the out pointer before the missing database, the reverse of the value
    // getters, which report an absent value first.
    EXPECT_EQ(CallSlot<HRESULT>(detail(), kGetPackages, static_cast<void**>(nullptr)), E_POINTER);
}

// Both parts are one object: IUnknown and IApplicationDetail from either give
// the primary pointer, IServiceContext is refused, and one count stands behind both.
TEST_F(Record, BothPartsShareOneIdentityAndOneCount) {
    const void* primary = detail();
    const void* contextPart = context();
    ASSERT_NE(contextPart, primary);
    for (const void* part : {primary, contextPart}) {
        for (const IID* iid : {&IID_IUnknown, &IID_IApplicationDetail}) {
            void* out = nullptr;
            ASSERT_EQ(RawQueryInterface(part, *iid, &out), S_OK);
            EXPECT_EQ(out, primary);
            RawRelease(out);
        }
        for (const IID* iid : {&IID_IServiceContext, &IID_IRecordCollection, &IID_IInstallPackage}) {
            void* out = kSentinel;
            EXPECT_EQ(RawQueryInterface(part, *iid, &out), E_NOINTERFACE);
            EXPECT_EQ(out, kSentinel);
        }
        EXPECT_EQ(RawQueryInterface(part, IID_IUnknown, nullptr), E_POINTER);
    }
    // The calls alternate between the parts. One shared count goes 2, 3, 2, 1, whereas a count per
    // part would answer 2 both times on the way up. The 1 left is for TearDown.
    EXPECT_EQ(RawAddRef(primary), 2u);
    EXPECT_EQ(RawAddRef(contextPart), 3u);
    EXPECT_EQ(RawRelease(primary), 2u);
    EXPECT_EQ(RawRelease(contextPart), 1u);
}

TEST(ApplicationDetailRecordDatabase, HeldDatabaseIsGivenBackOnceAtDestruction) {
    FakeDatabase db;
    ApplicationDetailRecord* record = MakeObject<ApplicationDetailRecord>();
    const void* contextPart = static_cast<IServiceContext*>(record);
    EXPECT_EQ(CallSlot<HRESULT>(contextPart, kSetDatabase, static_cast<IHostDatabase*>(&db)), S_OK);
    EXPECT_EQ(db.addRefs(), 0) << "the reference handed in is adopted";
    record->SetName(AD_TEXT("x"));
    wchar16 buffer[4];
    record->GetName(buffer, 4, nullptr);
    EXPECT_EQ(db.releases(), 0);
    EXPECT_TRUE(db.queries().empty());
    // The package query reaches the database held.
    IRecordCollection* packages = nullptr;
    EXPECT_LT(record->GetPackages(&packages), 0);
    EXPECT_FALSE(db.queries().empty());

    EXPECT_EQ(record->Release(), 0u);
    EXPECT_EQ(db.releases(), 1);
    EXPECT_EQ(db.refs(), 0);
}

TEST(ApplicationDetailRecordDatabase, ARecordWhoseDatabaseWasClearedCallsNothingMore) {
    FakeDatabase db;
    ApplicationDetailRecord* record = MakeObject<ApplicationDetailRecord>();
    static_cast<IServiceContext*>(record)->SetDatabase(&db);
    // Setting null gives the held database back at once, so the destructor finds none and the
    // count of releases stays at 1.
    static_cast<IServiceContext*>(record)->SetDatabase(nullptr);
    EXPECT_EQ(db.releases(), 1);
    IRecordCollection* packages = nullptr;
    EXPECT_EQ(record->GetPackages(&packages), E_FAIL) << "no database held";
    EXPECT_TRUE(db.queries().empty());
    EXPECT_EQ(record->Release(), 0u);
    EXPECT_EQ(db.releases(), 1);
    EXPECT_EQ(db.addRefs(), 0);
}

}  // namespace
