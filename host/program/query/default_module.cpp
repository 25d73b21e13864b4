#include "query/default_module.h"

#include <filesystem>
#include <system_error>

#include "appdetail/hostkit/program_folder.h"
#include "cli/errors.h"
#include "cli/visible_text.h"

namespace appdetail::host {

std::string DefaultModulePath() {
    const hostkit::ProgramFolder folder = hostkit::FindProgramFolder();
    if (!folder.found()) throw RuntimeFailure(VisibleText("cannot find the module without --module: " + folder.error));
#if defined(_WIN32)
    return folder.path + "\\" APPDETAIL_MODULE_FILE_NAME;
#else
    const std::string beside = folder.path + "/" APPDETAIL_MODULE_FILE_NAME;
    const std::filesystem::path installed =
        std::filesystem::path(folder.path) / APPDETAIL_MODULE_FROM_PROGRAM / APPDETAIL_MODULE_FILE_NAME;
    std::error_code error;
    if (!std::filesystem::exists(beside, error) && std::filesystem::exists(installed, error))
        return installed.lexically_normal().string();
    return beside;
#endif
}

}  // namespace appdetail::host
