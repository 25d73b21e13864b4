// Loading the module from the one file named: the built module with its
// export, a relative path taken from the current folder and nowhere else, a
// path past Windows' MAX_PATH, and failures that name the path and give the
// system's reason.
#include "appdetail/hostkit/module_loader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/module_loader.h"
#include "support/scratch_folder.h"

namespace {

using appdetail::hostkit::LoadedModule;
using testing_support::BuiltModulePath;
using testing_support::ExportOf;
using testing_support::ScratchFolder;

std::filesystem::path PathOf(const std::string& utf8) {
    return std::filesystem::u8path(utf8);
}

// Makes `folder` the current folder while it lives.
class InFolder {
public:
    explicit InFolder(const std::string& folder) : before_(std::filesystem::current_path()) {
        std::filesystem::current_path(PathOf(folder));
    }
    ~InFolder() { std::filesystem::current_path(before_); }
    InFolder(const InFolder&) = delete;
    InFolder& operator=(const InFolder&) = delete;

private:
    std::filesystem::path before_;
};

// A copy of the built module under another name, so that what loads shows
// where it came from.
constexpr char kCopyName[] = "copy-of-the-module.bin";

std::string CopyModule(const std::string& folder) {
    std::filesystem::create_directories(PathOf(folder));
    const std::string copy = folder + "/" + kCopyName;
    std::filesystem::copy_file(PathOf(BuiltModulePath()), PathOf(copy));
    return std::filesystem::absolute(PathOf(copy)).lexically_normal().make_preferred().u8string();
}

TEST(LoadedModule, LoadsTheBuiltModuleAndFindsItsExport) {
    const LoadedModule module(BuiltModulePath());
    ASSERT_TRUE(module.loaded()) << module.error();
    EXPECT_TRUE(module.error().empty());
    EXPECT_EQ(module.path(), BuiltModulePath());
    EXPECT_EQ(reinterpret_cast<void*>(module.factory()), ExportOf(BuiltModulePath(), kCreateServiceObjectName));
}

TEST(LoadedModule, TakesARelativePathFromTheCurrentFolder) {
    ScratchFolder scratch;
    const std::string copy = CopyModule(scratch.File("here"));
    const InFolder here(scratch.File("here"));
    const std::string name = kCopyName;
    for (const std::string& path : {name, "./" + name, "../here/" + name}) {
        SCOPED_TRACE(path);
        const LoadedModule module(path);
        ASSERT_TRUE(module.loaded()) << module.error();
        EXPECT_EQ(module.path(), path);
        EXPECT_EQ(reinterpret_cast<void*>(module.factory()), ExportOf(copy, kCreateServiceObjectName));
    }
}

// The built module sits beside this test program, in the folder Windows'
// DLL search looks in first: a bare name must not find it there.
TEST(LoadedModule, NeverLooksBesideTheProgramOrOnTheSearchPath) {
    ScratchFolder scratch;
    const InFolder empty(scratch.path());
    const std::string name = PathOf(BuiltModulePath()).filename().u8string();
    for (const std::string& path : {name, "./" + name}) {
        SCOPED_TRACE(path);
        const LoadedModule module(path);
        EXPECT_FALSE(module.loaded());
        const std::string start = "cannot load the module '" + path + "': ";
        EXPECT_EQ(module.error().substr(0, start.size()), start);
    }
}

// Past MAX_PATH (260) Windows takes a path only in its \\?\ form.
TEST(LoadedModule, LoadsFromAPathOfAnyLength) {
    ScratchFolder scratch;
    const std::string folder = scratch.path() + "/" + std::string(120, 'a') + "/" + std::string(120, 'b');
    const std::string copy = CopyModule(folder);
    ASSERT_GT(copy.size(), 260u);
    const LoadedModule module(copy);
    ASSERT_TRUE(module.loaded()) << module.error();
    EXPECT_EQ(reinterpret_cast<void*>(module.factory()), ExportOf(copy, kCreateServiceObjectName));
}

#if defined(_WIN32)
constexpr char kMissing[] = "(error 126)";     // ERROR_MOD_NOT_FOUND, after the system's words
constexpr char kNotAModule[] = "(error 193)";  // ERROR_BAD_EXE_FORMAT
#else
constexpr char kMissing[] = "No such file or directory";
constexpr char kNotAModule[] = "invalid ELF header";
#endif

TEST(LoadedModule, NamesThePathThatDoesNotLoadAndTheSystemsReason) {
    ScratchFolder scratch;
    const std::string text = scratch.Write("text.bin", std::string(200, 't'));  // longer than any header
    const struct {
        std::string path;
        std::string reason;
    } cases[] = {
        {"no-such-module.bin", kMissing},
        {"no-such-folder/no-such-module.bin", kMissing},
        {text, kNotAModule},
        {"", "no path given"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const LoadedModule module(c.path);
        EXPECT_FALSE(module.loaded());
        EXPECT_EQ(module.factory(), nullptr);
        const std::string start = "cannot load the module '" + c.path + "': ";
        ASSERT_EQ(module.error().substr(0, start.size()), start);
        const std::string reason = module.error().substr(start.size());
        EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
        // The system's words, not a bare number, on one line, inserts filled in.
        EXPECT_NE(reason.rfind("error ", 0), 0u) << reason;
        EXPECT_EQ(reason.find_first_of("\r\n%"), std::string::npos) << reason;
    }
}

}  // namespace
