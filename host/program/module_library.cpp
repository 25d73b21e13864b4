/*
 * Loads the module from a given path and finds the path to use when none is given. A constructed
 * ModuleLibrary holds a loaded module, since the constructor throws RuntimeFailure with the
 * loader's error otherwise. The default path starts from the folder of the running executable.
 */
#include "module_library.h"

#include <filesystem>
#include <system_error>

#include "errors.h"
#include "file_system.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace appdetail::host {
namespace {

// Where the program itself lives.
std::filesystem::path ProgramFolder() {
#if defined(_WIN32)
    wchar_t buffer[MAX_PATH];
    DWORD length = GetModuleFileNameW(nullptr, buffer, MAX_PATH);
    // A return of MAX_PATH means the name was cut off to fit the buffer, so its parent folder
    // could be wrong.
    if (length == 0 || length == MAX_PATH) return std::filesystem::current_path();
    return std::filesystem::path(buffer).parent_path();
#else
    std::error_code error;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return std::filesystem::current_path();
    return self.parent_path();
#endif
}

}  // namespace

ModuleLibrary::ModuleLibrary(const std::string& path) : module_(path) {
    if (!module_.loaded()) throw RuntimeFailure(module_.error());
}

std::string DefaultModulePath() {
    const std::filesystem::path folder = ProgramFolder();
    const std::filesystem::path beside = folder / APPDETAIL_MODULE_FILE_NAME;
    const std::filesystem::path installed = folder / APPDETAIL_MODULE_FROM_PROGRAM / APPDETAIL_MODULE_FILE_NAME;
    std::error_code error;
    // The installed path wins only when nothing lies beside the program; errors from exists()
    // count as absence.
    if (!std::filesystem::exists(beside, error) && std::filesystem::exists(installed, error))
        return Utf8FromPath(installed.lexically_normal());
    return Utf8FromPath(beside);
}

}  // namespace appdetail::host
