// The appdetail module, loaded by path at run time (LoadLibraryW on Windows,
// dlopen elsewhere) with its one export, CreateServiceObject, resolved by
// name. A failure is no exception: loaded() answers false and error() says
// what went wrong, naming the path.
//
// Like every C++ helper of the kit, this may throw std::bad_alloc.
#pragma once

#include <string>

#include "appdetail/appdetail.h"

namespace appdetail::hostkit {

class LoadedModule {
public:
    // Loads the module at the UTF-8 `path`. A path without a folder names a
    // file in the current folder, never one on the system's library path.
    explicit LoadedModule(const std::string& path);
    ~LoadedModule();
    LoadedModule(const LoadedModule&) = delete;
    LoadedModule& operator=(const LoadedModule&) = delete;

    // True when the module loaded and exports CreateServiceObject.
    bool loaded() const noexcept { return factory_ != nullptr; }
    CreateServiceObjectFunction factory() const noexcept { return factory_; }
    // Empty when loaded; otherwise one line: "cannot load the module '<path>':
    // <the system's reason>" or "the module '<path>' does not export
    // CreateServiceObject".
    const std::string& error() const noexcept { return error_; }
    const std::string& path() const noexcept { return path_; }
    // Resolves any exported name (null when absent), e.g. to show that
    // nothing but CreateServiceObject is exported.
    void* Symbol(const char* name) const noexcept;

private:
    std::string path_;
    void* handle_ = nullptr;
    CreateServiceObjectFunction factory_ = nullptr;
    std::string error_;
};

}  // namespace appdetail::hostkit
