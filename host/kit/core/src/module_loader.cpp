#include "appdetail/hostkit/module_loader.h"

#if defined(_WIN32)
#include <windows.h>

#include "appdetail/hostkit/text.h"
#else
#include <dlfcn.h>
#endif

namespace appdetail::hostkit {
namespace {

bool HasFolder(const std::string& path) {
#if defined(_WIN32)
    return path.find_first_of("/\\:") != std::string::npos;
#else
    return path.find('/') != std::string::npos;
#endif
}

void* Load(const std::string& path) {
#if defined(_WIN32)
    const WideText wide = ToUtf16(path);
    return reinterpret_cast<void*>(LoadLibraryW(wide.c_str()));
#else
    return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
#endif
}

std::string SystemReason() {
#if defined(_WIN32)
    return "error " + std::to_string(GetLastError());
#else
    const char* why = dlerror();
    return why != nullptr ? why : "unknown reason";
#endif
}

}  // namespace

LoadedModule::LoadedModule(const std::string& path) : path_(path) {
    handle_ = Load(HasFolder(path) ? path : "./" + path);
    if (handle_ == nullptr) {
        error_ = "cannot load the module '" + path + "': " + SystemReason();
        return;
    }
    factory_ = reinterpret_cast<CreateServiceObjectFunction>(Symbol(kCreateServiceObjectName));
    if (factory_ == nullptr)
        error_ = "the module '" + path + "' does not export " + std::string(kCreateServiceObjectName);
}

LoadedModule::~LoadedModule() {
    if (handle_ == nullptr) return;
#if defined(_WIN32)
    FreeLibrary(static_cast<HMODULE>(handle_));
#else
    dlclose(handle_);
#endif
}

void* LoadedModule::Symbol(const char* name) const noexcept {
    if (handle_ == nullptr) return nullptr;
#if defined(_WIN32)
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name));
#else
    return dlsym(handle_, name);
#endif
}

}  // namespace appdetail::hostkit
