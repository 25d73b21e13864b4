// The interfaces the module hands to a host. Every one is based on IUnknown
// (slots 0 to 2); its own methods follow from slot 3 in the order declared.
//
// Text getters share one protocol (buffer, capacity in UTF-16 units with the
// terminator, length address):
//   - value never set: E_FAIL, nothing written;
//   - null buffer: the length (units, no terminator) at the length address and
//     S_OK; with a null length address too, S_FALSE and nothing written;
//   - the text and its terminator fit: copied, S_OK, length address untouched;
//   - otherwise: buffer untouched, the length stored if asked for, S_FALSE.
// Number getters answer E_FAIL for a value never set. Every getter answers
// E_POINTER for a null out address where it needs one.
#pragma once

#include "appdetail/base_types.h"
#include "appdetail/host_database.h"
#include "appdetail/interface_ids.h"
#include "appdetail/notification_sink.h"

// The display language of a query, passed by value (68 bytes).
typedef struct DetailQueryRequest {
    uint32_t first;        // not read by the module
    wchar16 language[32];  // NUL-terminated within the 32 units
} DetailQueryRequest;
APPDETAIL_STATIC_ASSERT(sizeof(DetailQueryRequest) == 68, detail_query_request_is_68_bytes);
APPDETAIL_STATIC_ASSERT(offsetof(DetailQueryRequest, language) == 4, request_language_at_offset_4);

#if defined(__cplusplus) && !defined(CINTERFACE)

// Configuration of a service: reached with QueryInterface on a service object.
struct APPDETAIL_UUID("D85ADC21-E756-420B-9176-168986C7ED51") IServiceContext : IUnknown {
    virtual HRESULT APPDETAIL_CALL SetHostValues(uint32_t first, uint32_t second) = 0;  // slot 3
    virtual HRESULT APPDETAIL_CALL SetClientTag(uint32_t tag) = 0;                      // slot 4
    // Slot 5: the detail table is "Table_<number>_Detail"; a new service has 0.
    virtual HRESULT APPDETAIL_CALL SetDetailTableNumber(int32_t number) = 0;
    virtual HRESULT APPDETAIL_CALL SetOptionalValue(const uint32_t* value) = 0;  // slot 6
    // Slot 7: takes its own reference on the sink; null clears the held sink.
    virtual HRESULT APPDETAIL_CALL SetNotificationSink(INotificationSink* sink) = 0;
    // Slot 8: WARNING: adopts the caller's reference (no AddRef, unlike
    // SetNotificationSink); a caller that keeps the database AddRefs it first
    // (hostkit::ShareDatabase does). Null clears it.
    virtual HRESULT APPDETAIL_CALL SetDatabase(IHostDatabase* database) = 0;
};

// A fixed, ordered list of records with a forward cursor. Items come out as
// IUnknown pointers holding one reference each, which belongs to the caller.
struct APPDETAIL_UUID("00CA134A-0595-4D94-9899-9B339554FA06") IRecordCollection : IUnknown {
    virtual HRESULT APPDETAIL_CALL GetCount(uint32_t* count) = 0;  // slot 3
    // Slot 4: item 0 and S_OK, cursor on item 1; S_FALSE and null when empty.
    virtual HRESULT APPDETAIL_CALL First(IUnknown** item) = 0;
    // Slot 5: the item at the cursor and S_OK; S_FALSE and null past the end.
    virtual HRESULT APPDETAIL_CALL Next(IUnknown** item) = 0;
};

