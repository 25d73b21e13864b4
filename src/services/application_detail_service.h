// ApplicationDetailService: the module's main service object. Bases:
// IApplicationDetailService (primary), then ServiceContextBase.
#pragma once

#include "appdetail/interfaces.h"
#include "core/service_context_base.h"

namespace appdetail {

class ApplicationDetailService final : public IApplicationDetailService, public ServiceContextBase {
public:
    ApplicationDetailService() noexcept = default;

    // IApplicationDetailService, then IServiceContext, then IUnknown.
    HRESULT APPDETAIL_CALL QueryInterface(REFIID iid, void** out) noexcept override;
    ULONG APPDETAIL_CALL AddRef() noexcept override { return CoreAddRef(); }
    ULONG APPDETAIL_CALL Release() noexcept override { return CoreRelease(); }

    HRESULT APPDETAIL_CALL QueryApplicationDetails(DetailQueryRequest request, const int32_t* ids, uint32_t count,
                                                   IRecordCollection** details, GUID* requestId) noexcept override;

private:
    ~ApplicationDetailService() override = default;

    // QueryApplicationDetails inside its boundary; throws when the room for
    // the lists or the collection cannot be had.
    HRESULT RunQuery(const DetailQueryRequest& request, const int32_t* ids, uint32_t count, IRecordCollection** details,
                     GUID* requestId);
};

}  // namespace appdetail
