// The module as a host built by another compiler meets it: loaded by path,
// the factory resolved by name, every method reached through a raw vtable
// slot by index, interface IDs written out from their registry form.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "support/catalogue_script.h"
#include "support/detail_slots.h"
#include "support/fake_host_database.h"
#include "support/fake_notification_sink.h"
#include "support/module_loader.h"
#include "support/raw_slots.h"
#include "support/report_reader.h"

namespace {

using namespace testing_support::detail_slots;  // IApplicationDetail's slots
using testing_support::CallSlot;
using testing_support::FakeDatabase;
using testing_support::FakeSink;
using testing_support::LoadedModule;
using testing_support::RawAddRef;
using testing_support::RawQueryInterface;
using testing_support::RawRelease;
using testing_support::VtableOf;

// "{D85ADC21-E756-420B-9176-168986C7ED51}" to the 16-byte layout: the first
// three groups little-endian, the last two byte by byte.
GUID FromRegistryForm(const char* text) {
    unsigned d1, d2, d3, b[8];
    int n = std::sscanf(text, "{%8x-%4x-%4x-%2x%2x-%2x%2x%2x%2x%2x%2x}", &d1, &d2, &d3, &b[0], &b[1], &b[2], &b[3],
                        &b[4], &b[5], &b[6], &b[7]);
    EXPECT_EQ(n, 11) << text;
    uint8_t bytes[16] = {uint8_t(d1),   uint8_t(d1 >> 8), uint8_t(d1 >> 16), uint8_t(d1 >> 24),
                         uint8_t(d2),   uint8_t(d2 >> 8), uint8_t(d3),       uint8_t(d3 >> 8),
                         uint8_t(b[0]), uint8_t(b[1]),    uint8_t(b[2]),     uint8_t(b[3]),
                         uint8_t(b[4]), uint8_t(b[5]),    uint8_t(b[6]),     uint8_t(b[7])};
    GUID g;
    std::memcpy(&g, bytes, 16);
    return g;
}

// Written out as text instead of taken from the header, so a wrong digit in a header constant
// cannot appear on both sides of a comparison.
const GUID kServiceContext = FromRegistryForm("{D85ADC21-E756-420B-9176-168986C7ED51}");
const GUID kRecordCollection = FromRegistryForm("{00CA134A-0595-4D94-9899-9B339554FA06}");
const GUID kReservedService = FromRegistryForm("{0A5E29EB-07D7-48E7-BC42-DA8C103B6BC3}");
const GUID kInstallPackageEx = FromRegistryForm("{8A5B4945-BDBF-4197-A644-38926FF5AD85}");
const GUID kInstallPackage = FromRegistryForm("{BA01C6E8-18FA-4025-B5DD-79D320141993}");
const GUID kApplicationDetail = FromRegistryForm("{92636BC2-27C1-44C5-87E1-8FC86E9CC7B5}");
const GUID kApplicationDetailService = FromRegistryForm("{BD1E323B-BE0B-4D99-868C-A8D1E276F149}");
const GUID kUnknown = FromRegistryForm("{00000000-0000-0000-C000-000000000046}");

// IServiceContext slots.
enum : int {
    kSetHostValues = 3,
    kSetClientTag,
    kSetDetailTableNumber,
    kSetOptionalValue,
    kSetNotificationSink,
    kSetDatabase
};
constexpr int kQueryRecords = 3;
constexpr int kQueryApplicationDetails = 3;
// IRecordCollection slots.
enum : int { kGetCount = 3, kFirst, kNext };
// IInstallPackage and IInstallPackageEx slots.
enum : int { kGetLanguage = 3, kGetSize, kGetInstallMethod, kGetPackageURL };
// Slot 3 here is a different method from slot 3 of kInstallPackage, so a package must be queried
// for the right interface before a slot is called.
enum : int { kGetInstallSize = 3, kGetConfigString };

// Compares all 16 bytes of each ID, because a host built elsewhere passes these bytes and not the
// constant's name.
TEST(InterfaceIds, HeaderConstantsMatchTheRegistryForms) {
    struct Case {
        const char* label;
        const GUID& header;
        const GUID& expected;
    } cases[] = {
        {"IServiceContext", IID_IServiceContext, kServiceContext},
        {"IRecordCollection", IID_IRecordCollection, kRecordCollection},
        {"IReservedService", IID_IReservedService, kReservedService},
        {"IInstallPackageEx", IID_IInstallPackageEx, kInstallPackageEx},
        {"IInstallPackage", IID_IInstallPackage, kInstallPackage},
        {"IApplicationDetail", IID_IApplicationDetail, kApplicationDetail},
        {"IApplicationDetailService", IID_IApplicationDetailService, kApplicationDetailService},
        {"IUnknown", IID_IUnknown, kUnknown},
    };
    for (const Case& c : cases) EXPECT_EQ(std::memcmp(&c.header, &c.expected, 16), 0) << c.label;
}

// Loads the module for each test and wraps the two ways of getting a pointer. Create and Query
// both hand over one reference, which the test must release.
class BinaryContract : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so the tests can call the factory
    // without checking it for null.
    void SetUp() override { ASSERT_NE(module_.factory(), nullptr) << module_.error(); }