// One application's details. 8-byte values are handed out as the host's
// database delivered them.
struct APPDETAIL_UUID("92636BC2-27C1-44C5-87E1-8FC86E9CC7B5") IApplicationDetail : IUnknown {
    virtual HRESULT APPDETAIL_CALL GetApplicationID(int32_t* id) = 0;                                         // 3
    virtual HRESULT APPDETAIL_CALL GetName(wchar16* buffer, uint32_t capacity, uint32_t* length) = 0;         // 4
    virtual HRESULT APPDETAIL_CALL GetCompany(wchar16* buffer, uint32_t capacity, uint32_t* length) = 0;      // 5
    virtual HRESULT APPDETAIL_CALL GetVersion(wchar16* buffer, uint32_t capacity, uint32_t* length) = 0;      // 6
    virtual HRESULT APPDETAIL_CALL GetIconURL(wchar16* buffer, uint32_t capacity, uint32_t* length) = 0;      // 7
    virtual HRESULT APPDETAIL_CALL GetReleaseDate(double* date) = 0;                                          // 8
    virtual HRESULT APPDETAIL_CALL GetOrderIndex(int32_t* index) = 0;                                         // 9
    virtual HRESULT APPDETAIL_CALL GetDescription(wchar16* buffer, uint32_t capacity, uint32_t* length) = 0;  // 10
    virtual HRESULT APPDETAIL_CALL GetPriceUnit(wchar16* buffer, uint32_t capacity, uint32_t* length) = 0;    // 11
    virtual HRESULT APPDETAIL_CALL GetPrice(double* price) = 0;                                               // 12
    virtual HRESULT APPDETAIL_CALL GetDetailURL(wchar16* buffer, uint32_t capacity, uint32_t* length) = 0;    // 13
    // Slot 14: a new collection of the application's install packages, read
    // afresh from the catalogue; E_FAIL when the package table is absent.
    virtual HRESULT APPDETAIL_CALL GetPackages(IRecordCollection** packages) = 0;
};

// One install package of an application.
struct APPDETAIL_UUID("BA01C6E8-18FA-4025-B5DD-79D320141993") IInstallPackage : IUnknown {
    virtual HRESULT APPDETAIL_CALL GetLanguage(wchar16* buffer, uint32_t capacity, uint32_t* length) = 0;  // 3
    virtual HRESULT APPDETAIL_CALL GetSize(int64_t* size) = 0;                                             // 4
    virtual HRESULT APPDETAIL_CALL GetInstallMethod(uint8_t* method) = 0;  // 5: writes exactly one byte
    virtual HRESULT APPDETAIL_CALL GetPackageURL(wchar16* buffer, uint32_t capacity, uint32_t* length) = 0;  // 6
};

// The second interface of an install package record.
struct APPDETAIL_UUID("8A5B4945-BDBF-4197-A644-38926FF5AD85") IInstallPackageEx : IUnknown {
    virtual HRESULT APPDETAIL_CALL GetInstallSize(int64_t* size) = 0;                                          // 3
    virtual HRESULT APPDETAIL_CALL GetConfigString(wchar16* buffer, uint32_t capacity, uint32_t* length) = 0;  // 4
};

// The module's main service.
struct APPDETAIL_UUID("BD1E323B-BE0B-4D99-868C-A8D1E276F149") IApplicationDetailService : IUnknown {
    // Slot 3: details of `count` applications in the request's language.
    //   S_OK            every ID found and every text resolved (or nothing asked);
    //   S_DATA_MISSING  a missing-data report under *requestId went to the sink;
    //   E_FAIL          no database held, or the collection could not be made;
    //   E_POINTER       a null out address, or null ids with a non-zero count.
    // *requestId is all zeros unless something was missing; then it is a fresh GUID, also when
    // no sink is set to post the report to (the answer is then S_OK).
    virtual HRESULT APPDETAIL_CALL QueryApplicationDetails(DetailQueryRequest request, const int32_t* ids,
                                                           uint32_t count, IRecordCollection** details,
                                                           GUID* requestId) = 0;
};

// A service kind that accepts calls and yields nothing.
struct APPDETAIL_UUID("0A5E29EB-07D7-48E7-BC42-DA8C103B6BC3") IReservedService : IUnknown {
    // Slot 3: always S_OK; writes nothing through any argument.
    virtual HRESULT APPDETAIL_CALL QueryRecords(uint32_t first, uint32_t second, uint32_t third, void** records,
                                                uint32_t fifth) = 0;
};

