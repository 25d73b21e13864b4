#include "support/module_loader.h"

#if defined(_WIN32)
#include <windows.h>

#include "appdetail/hostkit/text.h"
#endif

namespace testing_support {

std::string BuiltModulePath() {
#if defined(_WIN32)
    // The build tree's path means nothing under Wine: the module is the file
    // of that name in the test program's own folder.
    wchar_t self[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::string folder = appdetail::hostkit::ToUtf8(self, length);
    folder.erase(folder.find_last_of("\\/") + 1);
    return folder + APPDETAIL_MODULE_PATH;
#else
    return APPDETAIL_MODULE_PATH;
#endif
}

}  // namespace testing_support
