/*
 * Compares the requested interface ID with the two served here and creates a new service object
 * for the match, so two requests never share an object.
 */
#include "module/service_factory.h"

#include "appdetail/interface_ids.h"
#include "core/guarded_call.h"
#include "services/application_detail_service.h"
#include "services/reserved_service.h"

namespace appdetail {
namespace {

// Primary decides which base's address is written. With several bases that address can differ from
// the object's own, and a void** store would not adjust it.
template <class Service, class Primary>
HRESULT Make(void** object) noexcept {
    Service* service = MakeObject<Service>();
    if (service == nullptr) return E_OUTOFMEMORY;
    *object = static_cast<Primary*>(service);  // the creation reference goes to the caller
    return S_OK;
}

}  // namespace

// The export's boundary: no memory is E_OUTOFMEMORY, anything else E_FAIL.
HRESULT CreateService(const IID* iid, void** object) noexcept {
    return GuardedCall(E_FAIL, E_OUTOFMEMORY, [&] {
        if (object == nullptr) return E_POINTER;
        if (iid == nullptr) return E_POINTER;
        if (SameGuid(*iid, IID_IApplicationDetailService)) {
            return Make<ApplicationDetailService, IApplicationDetailService>(object);
        }
        if (SameGuid(*iid, IID_IReservedService)) return Make<ReservedService, IReservedService>(object);
        return E_NOINTERFACE;
    });
}

}  // namespace appdetail