// The type IDs __uuidof answers with mingw-w64 (IID_PPV_ARGS, WRL's ComPtr::As,
// _com_ptr_t); the same values as interface_ids.h.
#ifdef __CRT_UUID_DECL
__CRT_UUID_DECL(IServiceContext, 0xD85ADC21, 0xE756, 0x420B, 0x91, 0x76, 0x16, 0x89, 0x86, 0xC7, 0xED, 0x51)
__CRT_UUID_DECL(IRecordCollection, 0x00CA134A, 0x0595, 0x4D94, 0x98, 0x99, 0x9B, 0x33, 0x95, 0x54, 0xFA, 0x06)
__CRT_UUID_DECL(IApplicationDetail, 0x92636BC2, 0x27C1, 0x44C5, 0x87, 0xE1, 0x8F, 0xC8, 0x6E, 0x9C, 0xC7, 0xB5)
__CRT_UUID_DECL(IInstallPackage, 0xBA01C6E8, 0x18FA, 0x4025, 0xB5, 0xDD, 0x79, 0xD3, 0x20, 0x14, 0x19, 0x93)
__CRT_UUID_DECL(IInstallPackageEx, 0x8A5B4945, 0xBDBF, 0x4197, 0xA6, 0x44, 0x38, 0x92, 0x6F, 0xF5, 0xAD, 0x85)
__CRT_UUID_DECL(IApplicationDetailService, 0xBD1E323B, 0xBE0B, 0x4D99, 0x86, 0x8C, 0xA8, 0xD1, 0xE2, 0x76, 0xF1, 0x49)
__CRT_UUID_DECL(IReservedService, 0x0A5E29EB, 0x07D7, 0x48E7, 0xBC, 0x42, 0xDA, 0x8C, 0x10, 0x3B, 0x6B, 0xC3)
#endif
#else
typedef struct IServiceContext IServiceContext;
typedef struct IRecordCollection IRecordCollection;
typedef struct IApplicationDetail IApplicationDetail;
typedef struct IInstallPackage IInstallPackage;
typedef struct IInstallPackageEx IInstallPackageEx;
typedef struct IApplicationDetailService IApplicationDetailService;
typedef struct IReservedService IReservedService;

typedef struct IServiceContextVtbl {
    HRESULT(APPDETAIL_CALL* QueryInterface)(IServiceContext* This, REFIID iid, void** out);
    ULONG(APPDETAIL_CALL* AddRef)(IServiceContext* This);
    ULONG(APPDETAIL_CALL* Release)(IServiceContext* This);
    HRESULT(APPDETAIL_CALL* SetHostValues)(IServiceContext* This, uint32_t first, uint32_t second);  // slot 3
    HRESULT(APPDETAIL_CALL* SetClientTag)(IServiceContext* This, uint32_t tag);                      // slot 4
    HRESULT(APPDETAIL_CALL* SetDetailTableNumber)(IServiceContext* This, int32_t number);            // slot 5
    HRESULT(APPDETAIL_CALL* SetOptionalValue)(IServiceContext* This, const uint32_t* value);         // slot 6
    HRESULT(APPDETAIL_CALL* SetNotificationSink)(IServiceContext* This, INotificationSink* sink);    // slot 7
    HRESULT(APPDETAIL_CALL* SetDatabase)(IServiceContext* This, IHostDatabase* database);            // slot 8
} IServiceContextVtbl;
struct IServiceContext {
    const IServiceContextVtbl* lpVtbl;
};
#define IServiceContext_QueryInterface(This, iid, out) (This)->lpVtbl->QueryInterface(This, iid, out)
#define IServiceContext_AddRef(This) (This)->lpVtbl->AddRef(This)
#define IServiceContext_Release(This) (This)->lpVtbl->Release(This)
#define IServiceContext_SetHostValues(This, first, second) (This)->lpVtbl->SetHostValues(This, first, second)
#define IServiceContext_SetClientTag(This, tag) (This)->lpVtbl->SetClientTag(This, tag)
#define IServiceContext_SetDetailTableNumber(This, number) (This)->lpVtbl->SetDetailTableNumber(This, number)
#define IServiceContext_SetOptionalValue(This, value) (This)->lpVtbl->SetOptionalValue(This, value)
#define IServiceContext_SetNotificationSink(This, sink) (This)->lpVtbl->SetNotificationSink(This, sink)
#define IServiceContext_SetDatabase(This, database) (This)->lpVtbl->SetDatabase(This, database)