    // The pointer starts as null, so if the factory fails without writing, the caller sees null
    // and can stop before calling a slot on it.
    void* Create(const GUID& iid) {
        void* object = nullptr;
        EXPECT_EQ(module_.factory()(&iid, &object), S_OK);
        return object;
    }
    static void* Query(void* object, const GUID& iid) {
        void* out = nullptr;
        EXPECT_EQ(RawQueryInterface(object, iid, &out), S_OK);
        return out;
    }
    // Reads the count without changing it: with 2 references, AddRef makes 3 and Release reports
    // 2. The caller must hold a reference, or the Release would destroy the object.
    static ULONG Count(void* part) {
        RawAddRef(part);
        return RawRelease(part);
    }

    LoadedModule module_{testing_support::BuiltModulePath()};
};

TEST_F(BinaryContract, FactoryRefusesWithoutWriting) {
    // A made-up address that is only compared, never followed; a refusal that wrote null or
    // anything else would show.
    void* sentinel = reinterpret_cast<void*>(static_cast<uintptr_t>(0x1234));
    void* out = sentinel;
    // A service answers to both of these IDs through QueryInterface, but neither names a service
    // kind, so the factory refuses them.
    EXPECT_EQ(module_.factory()(&kUnknown, &out), E_NOINTERFACE);
    EXPECT_EQ(module_.factory()(&kServiceContext, &out), E_NOINTERFACE);
    EXPECT_EQ(out, sentinel);
    // The ID is a valid one here, so only the null out address can cause the refusal.
    EXPECT_EQ(module_.factory()(&kApplicationDetailService, nullptr), E_POINTER);
}

// The host resolves the factory by its undecorated name. The two other spellings are stdcall
// decorations, in which 8 counts the bytes of two 4-byte pointer arguments.
TEST_F(BinaryContract, ExportsThePlainNameOnly) {
    const std::string path = testing_support::BuiltModulePath();
    EXPECT_EQ(testing_support::ExportOf(path, "CreateServiceObject"), reinterpret_cast<void*>(module_.factory()));
    EXPECT_EQ(testing_support::ExportOf(path, "CreateServiceObject@8"), nullptr);
    EXPECT_EQ(testing_support::ExportOf(path, "_CreateServiceObject@8"), nullptr);
}

