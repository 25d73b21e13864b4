#include "services/reserved_service.h"

#include "core/guarded_call.h"
#include "core/query_interface.h"

namespace appdetail {

HRESULT APPDETAIL_CALL ReservedService::QueryInterface(REFIID iid, void** out) noexcept {
    using Self = ReservedService;
    static constexpr InterfaceEntry<Self> kInterfaces[] = {
        {&IID_IReservedService, &PartOf<Self, IReservedService>},
        {&IID_IServiceContext, &PartOf<Self, IServiceContext>},
        {&IID_IUnknown, &PartOf<Self, IReservedService>},
    };
    return QueryInterfaceFromTable(this, kInterfaces, iid, out);
}

// Asks itself for IRecordCollection, which it does not answer: the call
// writes nothing and leaves the count as it was, whatever `records` is. The
// method has no failure, so its boundary answers S_OK too.
HRESULT APPDETAIL_CALL ReservedService::QueryRecords(uint32_t, uint32_t, uint32_t, void** records, uint32_t) noexcept {
    return GuardedCall(S_OK, [&] {
        QueryInterface(IID_IRecordCollection, records);
        return S_OK;
    });
}

}  // namespace appdetail
