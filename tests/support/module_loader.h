// Loads the built module by path and resolves its one export by name.
#pragma once

#include <string>

#include "appdetail/appdetail.h"

namespace testing_support {

class LoadedModule {
public:
    explicit LoadedModule(const std::string& path);
    ~LoadedModule();
    LoadedModule(const LoadedModule&) = delete;
    LoadedModule& operator=(const LoadedModule&) = delete;

    bool loaded() const { return handle_ != nullptr; }
    CreateServiceObjectFunction factory() const { return factory_; }
    const std::string& error() const { return error_; }
    // Resolves any name; used to show that nothing else is exported.
    void* Symbol(const char* name) const;

private:
    void* handle_ = nullptr;
    CreateServiceObjectFunction factory_ = nullptr;
    std::string error_;
};

// The module built beside the test programs.
std::string BuiltModulePath();

}  // namespace testing_support