// COM identity seen from outside: whichever part is asked, IUnknown must give the same pointer,
// since hosts compare IUnknown pointers to tell objects apart.
TEST_F(BinaryContract, EveryPartOfEachServiceIsOneObject) {
    struct Case {
        const char* label;
        const GUID& primary;
        const GUID& refused;
    } cases[] = {
        {"ApplicationDetailService", kApplicationDetailService, kReservedService},
        {"ReservedService", kReservedService, kApplicationDetailService},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        void* primary = Create(c.primary);
        ASSERT_NE(primary, nullptr);
        // From here the test holds two references, one from the factory and one from this query;
        // the counts further down start from that 2.
        void* context = Query(primary, kServiceContext);
        // The context is a separate part with its own vtable pointer. If the addresses were equal,
        // the context's slot 3 would be the primary interface's slot 3.
        EXPECT_NE(context, primary);
        EXPECT_NE(VtableOf(context), VtableOf(primary));

        // IUnknown, and the primary interface, from either part: the primary pointer.
        for (void* part : {primary, context}) {
            // Each reference gained in this loop is dropped at once, so the count is 2 again when
            // the loop ends.
            void* unknown = Query(part, kUnknown);
            EXPECT_EQ(unknown, primary);
            RawRelease(unknown);
            void* again = Query(part, c.primary);
            EXPECT_EQ(again, primary);
            RawRelease(again);
            void* ctx = Query(part, kServiceContext);
            EXPECT_EQ(ctx, context);
            RawRelease(ctx);
        }
        // Preset to a known pointer so that a refused query which cleared or replaced it would be
        // noticed. Each kind is asked for the other kind's primary interface.
        void* untouched = primary;
        EXPECT_EQ(RawQueryInterface(context, c.refused, &untouched), E_NOINTERFACE);
        EXPECT_EQ(untouched, primary);
        EXPECT_EQ(RawQueryInterface(primary, kUnknown, nullptr), E_POINTER);

        // One count behind both parts.
        EXPECT_EQ(Count(primary), 2u);
        // The calls alternate between the parts and run 3, 4, 3, 2, 1, 0. Two separate counters
        // would give other numbers at the second call already.
        EXPECT_EQ(RawAddRef(context), 3u);
        EXPECT_EQ(RawAddRef(primary), 4u);
        EXPECT_EQ(RawRelease(context), 3u);
        EXPECT_EQ(RawRelease(primary), 2u);
        EXPECT_EQ(RawRelease(primary), 1u);
        EXPECT_EQ(RawRelease(context), 0u) << "the last reference through the context part destroys it";
    }
}

TEST_F(BinaryContract, ContextSlotsConfigureAndDestructionGivesEverythingBack) {
    std::vector<std::string> events;
    FakeDatabase db;
    FakeSink sink;
    // Both fakes write to the same list, which is what makes the order between database and sink
    // visible.
    db.SetEventLog(&events);
    sink.SetEventLog(&events);

    void* service = Create(kApplicationDetailService);
    ASSERT_NE(service, nullptr);
    void* context = Query(service, kServiceContext);
    // The slot is called on a bare pointer, with no declaration to convert arguments, so each one
    // is spelled in its exact width.
    EXPECT_EQ(CallSlot<HRESULT>(context, kSetHostValues, uint32_t{1}, uint32_t{2}), S_OK);
    EXPECT_EQ(CallSlot<HRESULT>(context, kSetClientTag, uint32_t{0xCAFEF00D}), S_OK);
    EXPECT_EQ(CallSlot<HRESULT>(context, kSetDetailTableNumber, int32_t{-5}), S_OK);
    uint32_t optional = 9;
    EXPECT_EQ(CallSlot<HRESULT>(context, kSetOptionalValue, &optional), S_OK);
    // The cast has to be explicit: a raw slot gets no derived-to-base conversion, and the
    // interface part may lie at another address than the fake itself.
    EXPECT_EQ(CallSlot<HRESULT>(context, kSetNotificationSink, static_cast<INotificationSink*>(&sink)), S_OK);
    // One reference is the test's and one the service's; the sink is shared, unlike the database
    // below.
    EXPECT_EQ(sink.refs(), 2);
    // The service takes over the one reference the database was created with, so the test must not
    // release it as well.
    EXPECT_EQ(CallSlot<HRESULT>(context, kSetDatabase, static_cast<IHostDatabase*>(&db)), S_OK);
    EXPECT_EQ(db.refs(), 1) << "adopted without AddRef";
    EXPECT_EQ(db.addRefs(), 0);

    RawRelease(context);
    // Dropping the context reference leaves the service alive on its last one. Clearing now means
    // the list holds only what destruction does.
    events.clear();
    EXPECT_EQ(RawRelease(service), 0u);
    EXPECT_EQ(events, (std::vector<std::string>{"database.Release", "sink.Release"}));
    // The database's only reference was the adopted one, so it reaches 0; the sink falls back to
    // the test's own.
    EXPECT_EQ(db.refs(), 0);
    EXPECT_EQ(sink.refs(), 1);
}

