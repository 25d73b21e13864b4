// The query's progress line as a user meets it: shown on standard error
// when that is a terminal (a pseudo-terminal here), erased at the end, and
// absent in a pipe; --progress and --no-progress force either.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <regex>
#include <string>
#include <vector>

#include "program_runner.h"

namespace {

using host_program_test::BuiltProgramPath;
using host_program_test::ProgramRun;
using host_program_test::RunProgram;
using host_program_test::ScratchFolder;

// Runs the program with its standard error (and input) on a pseudo-terminal,
// its standard output to `out` in `folder`; answers what the terminal got.
std::string RunOnTerminal(const ScratchFolder& folder, const std::vector<std::string>& arguments, int* exitCode) {
    const std::string program = BuiltProgramPath();
    const std::string outPath = folder.File("out.txt");
    int master = -1;
    const pid_t child = forkpty(&master, nullptr, nullptr, nullptr);
    if (child < 0) return "forkpty failed";
    if (child == 0) {
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out < 0 || dup2(out, 1) < 0 || chdir(folder.path().c_str()) != 0) _exit(120);
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(121);
    }
    std::string terminal;
    char buffer[4096];
    for (;;) {
        const ssize_t got = read(master, buffer, sizeof buffer);
        if (got > 0) {
            terminal.append(buffer, static_cast<size_t>(got));
        } else if (got < 0 && errno == EINTR) {
            continue;
        } else {
            break;  // EIO: the child has closed its side
        }
    }
    close(master);
    int status = 0;
    waitpid(child, &status, 0);
    *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return terminal;
}

const std::vector<std::string> kQuery = {"query", "3001", "3002", "9999"};

// The terminal's text: the line drawn at the first count, then erased.
void ExpectDrawnAndErased(const std::string& terminal) {
    const size_t drawn = terminal.find("\r0 of 3 IDs answered, ");
    ASSERT_NE(drawn, std::string::npos) << terminal;
    // What is left on screen at the end: an erased line, the cursor at its start.
    ASSERT_GE(terminal.size(), 2u);
    EXPECT_EQ(terminal.back(), '\r') << terminal;
    const size_t erased = terminal.rfind('\r', terminal.size() - 2);
    ASSERT_NE(erased, std::string::npos);
    EXPECT_EQ(terminal.substr(erased + 1, terminal.size() - erased - 2).find_first_not_of(' '), std::string::npos)
        << terminal;
}

TEST(ProgressOnATerminal, ShownWhileTheQueryRunsThenErased) {
    ScratchFolder folder;
    int exitCode = -1;
    const std::string terminal = RunOnTerminal(folder, kQuery, &exitCode);
    EXPECT_EQ(exitCode, 0) << terminal;
    ExpectDrawnAndErased(terminal);
    EXPECT_EQ(terminal.find('\n'), std::string::npos) << "no line of its own is kept: " << terminal;
}

TEST(ProgressOnATerminal, NoProgressKeepsTheTerminalClear) {
    ScratchFolder folder;
    std::vector<std::string> arguments = kQuery;
    arguments.insert(arguments.begin() + 1, "--no-progress");
    int exitCode = -1;
    EXPECT_EQ(RunOnTerminal(folder, arguments, &exitCode), "");
    EXPECT_EQ(exitCode, 0);
}

TEST(ProgressOnATerminal, AbsentInAPipeUnlessForced) {
    ScratchFolder folder;
    const ProgramRun plain = RunProgram(folder, kQuery);
    EXPECT_EQ(plain.exitCode, 0);
    EXPECT_EQ(plain.err, "");
    std::vector<std::string> forced = kQuery;
    forced.insert(forced.begin() + 1, "--progress");
    const ProgramRun run = RunProgram(folder, forced);
    EXPECT_EQ(run.exitCode, 0);
    const std::regex guid("\\{[0-9A-F-]{36}\\}");
    EXPECT_EQ(std::regex_replace(run.out, guid, "{GUID}"), std::regex_replace(plain.out, guid, "{GUID}"))
        << "the output is the same with the line";
    ExpectDrawnAndErased(run.err);
}

// The catalogue commands count their rows on the same line, and take it off
// the terminal before a message of theirs, so that the message stands on a
// clean line; in a pipe they show nothing.
TEST(ProgressOnATerminal, CatalogueCommandsCountRowsAndEraseTheLineBeforeTheirMessages) {
    ScratchFolder folder;
    ASSERT_EQ(RunProgram(folder, {"catalogue", "create", "c.db"}).exitCode, 0);
    const ProgramRun exported = RunProgram(folder, {"catalogue", "export", "c.db", "--to", "c.json"});
    ASSERT_EQ(exported.exitCode, 0);
    EXPECT_EQ(exported.err.find("rows exported"), std::string::npos) << "none in a pipe: " << exported.err;
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"catalogue", "import", "copy.db", "--from", "c.json"},
          std::vector<std::string>{"catalogue", "export", "c.db", "--to", "again.json"}}) {
        SCOPED_TRACE(command[1]);
        int exitCode = -1;
        const std::string terminal = RunOnTerminal(folder, command, &exitCode);
        EXPECT_EQ(exitCode, 0) << terminal;
        const size_t drawn = terminal.find(command[1] == "import" ? "\r1 rows imported, " : "\r1 rows exported, ");
        ASSERT_NE(drawn, std::string::npos) << terminal;
        const size_t wrote = terminal.find("Wrote ");
        ASSERT_NE(wrote, std::string::npos) << terminal;
        EXPECT_LT(drawn, wrote);
        EXPECT_EQ(terminal[wrote - 1], '\r') << "the line erased before the message: " << terminal;
    }
}

}  // namespace
