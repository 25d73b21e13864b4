#include "module_library.h"

#include <filesystem>
#include <system_error>

#include "errors.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace appdetail::host {
namespace {

// Where the program itself lives.
std::filesystem::path ProgramFolder() {
#if defined(_WIN32)
    wchar_t buffer[MAX_PATH];
    DWORD length = GetModuleFileNameW(nullptr, buffer, MAX_PATH);
    if (length == 0 || length == MAX_PATH) return std::filesystem::current_path();
    return std::filesystem::path(buffer).parent_path();
#else
    std::error_code error;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return std::filesystem::current_path();
    return self.parent_path();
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

void Unload(void* handle) noexcept {
#if defined(_WIN32)
    FreeLibrary(static_cast<HMODULE>(handle));
#else
    dlclose(handle);
#endif
}

}  // namespace

ModuleLibrary::ModuleLibrary(const std::string& path) : path_(path) {
    std::filesystem::path given(path);
    if (!given.has_parent_path()) given = std::filesystem::path(".") / given;
#if defined(_WIN32)
    handle_ = reinterpret_cast<void*>(LoadLibraryW(given.c_str()));
#else
    handle_ = dlopen(given.string().c_str(), RTLD_NOW | RTLD_LOCAL);
#endif
    if (handle_ == nullptr) throw RuntimeFailure("cannot load the module '" + path + "': " + SystemReason());
#if defined(_WIN32)
    void* symbol = reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), kCreateServiceObjectName));
#else
    void* symbol = dlsym(handle_, kCreateServiceObjectName);
#endif
    if (symbol == nullptr) {
        Unload(handle_);  // the destructor does not run for a constructor that throws
        throw RuntimeFailure("the module '" + path + "' does not export " + kCreateServiceObjectName);
    }
    factory_ = reinterpret_cast<CreateServiceObjectFunction>(symbol);
}

ModuleLibrary::~ModuleLibrary() {
    if (handle_ != nullptr) Unload(handle_);
}

std::string DefaultModulePath() {
    const std::filesystem::path folder = ProgramFolder();
    const std::filesystem::path beside = folder / APPDETAIL_MODULE_FILE_NAME;
    const std::filesystem::path installed = folder / APPDETAIL_MODULE_FROM_PROGRAM / APPDETAIL_MODULE_FILE_NAME;
    std::error_code error;
    if (!std::filesystem::exists(beside, error) && std::filesystem::exists(installed, error))
        return installed.lexically_normal().string();
    return beside.string();
}

}  // namespace appdetail::host
