#include "services/application_detail_service.h"

#include "core/query_interface.h"

namespace appdetail {

HRESULT APPDETAIL_CALL ApplicationDetailService::QueryInterface(REFIID iid, void** out) noexcept {
    using Self = ApplicationDetailService;
    static constexpr InterfaceEntry<Self> kInterfaces[] = {
        {&IID_IApplicationDetailService, &PartOf<Self, IApplicationDetailService>},
        {&IID_IServiceContext, &PartOf<Self, IServiceContext>},
        {&IID_IUnknown, &PartOf<Self, IApplicationDetailService>},
    };
    return QueryInterfaceFromTable(this, kInterfaces, iid, out);
}

HRESULT APPDETAIL_CALL ApplicationDetailService::QueryApplicationDetails(DetailQueryRequest, const int32_t*, uint32_t,
                                                                         IRecordCollection**, GUID*) noexcept {
    return E_FAIL;
}

}  // namespace appdetail
