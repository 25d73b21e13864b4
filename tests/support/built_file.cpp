/*
 * Resolves a build output to a path, going through the program's folder only on Windows.
 */
#include "support/built_file.h"

#include "appdetail/hostkit/program_folder.h"

namespace testing_support {

std::string BuiltFile(const std::string& built) {
#if defined(_WIN32)
    return appdetail::hostkit::FindProgramFolder().path + "\\" + built;
#else
    return built;
#endif
}

}  // namespace testing_support
