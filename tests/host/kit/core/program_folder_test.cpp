// The running program's own folder, as the system knows it.
#include "appdetail/hostkit/program_folder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using appdetail::hostkit::FindProgramFolder;
using appdetail::hostkit::ProgramFolder;

TEST(ProgramFolder, IsTheFolderThatHoldsThisTestProgram) {
    const ProgramFolder folder = FindProgramFolder();
    ASSERT_TRUE(folder.found()) << folder.error;
    EXPECT_TRUE(folder.error.empty());
    // The folder comes as UTF-8 text, so u8path decodes it; a plain path constructor on Windows
    // would read the bytes in the active code page.
    const std::filesystem::path path = std::filesystem::u8path(folder.path);
    EXPECT_TRUE(path.is_absolute()) << folder.path;
#if defined(_WIN32)
    const char* self = "hostkit_core_tests.exe";
#else
    const char* self = "hostkit_core_tests";
#endif
    // Many absolute folders exist; finding this program's own file ties the answer to it.
    EXPECT_TRUE(std::filesystem::is_regular_file(path / self)) << folder.path;
}

}  // namespace
