/*
 * Locates the built module and looks up its exports through the system loader, without loading
 * anything.
 */
#include "support/module_loader.h"

#include "support/built_file.h"

#if defined(_WIN32)
#include <windows.h>

#include "appdetail/hostkit/text.h"
#else
#include <dlfcn.h>
#endif

namespace testing_support {

std::string BuiltModulePath() {
    return BuiltFile(APPDETAIL_MODULE_PATH);
}

void* ExportOf(const std::string& path, const char* name) {
#if defined(_WIN32)
    // This handle takes no reference, so there is nothing to give back.
    HMODULE module = GetModuleHandleW(appdetail::hostkit::ToUtf16(path).c_str());
    return module != nullptr ? reinterpret_cast<void*>(GetProcAddress(module, name)) : nullptr;
#else
    void* module = dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD);
    if (module == nullptr) return nullptr;
    void* symbol = dlsym(module, name);
    // The symbol stays valid because whoever loaded the module still holds it.
    dlclose(module);  // gives back the reference RTLD_NOLOAD took
    return symbol;
#endif
}

}  // namespace testing_support
