#include "appdetail/hostkit/module_loader.h"

#include <cstring>

#if defined(_WIN32)
#include <windows.h>

#include "appdetail/hostkit/system_error.h"
#include "appdetail/hostkit/text.h"
#else
#include <dlfcn.h>

#include <filesystem>
#include <system_error>
#endif

namespace appdetail::hostkit {
namespace {

#if defined(_WIN32)
// `path` made absolute against the current folder, separators as Windows
// writes them; past MAX_PATH in the \\?\ form, which takes any length.
// Empty, with *reason, when that fails.
std::wstring FullPath(const std::string& path, std::string* reason) {
    const WideText wide = ToUtf16(path);
    std::wstring full;
    // The size asked for can grow if the current folder changes meanwhile.
    for (DWORD size = MAX_PATH;;) {
        // GetFullPathNameW answers the length without the terminator when the text fits, otherwise
        // the size needed with it. A 300-unit path answers 301 to the first 260, then 300, which
        // is below 301 and ends the loop.
        full.assign(size, L'\0');
        const DWORD length = GetFullPathNameW(wide.c_str(), size, full.data(), nullptr);
        if (length == 0) {
            *reason = WindowsErrorText(GetLastError());
            return std::wstring();
        }
        if (length < size) {
            full.resize(length);
            break;
        }
        size = length;
    }
    if (full.size() < MAX_PATH || full.rfind(L"\\\\?\\", 0) == 0 || full.rfind(L"\\\\.\\", 0) == 0) return full;
    // A share swaps its two leading backslashes for the prefix: \\server\share\m.dll becomes
    // \\?\UNC\server\share\m.dll.
    if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

void* Open(const std::string& path, std::string* reason) {
    const std::wstring full = FullPath(path, reason);
    if (full.empty()) return nullptr;
    HMODULE module =
        LoadLibraryExW(full.c_str(), nullptr, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (module == nullptr) *reason = WindowsErrorText(GetLastError());
    return reinterpret_cast<void*>(module);
}

void* Export(void* handle, const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle), name));
}

void Close(void* handle) {
    FreeLibrary(static_cast<HMODULE>(handle));
}
#else
void* Open(const std::string& path, std::string* reason) {
    std::string absolute = path;
    // Reading path[0] relies on the constructor turning away an empty path. dlopen searches the
    // library folders for a name without a slash, so "m.so" is first joined to the current folder.
    if (path[0] != '/') {
        std::error_code error;
        const std::filesystem::path current = std::filesystem::current_path(error);
        if (error) {
            *reason = "cannot find the current folder: " + error.message();
            return nullptr;
        }
        absolute = (current / path).string();
    }
    // RTLD_NOW makes an unresolved symbol fail here rather than at a later call.
    void* handle = dlopen(absolute.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* why = dlerror();
        *reason = why != nullptr ? why : "unknown reason";
    }
    return handle;
}

void* Export(void* handle, const char* name) {
    return dlsym(handle, name);
}

void Close(void* handle) {
    dlclose(handle);
}
#endif

}  // namespace

LoadedModule::LoadedModule(const std::string& path) : path_(path) {
    std::string reason = "no path given";
    if (!path.empty()) handle_ = Open(path, &reason);
    if (handle_ == nullptr) {
        error_ = "cannot load the module '" + path + "': " + reason;
        return;
    }
    void* factory = Export(handle_, kCreateServiceObjectName);
    // An exported address is a function's: its bits are the function pointer.
    static_assert(sizeof factory == sizeof factory_);
    std::memcpy(&factory_, &factory, sizeof factory_);
    // The handle stays open in this case too, and the destructor closes it.
    if (factory_ == nullptr)
        error_ = "the module '" + path + "' does not export " + std::string(kCreateServiceObjectName);
}

// Closing may unmap the module's code, so the factory and objects it made must be done with by
// now.
LoadedModule::~LoadedModule() {
    if (handle_ != nullptr) Close(handle_);
}

}  // namespace appdetail::hostkit