TEST_F(BinaryContract, QueryRecordsTakesFiveArgumentsAndWritesNothing) {
    void* service = Create(kReservedService);
    ASSERT_NE(service, nullptr);
    void* sentinel = reinterpret_cast<void*>(static_cast<uintptr_t>(0x5150));
    void* records = sentinel;
    // Under stdcall the callee pops its arguments, so a method with a different argument count
    // would leave the caller's stack unbalanced.
    EXPECT_EQ(CallSlot<HRESULT>(service, kQueryRecords, uint32_t{11}, uint32_t{22}, uint32_t{33},
                                static_cast<void**>(&records), uint32_t{55}),
              S_OK);
    EXPECT_EQ(records, sentinel);
    // A null out address is accepted too, unlike in the factory and QueryInterface, because this
    // method does not touch it.
    EXPECT_EQ(CallSlot<HRESULT>(service, kQueryRecords, uint32_t{0}, uint32_t{0}, uint32_t{0},
                                static_cast<void**>(nullptr), uint32_t{0}),
              S_OK);
    EXPECT_EQ(Count(service), 1u);
    EXPECT_EQ(RawRelease(service), 0u);
}

// A text through raw slots and the two-call protocol.
std::string RawText(void* object, int slot) {
    uint32_t length = 0xFFFF;
    if (CallSlot<HRESULT>(object, slot, static_cast<wchar16*>(nullptr), uint32_t{0}, &length) != S_OK)
        return "<absent>";
    std::vector<wchar16> buffer(length + 1, wchar16(0x7777));
    uint32_t untouched = 0xABCD;
    EXPECT_EQ(CallSlot<HRESULT>(object, slot, buffer.data(), length + 1, &untouched), S_OK);
    EXPECT_EQ(untouched, 0xABCDu) << "a fitting copy leaves the length alone";
    return testing_support::Narrow(buffer.data());
}

// Fetches a double or a 64-bit integer as plain bytes. Passing the value through a floating-point
// variable could alter a signalling NaN on some machines.
uint64_t RawEightBytes(void* object, int slot) {
    uint8_t bytes[8];
    EXPECT_EQ(CallSlot<HRESULT>(object, slot, static_cast<void*>(bytes)), S_OK);
    uint64_t value = 0;
    // Starts at the highest byte, so 9A 78 56 34 12 00 00 00 becomes 0x123456789A.
    for (int i = 7; i >= 0; --i) value = value << 8 | bytes[i];
    return value;
}

