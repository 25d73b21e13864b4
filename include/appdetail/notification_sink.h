// The host's notification sink. The module holds one reference to it per
// service (SetNotificationSink) and calls only slot 5, PostEnvelope.
#pragma once

#include "appdetail/base_types.h"
#include "appdetail/report_format.h"

#if defined(__cplusplus) && !defined(CINTERFACE)
struct INotificationSink : IUnknown {
    virtual HRESULT APPDETAIL_CALL Reserved3() = 0;
    virtual HRESULT APPDETAIL_CALL Reserved4() = 0;
    // Slot 5: receives one report message. The envelope and the message exist
    // only until the call returns; a sink copies what it keeps. The module
    // does not look at the result.
    virtual HRESULT APPDETAIL_CALL PostEnvelope(const ReportEnvelope* envelope) = 0;
};
#else
typedef struct INotificationSink INotificationSink;
typedef struct INotificationSinkVtbl {
    HRESULT(APPDETAIL_CALL* QueryInterface)(INotificationSink* This, REFIID iid, void** out);
    ULONG(APPDETAIL_CALL* AddRef)(INotificationSink* This);
    ULONG(APPDETAIL_CALL* Release)(INotificationSink* This);
    HRESULT(APPDETAIL_CALL* Reserved3)(INotificationSink* This);
    HRESULT(APPDETAIL_CALL* Reserved4)(INotificationSink* This);
    HRESULT(APPDETAIL_CALL* PostEnvelope)(INotificationSink* This, const ReportEnvelope* envelope);  // slot 5
} INotificationSinkVtbl;
struct INotificationSink {
    const INotificationSinkVtbl* lpVtbl;
};
#define INotificationSink_QueryInterface(This, iid, out) (This)->lpVtbl->QueryInterface(This, iid, out)
#define INotificationSink_AddRef(This) (This)->lpVtbl->AddRef(This)
#define INotificationSink_Release(This) (This)->lpVtbl->Release(This)
#define INotificationSink_Reserved3(This) (This)->lpVtbl->Reserved3(This)
#define INotificationSink_Reserved4(This) (This)->lpVtbl->Reserved4(This)
#define INotificationSink_PostEnvelope(This, envelope) (This)->lpVtbl->PostEnvelope(This, envelope)
#endif
