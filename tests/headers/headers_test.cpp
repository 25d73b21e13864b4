// The public headers as C and as C++ declare the same things: every interface
// ID, result code, report constant and layout size that c_view.c read with the
// C compiler equals the C++ declaration; on Windows, __uuidof answers each
// interface's ID.
#include <gtest/gtest.h>

#include "appdetail/appdetail.h"
#include "headers/c_view.h"

namespace {

// Goes through the C table and the C++ declarations in step. The C rows hold pointers to the IDs
// as the C file sees them, while the expected rows hold copies taken here, so the comparison is by
// value and not by address.
TEST(HeadersInC, DeclareTheInterfaceIdsOfCxx) {
    const struct {
        const char* name;
        IID id;
    } expected[] = {
        {"IID_IUnknown", IID_IUnknown},
        {"IID_IServiceContext", IID_IServiceContext},
        {"IID_IRecordCollection", IID_IRecordCollection},
        {"IID_IReservedService", IID_IReservedService},
        {"IID_IInstallPackageEx", IID_IInstallPackageEx},
        {"IID_IInstallPackage", IID_IInstallPackage},
        {"IID_IApplicationDetail", IID_IApplicationDetail},
        {"IID_IApplicationDetailService", IID_IApplicationDetailService},
    };
    size_t count = 0;
    const CViewId* seen = CViewInterfaceIds(&count);
    // This must stop the test on a mismatch: the loop uses one index for both arrays, and a
    // shorter one would be read past its end.
    ASSERT_EQ(count, sizeof(expected) / sizeof(expected[0]));
    for (size_t i = 0; i < count; ++i) {
        SCOPED_TRACE(expected[i].name);
        // Rows pair up by position alone, so the name check tells a reordered table apart from a
        // wrong ID.
        EXPECT_STREQ(seen[i].name, expected[i].name);
        EXPECT_TRUE(appdetail::SameGuid(*seen[i].id, expected[i].id));
    }
}

// Here the values are worked out by the C++ compiler, and the C table carries those of the C
// compiler. A difference in padding, type width or macro definition between the two shows up as an
// unequal row. The names must repeat the spelling inside ROW in c_view.c, spaces included, because
// they are compared as strings.
TEST(HeadersInC, DeclareTheConstantsAndSizesOfCxx) {
    const struct {
        const char* name;
        int64_t value;
    } expected[] = {
        {"S_OK", S_OK},
        {"S_FALSE", S_FALSE},
        {"E_NOTIMPL", E_NOTIMPL},
        {"E_NOINTERFACE", E_NOINTERFACE},
        {"E_POINTER", E_POINTER},
        {"E_FAIL", E_FAIL},
        {"E_OUTOFMEMORY", E_OUTOFMEMORY},
        {"E_INVALIDARG", E_INVALIDARG},
        {"S_DATA_MISSING", S_DATA_MISSING},
        {"E_HOSTDB_NULLVALUE", E_HOSTDB_NULLVALUE},
        {"kReportTagApplications", kReportTagApplications},
        {"kReportTagStrings", kReportTagStrings},
        {"kEnvelopeFirstCode", kEnvelopeFirstCode},
        {"kEnvelopeSecondCode", kEnvelopeSecondCode},
        {"kEnvelopeThirdCode", kEnvelopeThirdCode},
        {"kReportLanguageUnits", kReportLanguageUnits},
        {"kMaxReportMessageBytes", kMaxReportMessageBytes},
        {"sizeof(DetailQueryRequest)", sizeof(DetailQueryRequest)},
        {"sizeof(ReportHeader)", sizeof(ReportHeader)},
        {"sizeof(ReportSectionHeader)", sizeof(ReportSectionHeader)},
        {"sizeof(ReportEnvelope)", sizeof(ReportEnvelope)},
        {"offsetof(ReportEnvelope, message)", offsetof(ReportEnvelope, message)},
        {"sizeof(GUID)", sizeof(GUID)},
        {"sizeof(wchar16)", sizeof(wchar16)},
        {"sizeof(kCreateServiceObjectName)", sizeof(kCreateServiceObjectName)},
        {"SUCCEEDED(S_DATA_MISSING)", 1},
        {"FAILED(E_HOSTDB_NULLVALUE)", 1},
    };
    size_t count = 0;
    const CViewValue* seen = CViewValues(&count);
    // As with the IDs, an unequal count ends the test before the shared index can leave either
    // table.
    ASSERT_EQ(count, sizeof(expected) / sizeof(expected[0]));
    for (size_t i = 0; i < count; ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_STREQ(seen[i].name, expected[i].name);
        // The last two rows expect a plain 1 instead of evaluating the macros again, so they pin
        // what SUCCEEDED and FAILED give in C: a true comparison is the int 1, widened to int64_t.
        EXPECT_EQ(seen[i].value, expected[i].value);
    }
}

#if defined(_WIN32)
// The IDs __CRT_UUID_DECL gives __uuidof are written apart from
// interface_ids.h; every one must match.
TEST(HeadersOnWindows, GiveUuidofEachInterfaceId) {
    // The ID members are references, so the rows bind to the GUID objects themselves and copy
    // nothing. IUnknown has no row here, though the C table lists its ID.
    const struct {
        const char* name;
        const GUID& fromUuidof;
        const IID& id;
    } interfaces[] = {
        {"IServiceContext", __uuidof(IServiceContext), IID_IServiceContext},
        {"IRecordCollection", __uuidof(IRecordCollection), IID_IRecordCollection},
        {"IReservedService", __uuidof(IReservedService), IID_IReservedService},
        {"IInstallPackageEx", __uuidof(IInstallPackageEx), IID_IInstallPackageEx},
        {"IInstallPackage", __uuidof(IInstallPackage), IID_IInstallPackage},
        {"IApplicationDetail", __uuidof(IApplicationDetail), IID_IApplicationDetail},
        {"IApplicationDetailService", __uuidof(IApplicationDetailService), IID_IApplicationDetailService},
    };
    for (const auto& entry : interfaces) {
        SCOPED_TRACE(entry.name);
        EXPECT_TRUE(appdetail::SameGuid(entry.fromUuidof, entry.id));
    }
    // __uuidof looks only at the type of its operand and does not evaluate it, so the null pointer
    // is never followed. The ID found for IServiceContext* is that of IServiceContext.
    IServiceContext* context = nullptr;
    EXPECT_TRUE(appdetail::SameGuid(__uuidof(context), IID_IServiceContext));  // through the pointer type
}
#endif

}  // namespace
