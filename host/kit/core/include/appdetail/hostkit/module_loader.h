// The appdetail module, loaded at run time from one file and nowhere else,
// with its one export, CreateServiceObject, resolved by name.
//
// The path is made absolute first: a bare name or a relative path is taken
// against the current folder, never looked up on the system's library or
// DLL search path. On Windows the file is loaded with LoadLibraryExW and
// LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32, so the
// DLLs it imports come from its own folder or the system folder only (the
// process's own DLL settings are the host's to choose: the kit leaves them
// alone). Elsewhere it is opened by its absolute path with dlopen.
//
// A failure is no exception: loaded() answers false and error() says what
// went wrong, naming the path. Like every C++ helper of the kit, this may
// throw std::bad_alloc.
#pragma once

#include <string>

#include "appdetail/appdetail.h"

namespace appdetail::hostkit {

class LoadedModule {
public:
    // Loads the module at the UTF-8 `path`.
    explicit LoadedModule(const std::string& path);
    ~LoadedModule();
    LoadedModule(const LoadedModule&) = delete;
    LoadedModule& operator=(const LoadedModule&) = delete;

    // True when the module loaded and exports CreateServiceObject.
    bool loaded() const noexcept { return factory_ != nullptr; }
    CreateServiceObjectFunction factory() const noexcept { return factory_; }
    // Empty when loaded; otherwise one line: "cannot load the module '<path>':
    // <the system's reason>" (dlerror's, or FormatMessageW's with the error
    // code) or "the module '<path>' does not export CreateServiceObject".
    // The path is quoted as given, unchanged: a host that shows the line
    // makes it visible by its own rules.
    const std::string& error() const noexcept { return error_; }
    // As given to the constructor.
    const std::string& path() const noexcept { return path_; }

private:
    std::string path_;
    void* handle_ = nullptr;
    CreateServiceObjectFunction factory_ = nullptr;
    std::string error_;
};

}  // namespace appdetail::hostkit