typedef struct IRecordCollectionVtbl {
    HRESULT(APPDETAIL_CALL* QueryInterface)(IRecordCollection* This, REFIID iid, void** out);
    ULONG(APPDETAIL_CALL* AddRef)(IRecordCollection* This);
    ULONG(APPDETAIL_CALL* Release)(IRecordCollection* This);
    HRESULT(APPDETAIL_CALL* GetCount)(IRecordCollection* This, uint32_t* count);  // slot 3
    HRESULT(APPDETAIL_CALL* First)(IRecordCollection* This, IUnknown** item);     // slot 4
    HRESULT(APPDETAIL_CALL* Next)(IRecordCollection* This, IUnknown** item);      // slot 5
} IRecordCollectionVtbl;
struct IRecordCollection {
    const IRecordCollectionVtbl* lpVtbl;
};
#define IRecordCollection_QueryInterface(This, iid, out) (This)->lpVtbl->QueryInterface(This, iid, out)
#define IRecordCollection_AddRef(This) (This)->lpVtbl->AddRef(This)
#define IRecordCollection_Release(This) (This)->lpVtbl->Release(This)
#define IRecordCollection_GetCount(This, count) (This)->lpVtbl->GetCount(This, count)
#define IRecordCollection_First(This, item) (This)->lpVtbl->First(This, item)
#define IRecordCollection_Next(This, item) (This)->lpVtbl->Next(This, item)

typedef struct IApplicationDetailVtbl {
    HRESULT(APPDETAIL_CALL* QueryInterface)(IApplicationDetail* This, REFIID iid, void** out);
    ULONG(APPDETAIL_CALL* AddRef)(IApplicationDetail* This);
    ULONG(APPDETAIL_CALL* Release)(IApplicationDetail* This);
    HRESULT(APPDETAIL_CALL* GetApplicationID)(IApplicationDetail* This, int32_t* id);  // slot 3
    HRESULT(APPDETAIL_CALL* GetName)
    (IApplicationDetail* This, wchar16* buffer, uint32_t capacity,
     uint32_t* length);  // slot 4
    HRESULT(APPDETAIL_CALL* GetCompany)
    (IApplicationDetail* This, wchar16* buffer, uint32_t capacity,
     uint32_t* length);  // slot 5
    HRESULT(APPDETAIL_CALL* GetVersion)
    (IApplicationDetail* This, wchar16* buffer, uint32_t capacity,
     uint32_t* length);  // slot 6
    HRESULT(APPDETAIL_CALL* GetIconURL)
    (IApplicationDetail* This, wchar16* buffer, uint32_t capacity,
     uint32_t* length);                                                                // slot 7
    HRESULT(APPDETAIL_CALL* GetReleaseDate)(IApplicationDetail* This, double* date);   // slot 8
    HRESULT(APPDETAIL_CALL* GetOrderIndex)(IApplicationDetail* This, int32_t* index);  // slot 9
    HRESULT(APPDETAIL_CALL* GetDescription)
    (IApplicationDetail* This, wchar16* buffer, uint32_t capacity,
     uint32_t* length);  // slot 10
    HRESULT(APPDETAIL_CALL* GetPriceUnit)
    (IApplicationDetail* This, wchar16* buffer, uint32_t capacity,
     uint32_t* length);                                                          // slot 11
    HRESULT(APPDETAIL_CALL* GetPrice)(IApplicationDetail* This, double* price);  // slot 12
    HRESULT(APPDETAIL_CALL* GetDetailURL)
    (IApplicationDetail* This, wchar16* buffer, uint32_t capacity,
     uint32_t* length);                                                                            // slot 13
    HRESULT(APPDETAIL_CALL* GetPackages)(IApplicationDetail* This, IRecordCollection** packages);  // slot 14
} IApplicationDetailVtbl;
struct IApplicationDetail {
    const IApplicationDetailVtbl* lpVtbl;
};
#define IApplicationDetail_QueryInterface(This, iid, out) (This)->lpVtbl->QueryInterface(This, iid, out)
#define IApplicationDetail_AddRef(This) (This)->lpVtbl->AddRef(This)
#define IApplicationDetail_Release(This) (This)->lpVtbl->Release(This)
#define IApplicationDetail_GetApplicationID(This, id) (This)->lpVtbl->GetApplicationID(This, id)
#define IApplicationDetail_GetName(This, buffer, capacity, length) \
    (This)->lpVtbl->GetName(This, buffer, capacity, length)
