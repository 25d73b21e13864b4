#include "appdetail/hostkit/shared_database.h"

namespace appdetail::hostkit {

HRESULT ShareDatabase(IServiceContext* context, IHostDatabase* database) noexcept {
    if (context == nullptr) return E_POINTER;
    if (database != nullptr) database->AddRef();  // the reference SetDatabase takes over
    const HRESULT hr = context->SetDatabase(database);
    // A context that refused the database did not take the reference.
    if (FAILED(hr) && database != nullptr) database->Release();
    return hr;
}

}  // namespace appdetail::hostkit
