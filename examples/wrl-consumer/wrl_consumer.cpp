// A Windows host in C++ that holds every module object in WRL's ComPtr and
// asks for interfaces the Windows way: ComPtr::As, IID_PPV_ARGS and the
// compiler's _com_ptr_t, all through __uuidof. It hands the module a catalogue of one application, asks
// for it and for one the catalogue lacks, and reads the record it gets.
//
//   wrl-consumer [MODULE]     (default: appdetail.dll, beside the program;
//                              a relative MODULE is taken from the current folder)
#include <comdef.h>
#include <windows.h>
#include <wrl/client.h>

#include <cstdio>
#include <string>

#include "appdetail/appdetail.h"
#include "one_application_catalogue.h"

using Microsoft::WRL::ComPtr;

_COM_SMARTPTR_TYPEDEF(IServiceContext, __uuidof(IServiceContext));  // IServiceContextPtr

namespace {

int Fail(const char* text) {
    std::fprintf(stderr, "wrl-consumer: %s\n", text);
    return 1;
}

// Windows names are at most 32,767 units long.
constexpr size_t kLongestName = 32768;

// The module at `path`, made absolute against the current folder and loaded
// from that file alone: with LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR |
// LOAD_LIBRARY_SEARCH_SYSTEM32 neither it nor the DLLs it imports come from
// the DLL search path. It stays loaded until the process ends.
CreateServiceObjectFunction LoadFactory(const std::wstring& path) {
    const DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (size == 0) return nullptr;
    std::wstring full(size, L'\0');
    const DWORD length = GetFullPathNameW(path.c_str(), size, &full[0], nullptr);
    if (length == 0 || length >= size) return nullptr;
    full.resize(length);
    HMODULE module =
        LoadLibraryExW(full.c_str(), nullptr, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (module == nullptr) return nullptr;
    // Through void (*)(): the cast between function types that gcc takes as meant.
    return reinterpret_cast<CreateServiceObjectFunction>(
        reinterpret_cast<void (*)()>(GetProcAddress(module, kCreateServiceObjectName)));
}

// The file `name` beside this program: the program's own path, in a buffer
// that grows until the whole name fits (one that fills it may be cut short),
// with `name` in place of the program's. Empty when the path cannot be had:
// never a name the current folder would resolve.
std::wstring BesideProgram(const wchar_t* name) {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD units = GetModuleFileNameW(nullptr, &path[0], static_cast<DWORD>(path.size()));
        if (units == 0) return std::wstring();
        if (units < path.size()) {
            path.resize(units);
            break;
        }
        if (path.size() >= kLongestName) return std::wstring();
        path.resize(path.size() * 2);
    }
    const size_t separator = path.find_last_of(L'\\');
    if (separator == std::wstring::npos) return std::wstring();
    return path.substr(0, separator + 1) + name;
}

// A command-line argument (the ANSI code page), widened.
std::wstring Widen(const char* text) {
    const int units = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    if (units <= 0) return std::wstring();
    std::wstring wide(static_cast<size_t>(units), L'\0');
    if (MultiByteToWideChar(CP_ACP, 0, text, -1, &wide[0], units) == 0) return std::wstring();
    wide.resize(static_cast<size_t>(units) - 1);  // less the terminator
    return wide;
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
    const std::wstring path = argc > 1 ? Widen(argv[1]) : BesideProgram(L"appdetail.dll");
    if (path.empty()) return Fail("cannot read the module path or find this program's own folder");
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