#define IApplicationDetail_GetCompany(This, buffer, capacity, length) \
    (This)->lpVtbl->GetCompany(This, buffer, capacity, length)
#define IApplicationDetail_GetVersion(This, buffer, capacity, length) \
    (This)->lpVtbl->GetVersion(This, buffer, capacity, length)
#define IApplicationDetail_GetIconURL(This, buffer, capacity, length) \
    (This)->lpVtbl->GetIconURL(This, buffer, capacity, length)
#define IApplicationDetail_GetReleaseDate(This, date) (This)->lpVtbl->GetReleaseDate(This, date)
#define IApplicationDetail_GetOrderIndex(This, index) (This)->lpVtbl->GetOrderIndex(This, index)
#define IApplicationDetail_GetDescription(This, buffer, capacity, length) \
    (This)->lpVtbl->GetDescription(This, buffer, capacity, length)
#define IApplicationDetail_GetPriceUnit(This, buffer, capacity, length) \
    (This)->lpVtbl->GetPriceUnit(This, buffer, capacity, length)
#define IApplicationDetail_GetPrice(This, price) (This)->lpVtbl->GetPrice(This, price)
#define IApplicationDetail_GetDetailURL(This, buffer, capacity, length) \
    (This)->lpVtbl->GetDetailURL(This, buffer, capacity, length)
#define IApplicationDetail_GetPackages(This, packages) (This)->lpVtbl->GetPackages(This, packages)

typedef struct IInstallPackageVtbl {
    HRESULT(APPDETAIL_CALL* QueryInterface)(IInstallPackage* This, REFIID iid, void** out);
    ULONG(APPDETAIL_CALL* AddRef)(IInstallPackage* This);
    ULONG(APPDETAIL_CALL* Release)(IInstallPackage* This);
    HRESULT(APPDETAIL_CALL* GetLanguage)
    (IInstallPackage* This, wchar16* buffer, uint32_t capacity,
     uint32_t* length);                                                                 // slot 3
    HRESULT(APPDETAIL_CALL* GetSize)(IInstallPackage* This, int64_t* size);             // slot 4
    HRESULT(APPDETAIL_CALL* GetInstallMethod)(IInstallPackage* This, uint8_t* method);  // slot 5
    HRESULT(APPDETAIL_CALL* GetPackageURL)
    (IInstallPackage* This, wchar16* buffer, uint32_t capacity,
     uint32_t* length);  // slot 6
} IInstallPackageVtbl;
struct IInstallPackage {
    const IInstallPackageVtbl* lpVtbl;
};
#define IInstallPackage_QueryInterface(This, iid, out) (This)->lpVtbl->QueryInterface(This, iid, out)
#define IInstallPackage_AddRef(This) (This)->lpVtbl->AddRef(This)
#define IInstallPackage_Release(This) (This)->lpVtbl->Release(This)
#define IInstallPackage_GetLanguage(This, buffer, capacity, length) \
    (This)->lpVtbl->GetLanguage(This, buffer, capacity, length)
