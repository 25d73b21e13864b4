// Where appdetail-host loads the module from. A marker module, planted as
// the module's file in the current folder, in a folder on the library search
// path (PATH on Windows, LD_LIBRARY_PATH on Linux) and beside a copy of the
// program, says which one a run loaded: the one beside the program without
// --module, the named file in the current folder with --module, and never
// one from the search path. A program in a folder past MAX_PATH is
// long_program_path.sh's: Wine starts one only from its own command line.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "program_runner.h"
#include "support/built_file.h"

#if defined(_WIN32)
#include <windows.h>

#include "appdetail/hostkit/text.h"
#else
#include <unistd.h>
#endif

namespace host_program_test {
namespace {

namespace fs = std::filesystem;

constexpr char kModule[] = APPDETAIL_MODULE_FILE_NAME;
#if defined(_WIN32)
constexpr char kSearchPath[] = "PATH";
constexpr char kProgram[] = "appdetail-host.exe";
#else
constexpr char kSearchPath[] = "LD_LIBRARY_PATH";
constexpr char kProgram[] = "appdetail-host";
#endif

std::string MarkerModulePath() {
    return testing_support::BuiltFile(APPDETAIL_MARKER_MODULE);
}

void Copy(const std::string& from, const std::string& toFolder, const std::string& name) {
    fs::create_directories(fs::u8path(toFolder));
    fs::copy_file(fs::u8path(from), fs::u8path(toFolder + "/" + name));
}

// Sets an environment variable while it lives; the program inherits it.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const std::string& value) : name_(name) {
        const char* before = std::getenv(name);
        had_ = before != nullptr;
        if (had_) before_ = before;
        Set(value);
    }
    ~ScopedVariable() {
#if defined(_WIN32)
        SetEnvironmentVariableW(appdetail::hostkit::ToUtf16(name_).c_str(),
                                had_ ? appdetail::hostkit::ToUtf16(before_).c_str() : nullptr);
        _putenv_s(name_.c_str(), had_ ? before_.c_str() : "");
#else
        had_ ? setenv(name_.c_str(), before_.c_str(), 1) : unsetenv(name_.c_str());
#endif
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    void Set(const std::string& value) {
#if defined(_WIN32)
        SetEnvironmentVariableW(appdetail::hostkit::ToUtf16(name_).c_str(), appdetail::hostkit::ToUtf16(value).c_str());
        _putenv_s(name_.c_str(), value.c_str());
#else
        setenv(name_.c_str(), value.c_str(), 1);
#endif
    }

    std::string name_;
    bool had_ = false;
    std::string before_;
};

// The folder (its last name) of the marker that spoke in `err`, or "" when
// none did.
std::string MarkerFolder(const std::string& err) {
    const std::string tag = "marker module: ";
    const size_t at = err.find(tag);
    if (at == std::string::npos) return std::string();
    const std::string file = err.substr(at + tag.size(), err.find('\n', at) - at - tag.size());
    return fs::u8path(file).lexically_normal().parent_path().filename().u8string();
}

class ModuleLocation : public ::testing::Test {
protected:
    void SetUp() override {
        // A marker in each place a loader might look.
        Copy(MarkerModulePath(), current_.path(), kModule);
        Copy(MarkerModulePath(), places_.File("on-path"), kModule);
        program_ = PlantProgram(places_.File("program"));
    }

    // A copy of the program with a marker beside it; answers the copy's path.
    std::string PlantProgram(const std::string& folder) {
        Copy(BuiltProgramPath(), folder, kProgram);
        Copy(MarkerModulePath(), folder, kModule);
        return fs::absolute(fs::u8path(folder + "/" + kProgram)).lexically_normal().make_preferred().u8string();
    }

    ProgramRun Run(const ScratchFolder& in, std::vector<std::string> arguments,
                   const std::vector<std::string>& command) {
        const ScopedVariable searchPath(kSearchPath, places_.File("on-path") + SearchPathTail());
        arguments.insert(arguments.begin(), "query");
        arguments.push_back("3001");
        return RunProgram(in, arguments, std::string(), Stdout::File, command);
    }

