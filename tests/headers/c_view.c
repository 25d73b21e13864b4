// Compiled as C: the tables c_view.h declares, filled from the C declarations.
#include "c_view.h"

#include "vtable_slots.h"

// Pairs names with interface ID addresses and with integer values in two static tables, which two
// accessors hand out with their row counts. ROW is defined once per table and undefined in
// between, since the two expansions differ.
#define ROW(name) \
    { #name, &name }
static const CViewId kInterfaceIds[] = {
    ROW(IID_IUnknown),           ROW(IID_IServiceContext),           ROW(IID_IRecordCollection),
    ROW(IID_IReservedService),   ROW(IID_IInstallPackageEx),         ROW(IID_IInstallPackage),
    ROW(IID_IApplicationDetail), ROW(IID_IApplicationDetailService),
};
#undef ROW

// The # operator takes the argument as spelled, so a row is named S_OK or sizeof(GUID) and not by
// its value. The cast gives codes, tags and sizes one type.
#define ROW(name) \
    { #name, (int64_t)(name) }
static const CViewValue kValues[] = {
    ROW(S_OK),
    ROW(S_FALSE),
    ROW(E_NOTIMPL),
    ROW(E_NOINTERFACE),
    ROW(E_POINTER),
    ROW(E_FAIL),
    ROW(E_OUTOFMEMORY),
    ROW(E_INVALIDARG),
    ROW(S_DATA_MISSING),
    ROW(E_HOSTDB_NULLVALUE),
    ROW(kReportTagApplications),
    ROW(kReportTagStrings),
    ROW(kEnvelopeFirstCode),
    ROW(kEnvelopeSecondCode),
    ROW(kEnvelopeThirdCode),
    ROW(kReportLanguageUnits),
    ROW(kMaxReportMessageBytes),
    ROW(sizeof(DetailQueryRequest)),
    ROW(sizeof(ReportHeader)),
    ROW(sizeof(ReportSectionHeader)),
    ROW(sizeof(ReportEnvelope)),
    ROW(offsetof(ReportEnvelope, message)),
    ROW(sizeof(GUID)),
    ROW(sizeof(wchar16)),
    ROW(sizeof(kCreateServiceObjectName)),
    ROW(SUCCEEDED(S_DATA_MISSING)),
    ROW(FAILED(E_HOSTDB_NULLVALUE)),
};
#undef ROW

const CViewId* CViewInterfaceIds(size_t* count) {
    *count = sizeof(kInterfaceIds) / sizeof(kInterfaceIds[0]);
    // The table is static, so the pointer stays valid and the caller frees nothing.
    return kInterfaceIds;
}

const CViewValue* CViewValues(size_t* count) {
    *count = sizeof(kValues) / sizeof(kValues[0]);
    return kValues;
}