#define IInstallPackage_GetSize(This, size) (This)->lpVtbl->GetSize(This, size)
#define IInstallPackage_GetInstallMethod(This, method) (This)->lpVtbl->GetInstallMethod(This, method)
#define IInstallPackage_GetPackageURL(This, buffer, capacity, length) \
    (This)->lpVtbl->GetPackageURL(This, buffer, capacity, length)

typedef struct IInstallPackageExVtbl {
    HRESULT(APPDETAIL_CALL* QueryInterface)(IInstallPackageEx* This, REFIID iid, void** out);
    ULONG(APPDETAIL_CALL* AddRef)(IInstallPackageEx* This);
    ULONG(APPDETAIL_CALL* Release)(IInstallPackageEx* This);
    HRESULT(APPDETAIL_CALL* GetInstallSize)(IInstallPackageEx* This, int64_t* size);  // slot 3
    HRESULT(APPDETAIL_CALL* GetConfigString)
    (IInstallPackageEx* This, wchar16* buffer, uint32_t capacity,
     uint32_t* length);  // slot 4
} IInstallPackageExVtbl;
struct IInstallPackageEx {
    const IInstallPackageExVtbl* lpVtbl;
};
#define IInstallPackageEx_QueryInterface(This, iid, out) (This)->lpVtbl->QueryInterface(This, iid, out)
#define IInstallPackageEx_AddRef(This) (This)->lpVtbl->AddRef(This)
#define IInstallPackageEx_Release(This) (This)->lpVtbl->Release(This)
#define IInstallPackageEx_GetInstallSize(This, size) (This)->lpVtbl->GetInstallSize(This, size)
#define IInstallPackageEx_GetConfigString(This, buffer, capacity, length) \
    (This)->lpVtbl->GetConfigString(This, buffer, capacity, length)

typedef struct IApplicationDetailServiceVtbl {
    HRESULT(APPDETAIL_CALL* QueryInterface)(IApplicationDetailService* This, REFIID iid, void** out);
    ULONG(APPDETAIL_CALL* AddRef)(IApplicationDetailService* This);
    ULONG(APPDETAIL_CALL* Release)(IApplicationDetailService* This);
    HRESULT(APPDETAIL_CALL* QueryApplicationDetails)
    (IApplicationDetailService* This, DetailQueryRequest request, const int32_t* ids, uint32_t count,
     IRecordCollection** details,
     GUID* requestId);  // slot 3
} IApplicationDetailServiceVtbl;
struct IApplicationDetailService {
    const IApplicationDetailServiceVtbl* lpVtbl;
};
#define IApplicationDetailService_QueryInterface(This, iid, out) (This)->lpVtbl->QueryInterface(This, iid, out)
#define IApplicationDetailService_AddRef(This) (This)->lpVtbl->AddRef(This)
#define IApplicationDetailService_Release(This) (This)->lpVtbl->Release(This)
#define IApplicationDetailService_QueryApplicationDetails(This, request, ids, count, details, requestId) \
    (This)->lpVtbl->QueryApplicationDetails(This, request, ids, count, details, requestId)

typedef struct IReservedServiceVtbl {
    HRESULT(APPDETAIL_CALL* QueryInterface)(IReservedService* This, REFIID iid, void** out);
    ULONG(APPDETAIL_CALL* AddRef)(IReservedService* This);
    ULONG(APPDETAIL_CALL* Release)(IReservedService* This);
    HRESULT(APPDETAIL_CALL* QueryRecords)
    (IReservedService* This, uint32_t first, uint32_t second, uint32_t third, void** records,
     uint32_t fifth);  // slot 3
} IReservedServiceVtbl;
struct IReservedService {
    const IReservedServiceVtbl* lpVtbl;
};
#define IReservedService_QueryInterface(This, iid, out) (This)->lpVtbl->QueryInterface(This, iid, out)
#define IReservedService_AddRef(This) (This)->lpVtbl->AddRef(This)
#define IReservedService_Release(This) (This)->lpVtbl->Release(This)
#define IReservedService_QueryRecords(This, first, second, third, records, fifth) \
    (This)->lpVtbl->QueryRecords(This, first, second, third, records, fifth)
#endif
