// A module that says where it was loaded from and nothing more: its
// CreateServiceObject writes "marker module: <its own file>" on stderr and
// refuses. Copies of it planted in several folders show which one a host
// loads.
#include <cstdlib>
#include <string>

#include "appdetail/appdetail.h"

#if defined(_WIN32)
#include <windows.h>

#include "appdetail/hostkit/text.h"
#define MARKER_EXPORT __declspec(dllexport)
#else
#include <dlfcn.h>
#include <stdlib.h>
#include <unistd.h>
#define MARKER_EXPORT __attribute__((visibility("default")))
#endif

namespace {

std::string OwnFile() {
#if defined(_WIN32)
    HMODULE self = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&OwnFile), &self);
    std::wstring name(32768, L'\0');
    name.resize(GetModuleFileNameW(self, name.data(), static_cast<DWORD>(name.size())));
    return appdetail::hostkit::ToUtf8(name);
#else
    // dladdr gives the name as the host opened it, made absolute here.
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&OwnFile), &info) == 0 || info.dli_fname == nullptr) return "unknown";
    char* full = realpath(info.dli_fname, nullptr);
    const std::string name = full != nullptr ? full : info.dli_fname;
    std::free(full);
    return name;
#endif
}

}  // namespace

extern "C" MARKER_EXPORT HRESULT APPDETAIL_CALL CreateServiceObject(const IID*, void**) {
    const std::string line = "marker module: " + OwnFile() + "\n";
#if defined(_WIN32)
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
#else
    if (write(2, line.data(), line.size()) < 0) return E_FAIL;
#endif
    return E_NOINTERFACE;
}
