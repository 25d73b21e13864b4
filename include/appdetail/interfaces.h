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
struct DetailQueryRequest {
    uint32_t first;           // not read by the module
    wchar16 language[32];     // NUL-terminated within the 32 units
};
static_assert(sizeof(DetailQueryRequest) == 68, "DetailQueryRequest is 68 bytes");

// Configuration of a service: reached with QueryInterface on a service object.
struct IServiceContext : IUnknown {
    virtual HRESULT APPDETAIL_CALL SetHostValues(uint32_t first, uint32_t second) = 0;  // slot 3
    virtual HRESULT APPDETAIL_CALL SetClientTag(uint32_t tag) = 0;                       // slot 4
    virtual HRESULT APPDETAIL_CALL SetDetailTableNumber(int32_t number) = 0;             // slot 5
    virtual HRESULT APPDETAIL_CALL SetOptionalValue(const uint32_t* value) = 0;          // slot 6
    // Slot 7: takes its own reference on the sink; null clears the held sink.
    virtual HRESULT APPDETAIL_CALL SetNotificationSink(INotificationSink* sink) = 0;
    // Slot 8: adopts the caller's reference (no AddRef); null clears it.
    virtual HRESULT APPDETAIL_CALL SetDatabase(IHostDatabase* database) = 0;
};

// A fixed, ordered list of records with a forward cursor. Items come out as
// IUnknown pointers holding one reference each, which belongs to the caller.
struct IRecordCollection : IUnknown {
    virtual HRESULT APPDETAIL_CALL GetCount(uint32_t* count) = 0;  // slot 3
    // Slot 4: item 0 and S_OK, cursor on item 1; S_FALSE and null when empty.
    virtual HRESULT APPDETAIL_CALL First(IUnknown** item) = 0;
    // Slot 5: the item at the cursor and S_OK; S_FALSE and null past the end.
    virtual HRESULT APPDETAIL_CALL Next(IUnknown** item) = 0;
};

// One application's details. 8-byte values are handed out as the host's
// database delivered them.
struct IApplicationDetail : IUnknown {
    virtual HRESULT APPDETAIL_CALL GetApplicationID(int32_t* id) = 0;                                  // 3
    virtual HRESULT APPDETAIL_CALL GetName(wchar16* buffer, uint32_t capacity, uint32_t* length) = 0;     // 4
    virtual HRESULT APPDETAIL_CALL GetCompany(wchar16* buffer, uint32_t capacity, uint32_t* length) = 0;  // 5
    virtual HRESULT APPDETAIL_CALL GetVersion(wchar16* buffer, uint32_t capacity, uint32_t* length) = 0;  // 6
    virtual HRESULT APPDETAIL_CALL GetIconURL(wchar16* buffer, uint32_t capacity, uint32_t* length) = 0;  // 7
    virtual HRESULT APPDETAIL_CALL GetReleaseDate(double* date) = 0;                                   // 8
    virtual HRESULT APPDETAIL_CALL GetOrderIndex(int32_t* index) = 0;                                  // 9
    virtual HRESULT APPDETAIL_CALL GetDescription(wchar16* buffer, uint32_t capacity, uint32_t* length) = 0;  // 10
    virtual HRESULT APPDETAIL_CALL GetPriceUnit(wchar16* buffer, uint32_t capacity, uint32_t* length) = 0;    // 11
    virtual HRESULT APPDETAIL_CALL GetPrice(double* price) = 0;                                         // 12
    virtual HRESULT APPDETAIL_CALL GetDetailURL(wchar16* buffer, uint32_t capacity, uint32_t* length) = 0;  // 13
    // Slot 14: a new collection of the application's install packages, read
    // afresh from the catalogue; E_FAIL when the package table is absent.
    virtual HRESULT APPDETAIL_CALL GetPackages(IRecordCollection** packages) = 0;
};

// One install package of an application.
struct IInstallPackage : IUnknown {
    virtual HRESULT APPDETAIL_CALL GetLanguage(wchar16* buffer, uint32_t capacity, uint32_t* length) = 0;    // 3
    virtual HRESULT APPDETAIL_CALL GetSize(int64_t* size) = 0;                                              // 4
    virtual HRESULT APPDETAIL_CALL GetInstallMethod(uint8_t* method) = 0;  // 5: writes exactly one byte
    virtual HRESULT APPDETAIL_CALL GetPackageURL(wchar16* buffer, uint32_t capacity, uint32_t* length) = 0;  // 6
};

// The second interface of an install package record.
struct IInstallPackageEx : IUnknown {
    virtual HRESULT APPDETAIL_CALL GetInstallSize(int64_t* size) = 0;                                          // 3
    virtual HRESULT APPDETAIL_CALL GetConfigString(wchar16* buffer, uint32_t capacity, uint32_t* length) = 0;  // 4
};

// The module's main service.
struct IApplicationDetailService : IUnknown {
    // Slot 3: details of `count` applications in the request's language.
    //   S_OK            every ID found and every text resolved (or nothing asked);
    //   S_DATA_MISSING  a missing-data report under *requestId went to the sink;
    //   E_FAIL          no database held, or the collection could not be made;
    //   E_POINTER       a null out address, or null ids with a non-zero count.
    // *requestId is all zeros unless something was missing.
    virtual HRESULT APPDETAIL_CALL QueryApplicationDetails(DetailQueryRequest request, const int32_t* ids,
                                                           uint32_t count, IRecordCollection** details,
                                                           GUID* requestId) = 0;
};

// A service kind that accepts calls and yields nothing.
struct IReservedService : IUnknown {
    // Slot 3: always S_OK; writes nothing through any argument.
    virtual HRESULT APPDETAIL_CALL QueryRecords(uint32_t first, uint32_t second, uint32_t third, void** records,
                                                uint32_t fifth) = 0;
};