TEST_F(BinaryContract, AFullQueryThroughRawSlots) {
    using namespace testing_support;
    FakeDatabase db;
    FakeSink sink;
    // The number 1000 must match the detail table number set on the context below, or the service
    // would ask for tables that are not scripted.
    CatalogueScript catalogue(db, 1000);
    catalogue.DetailTableExists(true);
    // String IDs 5, 0 and 6 give the three outcomes checked below: a name with text, an empty
    // company, and a description whose text is missing.
    Row row = DetailRow(17, 5, 0, 6);
    for (Column& c : row) {
        if (c.first == AD_TEXT("ReleaseDate")) c.second = Value::Bits(0x7FF0000000000001ull);  // signalling NaN
        if (c.first == AD_TEXT("Price")) c.second = Value::Bits(0x8000000000000000ull);        // -0.0
    }
    catalogue.Detail(17, row);
    // Application 18 has no row, which makes the query a partial success.
    catalogue.Detail(18, Reply::Empty());
    catalogue.String(5, AD_TEXT("en-US"), AD_TEXT("Paint"));
    catalogue.PackageTableExists(true);
    // Values chosen to expose a wrong width: Size needs more than 32 bits, InstallMethod more than
    // 8, and InstallSize is negative.
    catalogue.Packages(17, Reply::Rows({{{AD_TEXT("Language"), Value::Text(AD_TEXT("en-US"))},
                                         {AD_TEXT("Size"), Value::Int(0x123456789A)},
                                         {AD_TEXT("InstallMethod"), Value::Int(513)},
                                         {AD_TEXT("PackageURL"), Value::Text(AD_TEXT("https://dl/17"))},
                                         {AD_TEXT("InstallSize"), Value::Int(-1)},
                                         {AD_TEXT("ConfigString"), Value::Text(AD_TEXT("silent"))}}}));

    void* service = Create(kApplicationDetailService);
    ASSERT_NE(service, nullptr);
    void* context = Query(service, kServiceContext);
    CallSlot<HRESULT>(context, kSetDetailTableNumber, int32_t{1000});
    CallSlot<HRESULT>(context, kSetClientTag, uint32_t{77});
    CallSlot<HRESULT>(context, kSetNotificationSink, static_cast<INotificationSink*>(&sink));
    CallSlot<HRESULT>(context, kSetDatabase, static_cast<IHostDatabase*>(&db));
    // The settings live in the service, so the context pointer can go before the query runs.
    RawRelease(context);

    // Zeroing the request also terminates the language, since the loop below copies the letters
    // without their terminator.
    DetailQueryRequest request = {};
    request.first = 0xFFFFFFFF;
    const char* language = "en-US";
    for (int i = 0; language[i] != 0; ++i) request.language[i] = static_cast<wchar16>(language[i]);
    const int32_t ids[] = {17, 18};
    // Preset to a non-null value, so a query that returned without writing the collection could
    // not pass for one that did.
    void* collection = reinterpret_cast<void*>(static_cast<uintptr_t>(0x1));
    GUID guid;
    // The request goes by value, so its size and layout are part of the binary contract.
    // S_DATA_MISSING still delivers a collection: the one found application is in it and the other
    // is left to the report.
    ASSERT_EQ(CallSlot<HRESULT>(service, kQueryApplicationDetails, request, ids, uint32_t{2}, &collection, &guid),
              S_DATA_MISSING);
    uint32_t count = 0;
    EXPECT_EQ(CallSlot<HRESULT>(collection, kGetCount, &count), S_OK);
    EXPECT_EQ(count, 1u);
    void* item = nullptr;
    ASSERT_EQ(CallSlot<HRESULT>(collection, kFirst, &item), S_OK);
    // Next reads the current item from this variable and replaces it with the following one, or
    // null at the end. A copy is passed because item is still needed and released later.
    void* after = item;
    EXPECT_EQ(CallSlot<HRESULT>(collection, kNext, &after), S_FALSE);
    EXPECT_EQ(after, nullptr);
    void* detail = Query(item, kApplicationDetail);

    int32_t id = 0;
    EXPECT_EQ(CallSlot<HRESULT>(detail, kGetApplicationID, &id), S_OK);
    EXPECT_EQ(id, 17);
    EXPECT_EQ(RawText(detail, kGetName), "Paint");
    EXPECT_EQ(RawText(detail, kGetCompany), "");
    EXPECT_EQ(RawText(detail, kGetDescription), "<absent>");
    EXPECT_EQ(RawText(detail, kGetVersion), "17.0");
    EXPECT_EQ(RawText(detail, kGetIconURL), "https://icons.example/17.png");
    EXPECT_EQ(RawText(detail, kGetPriceUnit), "EUR");
    EXPECT_EQ(RawText(detail, kGetDetailURL), "https://apps.example/17");
    // Compared as integers because a NaN is unequal even to itself, while -0.0 equals 0.0 and
    // would hide a lost sign.
    EXPECT_EQ(RawEightBytes(detail, kGetReleaseDate), 0x7FF0000000000001ull) << "bit for bit";
    EXPECT_EQ(RawEightBytes(detail, kGetPrice), 0x8000000000000000ull);
    int32_t order = 0;
    EXPECT_EQ(CallSlot<HRESULT>(detail, kGetOrderIndex, &order), S_OK);
    EXPECT_EQ(order, 170);

    void* packages = nullptr;
    ASSERT_EQ(CallSlot<HRESULT>(detail, kGetPackages, &packages), S_OK);
    void* packageItem = nullptr;
    ASSERT_EQ(CallSlot<HRESULT>(packages, kFirst, &packageItem), S_OK);
    // One item answers for both package interfaces, and each query adds a reference of its own.
    void* package = Query(packageItem, kInstallPackage);
    void* packageEx = Query(packageItem, kInstallPackageEx);
    EXPECT_EQ(RawText(package, kGetLanguage), "en-US");
    EXPECT_EQ(RawEightBytes(package, kGetSize), 0x123456789Aull);
    // 513 is 0x0201, so the low byte is 1. The second byte is a guard: a two-byte write would turn
    // 0xEE into 2.
    uint8_t method[2] = {0xEE, 0xEE};
    EXPECT_EQ(CallSlot<HRESULT>(package, kGetInstallMethod, &method[0]), S_OK);
    EXPECT_EQ(method[0], 1);
    EXPECT_EQ(method[1], 0xEE);
    EXPECT_EQ(RawText(package, kGetPackageURL), "https://dl/17");
    // -1 must arrive sign-extended to all 64 bits; widening it as an unsigned 32-bit value would
    // leave the upper half zero.
    EXPECT_EQ(RawEightBytes(packageEx, kGetInstallSize), 0xFFFFFFFFFFFFFFFFull);
    EXPECT_EQ(RawText(packageEx, kGetConfigString), "silent");
    for (void* p : {packageEx, package, packageItem}) RawRelease(p);
    // The count reaches 0 while the detail is still held, so the detail keeps no counted reference
    // to the collection it handed out.
    EXPECT_EQ(RawRelease(packages), 0u);

    // Fatal on purpose, since everything below reads the first post.
    ASSERT_EQ(sink.posts().size(), 1u);
    const std::vector<uint8_t>& envelope = sink.posts()[0].envelope;
    EXPECT_EQ(testing_support::ReadLe32(&envelope[0]), sizeof(ReportEnvelope));
    EXPECT_EQ(testing_support::ReadLe32(&envelope[4]), 1u);
    EXPECT_EQ(testing_support::ReadLe32(&envelope[8]), 51u);
    EXPECT_EQ(testing_support::ReadLe32(&envelope[12]), 4u);
    ParsedReport report = ParseReport(sink.posts()[0].message);
    // The GUID handed to the caller is the one in the report, which lets a host match a report to
    // its query.
    EXPECT_EQ(std::memcmp(&report.requestId, &guid, 16), 0);
    EXPECT_EQ(report.clientTag, 77u);
    // The report names just what was missing: application 18 without a row and string 6 without a
    // text. String 0 is not listed, although the company came back empty.
    EXPECT_EQ(report.applications, (std::vector<int32_t>{18}));
    EXPECT_EQ(report.strings, (std::vector<int32_t>{6}));

    RawRelease(detail);
    RawRelease(item);
    EXPECT_EQ(RawRelease(collection), 0u);
    // The service goes last, and with it the adopted database reference and its own sink
    // reference, as the next two checks show.
    EXPECT_EQ(RawRelease(service), 0u);
    EXPECT_EQ(db.refs(), 0);
    EXPECT_EQ(sink.refs(), 1);
    EXPECT_EQ(db.tracker().open, 0);
}

}  // namespace
