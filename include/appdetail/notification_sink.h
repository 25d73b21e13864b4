// The host's notification sink. The module holds one reference to it per
// service (SetNotificationSink) and calls only slot 5, PostEnvelope.
#pragma once

#include "appdetail/base_types.h"
#include "appdetail/report_format.h"

struct INotificationSink : IUnknown {
    virtual HRESULT APPDETAIL_CALL Reserved3() = 0;
    virtual HRESULT APPDETAIL_CALL Reserved4() = 0;
    // Slot 5: receives one report message. The envelope and the message exist
    // only until the call returns; a sink copies what it keeps. The module
    // does not look at the result.
    virtual HRESULT APPDETAIL_CALL PostEnvelope(const ReportEnvelope* envelope) = 0;
};