    static std::string SearchPathTail() {
        // Windows needs the system folders on PATH to start a program.
        const char* before = std::getenv(kSearchPath);
#if defined(_WIN32)
        return before != nullptr ? std::string(";") + before : std::string();
#else
        return before != nullptr ? std::string(":") + before : std::string();
#endif
    }

    std::string CurrentFolderName() const {
        return fs::u8path(current_.path()).filename().u8string();
    }

    ScratchFolder current_;  // the current folder of the runs
    ScratchFolder empty_;    // a current folder without a module
    ScratchFolder places_;
    std::string program_;
};

TEST_F(ModuleLocation, EachWayOfNamingTheModuleLoadsFromItsOwnPlace) {
    const std::string here = CurrentFolderName();
    struct Case {
        const char* label;
        std::vector<std::string> arguments;
        std::string loadedFrom;
    } cases[] = {
        {"no --module: beside the program", {}, "program"},
        {"--module NAME: the current folder", {"--module", kModule}, here},
        {"--module ./NAME: the current folder", {"--module", std::string("./") + kModule}, here},
#if defined(_WIN32)
        {"--module .\\NAME: the current folder", {"--module", std::string(".\\") + kModule}, here},
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const ProgramRun run = Run(current_, c.arguments, {program_});
        EXPECT_EQ(MarkerFolder(run.err), c.loadedFrom) << run.err;
        EXPECT_EQ(run.exitCode, 1);  // the marker refuses to make a service
    }
}

TEST_F(ModuleLocation, ANameMissingFromTheCurrentFolderIsLookedForNowhereElse) {
    for (const std::string& name : {std::string(kModule), std::string("./") + kModule}) {
        SCOPED_TRACE(name);
        const ProgramRun run = Run(empty_, {"--module", name}, {program_});
        EXPECT_EQ(MarkerFolder(run.err), "") << run.err;
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.err.rfind("appdetail-host: cannot load the module '" + name + "': ", 0), 0u) << run.err;
    }
}

// The path and the system's reason in the message are shown as visible text,
// on one line: a module name cannot forge a line or start an escape sequence.
TEST_F(ModuleLocation, ALoadFailureIsOneLineOfVisibleText) {
    const ProgramRun run = Run(empty_, {"--module", "no\nappdetail-host: forged\x1b[31m.so"}, {program_});
    EXPECT_EQ(run.exitCode, 1);
    ASSERT_EQ(run.ErrLines().size(), 1u) << run.err;
    const std::string start = "appdetail-host: cannot load the module 'no\\nappdetail-host: forged\\e[31m.so': ";
    EXPECT_EQ(run.err.rfind(start, 0), 0u) << run.err;
    EXPECT_EQ(run.err.find('\x1b'), std::string::npos) << run.err;
}

#if !defined(_WIN32)
// Without /proc the program cannot know its own folder: it says so and loads
// nothing (it used to load the module from the current folder instead).
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define APPDETAIL_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define APPDETAIL_SANITIZED 1
#endif
#endif

TEST_F(ModuleLocation, WithoutProcTheProgramSaysItCannotFindTheModule) {
#ifdef APPDETAIL_SANITIZED
    GTEST_SKIP() << "the sanitizers' runtime in the program needs /proc itself";
#endif
    // A private mount namespace with an empty /proc (as root or in a user namespace).
    const std::vector<std::string> withoutProc = {"/usr/bin/unshare", geteuid() == 0 ? "-m" : "-rm", "sh", "-c",
                                                  "mount -t tmpfs none /proc && exec \"$0\" \"$@\""};
    std::vector<std::string> probe = withoutProc;
    probe.push_back("/usr/bin/test");
    probe.insert(probe.end(), {"!", "-e", "/proc/self"});
    if (RunProgram(empty_, {}, std::string(), Stdout::File, probe).exitCode != 0)
        GTEST_SKIP() << "no private mount namespace here: unshare cannot run";

    std::vector<std::string> command = withoutProc;
    command.push_back(program_);
    const ProgramRun run = Run(current_, {}, command);
    EXPECT_EQ(MarkerFolder(run.err), "") << run.err;
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err,
              "appdetail-host: cannot find the module without --module: cannot find the program's own "
              "file: /proc/self/exe: No such file or directory\n");
}
#endif

}  // namespace
}  // namespace host_program_test
