// Compiled as C++11: every public header, RefPtr over the module's own
// objects, and the module's first call. Prints "cxx11 host: ok" or the first
// fault, and exits 1 on a fault.
#include <dlfcn.h>

#include <cstdio>

#include "appdetail/appdetail.h"
#include "appdetail/host_database.h"
#include "appdetail/notification_sink.h"
#include "appdetail/ref_ptr.h"
#include "appdetail/report_format.h"

namespace {

int Fault(const char* what) {
    std::printf("cxx11 host: %s\n", what);
    return 1;
}

}  // namespace

int main() {
    void* module = dlopen(APPDETAIL_MODULE, RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) return Fault(dlerror());
    CreateServiceObjectFunction create =
        reinterpret_cast<CreateServiceObjectFunction>(dlsym(module, kCreateServiceObjectName));
    if (create == nullptr) return Fault("no CreateServiceObject");
    int status = 0;
    {
        appdetail::RefPtr<IApplicationDetailService> service;
        if (create(&IID_IApplicationDetailService, service.put_void()) != S_OK || !service)
            return Fault("CreateServiceObject failed");
        appdetail::RefPtr<IServiceContext> context;
        if (service->QueryInterface(IID_IServiceContext, context.put_void()) != S_OK)
            status = Fault("no IServiceContext");
        else if (context->SetDetailTableNumber(1000) != S_OK)
            status = Fault("SetDetailTableNumber failed");
        // Without a database a query is E_FAIL and leaves the collection as it was.
        DetailQueryRequest request = {};
        request.language[0] = 'e';
        request.language[1] = 'n';
        const int32_t ids[] = {3001};
        IRecordCollection* records = nullptr;
        GUID requestId;
        if (status == 0 && service->QueryApplicationDetails(request, ids, 1, &records, &requestId) != E_FAIL)
            status = Fault("a query without a database is not E_FAIL");
        if (status == 0 && records != nullptr) status = Fault("records written on E_FAIL");
        static_assert(sizeof(DetailQueryRequest) == 68, "the request crosses the boundary as 68 bytes");
        static_assert(sizeof(ReportHeader) == 24, "the report header is 24 bytes");
    }
    dlclose(module);
    if (status == 0) std::printf("cxx11 host: ok\n");
    return status;
}
