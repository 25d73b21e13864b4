// A Windows host in C++ that holds every module object in WRL's ComPtr and
// asks for interfaces the Windows way: ComPtr::As, IID_PPV_ARGS and the
// compiler's _com_ptr_t, all through __uuidof. It hands the module a catalogue of one application, asks
// for it and for one the catalogue lacks, and reads the record it gets.
//
//   wrl-consumer [MODULE]     (default: appdetail.dll, beside the program)
#include <comdef.h>
#include <windows.h>
#include <wrl/client.h>

#include <cstdio>

#include "appdetail/appdetail.h"
#include "one_application_catalogue.h"

using Microsoft::WRL::ComPtr;

_COM_SMARTPTR_TYPEDEF(IServiceContext, __uuidof(IServiceContext));  // IServiceContextPtr

namespace {

int Fail(const char* text) {
    std::fprintf(stderr, "wrl-consumer: %s\n", text);
    return 1;
}

CreateServiceObjectFunction LoadFactory(const char* path) {
    HMODULE module = LoadLibraryA(path);  // stays loaded until the process ends
    if (module == nullptr) return nullptr;
    // Through void (*)(): the cast between function types that gcc takes as meant.
    return reinterpret_cast<CreateServiceObjectFunction>(
        reinterpret_cast<void (*)()>(GetProcAddress(module, kCreateServiceObjectName)));
}

// Reads the record's version with the two-call protocol.
bool PrintRecord(const ComPtr<IUnknown>& item) {
    ComPtr<IApplicationDetail> record;
    if (FAILED(item.As(&record))) return false;
    int32_t id = 0;
    int32_t order = 0;
    record->GetApplicationID(&id);
    record->GetOrderIndex(&order);
    wchar16 version[16] = {};
    uint32_t length = 0;
    if (record->GetVersion(nullptr, 0, &length) != S_OK || length >= 16 ||
        record->GetVersion(version, length + 1, &length) != S_OK)
        return false;
    ComPtr<IRecordCollection> packages;
    const HRESULT packagesResult = record->GetPackages(packages.GetAddressOf());
    std::printf("%d order %d version %ls, packages: %s\n", id, order, version,
                packagesResult == E_FAIL ? "no package table" : "present");
    return id == kCatalogueApplication && order == 1 && packagesResult == E_FAIL;
}

}  // namespace

int main(int argc, char** argv) {
    const char* path = argc > 1 ? argv[1] : "appdetail.dll";
    const CreateServiceObjectFunction create = LoadFactory(path);
    if (create == nullptr) return Fail("cannot load the module or find CreateServiceObject");

    ComPtr<IApplicationDetailService> service;
    if (create(&__uuidof(IApplicationDetailService), reinterpret_cast<void**>(service.GetAddressOf())) != S_OK)
        return Fail("CreateServiceObject failed");
    ComPtr<IServiceContext> context;
    if (FAILED(service.As(&context))) return Fail("ComPtr::As found no IServiceContext");
    ComPtr<IServiceContext> same;
    if (FAILED(service->QueryInterface(IID_PPV_ARGS(&same))) || same.Get() != context.Get())
        return Fail("IID_PPV_ARGS did not reach the same IServiceContext");
    const IServiceContextPtr viaComPtrT(service.Get());  // QueryInterface on construction
    if (viaComPtrT.GetInterfacePtr() != context.Get()) return Fail("_com_ptr_t did not reach the same IServiceContext");

    IHostDatabase* catalogue = CreateOneApplicationCatalogue();
    if (catalogue == nullptr) return Fail("no memory for the catalogue");
    context->SetDatabase(catalogue);  // adopts our reference
    context->SetDetailTableNumber(kCatalogueTableNumber);

    // No sink: the missing 9999 is reported to nobody, and the query says S_OK.
    DetailQueryRequest request = {};
    const wchar16 language[] = L"en-US";
    for (size_t i = 0; language[i] != 0; ++i) request.language[i] = language[i];
    const int32_t ids[] = {kCatalogueApplication, 9999};
    ComPtr<IRecordCollection> records;
    GUID requestId = {};
    const HRESULT hr = service->QueryApplicationDetails(request, ids, 2, records.GetAddressOf(), &requestId);
    if (hr != S_OK) return Fail("QueryApplicationDetails did not answer S_OK");

    uint32_t count = 0;
    records->GetCount(&count);
    bool ok = count == 1;
    ComPtr<IUnknown> item;
    for (HRESULT step = records->First(item.ReleaseAndGetAddressOf()); step == S_OK;
         step = records->Next(item.ReleaseAndGetAddressOf())) {
        ok = PrintRecord(item) && ok;
    }
    std::printf("result 0x%08lX, %u record(s)\n", static_cast<unsigned long>(hr), count);
    return ok ? 0 : 1;
}
