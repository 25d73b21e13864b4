/*
 * Starts a program in a scratch folder, waits for it to end and collects its exit code and output.
 * Both platform variants of RunProgram follow one path: store the input as .stdin, join the
 * command's words and the arguments, attach the three standard streams, start the program, wait,
 * then read the captured files back. The file names are fixed, so runs that share a folder must
 * follow one another. A program that cannot be started adds a test failure and comes back with
 * exitCode still -1 and empty texts.
 */
#include "program_runner.h"

#if defined(_WIN32)
#include <windows.h>

#include "appdetail/hostkit/text.h"
#else
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;
#endif

#include <gtest/gtest.h>

#include <sstream>

#include "support/built_file.h"

namespace host_program_test {

std::vector<std::string> ProgramRun::ErrLines() const {
    std::vector<std::string> lines;
    // Blank lines inside the text are kept: "a\n\nb\n" gives "a", "" and "b", while an empty err
    // gives no line at all.
    std::istringstream in(err);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::string BuiltProgramPath() {
    return testing_support::BuiltFile(APPDETAIL_HOST_PROGRAM);
}

#if defined(_WIN32)
namespace {

using appdetail::hostkit::ToUtf16;

// One word of a command line as the program's argument parsing reads it
// back: quoted, with a quote and the backslashes before one escaped.
std::wstring Quoted(const std::wstring& word) {
    // The quotes go round every word, so an empty word still arrives as an argument of its own.
    std::wstring quoted = L"\"";
    size_t backslashes = 0;
    for (wchar_t c : word) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes are special only before a quote. A word a\"b has one pending at the quote,
        // so 2 * 1 + 1 = 3 are written before it; in C:\x the one before x stays single.
        quoted.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(2 * backslashes, L'\\');
    return quoted + L"\"";
}

HANDLE Inherited(const std::string& path, DWORD access, DWORD disposition) {
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    return CreateFileW(ToUtf16(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, disposition,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

// As on Linux: stdin from a file, stdout and stderr to files.
ProgramRun RunProgram(const ScratchFolder& folder, const std::vector<std::string>& arguments, const std::string& input,
                      Stdout stdoutTo, const std::vector<std::string>& command) {
    const std::string in = folder.Write(".stdin", input);
    std::vector<std::string> words = command.empty() ? std::vector<std::string>{BuiltProgramPath()} : command;
    words.insert(words.end(), arguments.begin(), arguments.end());
    // With the program passed separately, CreateProcessW does not search PATH for it, so the first
    // word must be a full path.
    const std::wstring program = ToUtf16(words[0]);
    std::wstring commandLine;
    for (const std::string& word : words) commandLine += (commandLine.empty() ? L"" : L" ") + Quoted(ToUtf16(word));

    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = Inherited(in, GENERIC_READ, OPEN_EXISTING);
    startup.hStdError = Inherited(folder.File(".stderr"), GENERIC_WRITE, CREATE_ALWAYS);
    HANDLE reader = nullptr;
    if (stdoutTo == Stdout::File) {
        startup.hStdOutput = Inherited(folder.File(".stdout"), GENERIC_WRITE, CREATE_ALWAYS);
    } else if (stdoutTo == Stdout::ClosedPipe) {
        SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
        if (!CreatePipe(&reader, &startup.hStdOutput, &inherit, 0)) ADD_FAILURE() << "no pipe";
        // Closing it before the start also keeps this inheritable end out of the child, which
        // would otherwise hold a reader of its own pipe.
        CloseHandle(reader);  // the reader is gone before the program writes
    } else {
        ADD_FAILURE() << "Windows has no full-disk device";
    }
    PROCESS_INFORMATION process = {};
    const BOOL started = CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                        ToUtf16(folder.path()).c_str(), &startup, &process);
    for (HANDLE handle : {startup.hStdInput, startup.hStdOutput, startup.hStdError})
        if (handle != nullptr && handle != INVALID_HANDLE_VALUE) CloseHandle(handle);

    ProgramRun run;
    if (!started) {
        ADD_FAILURE() << "cannot start " << words[0] << ": error " << GetLastError();
        return run;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    // Codes above the range of int turn negative: 0xC0000005 becomes -1073741819.
    run.exitCode = static_cast<int>(code);
    if (stdoutTo == Stdout::File) run.out = folder.Read(".stdout");
    run.err = folder.Read(".stderr");
    return run;
}
#else
// The child reads stdin from a file and writes stdout and stderr to files,
// so that no pipe can fill up and stall it.
ProgramRun RunProgram(const ScratchFolder& folder, const std::vector<std::string>& arguments, const std::string& input,
                      Stdout stdoutTo, const std::vector<std::string>& command) {
    const std::string in = folder.Write(".stdin", input);
    const std::string out = folder.File(".stdout");
    const std::string err = folder.File(".stderr");
    std::vector<std::string> words = command.empty() ? std::vector<std::string>{BuiltProgramPath()} : command;
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // The pointers lead into the strings of words, so words must not change from here until the
    // program is started.
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
    int pipeEnds[2] = {-1, -1};
    if (stdoutTo == Stdout::File) {
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    } else if (stdoutTo == Stdout::FullDisk) {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/full", O_WRONLY, 0);
    } else {
        if (pipe(pipeEnds) != 0) ADD_FAILURE() << "no pipe";
        close(pipeEnds[0]);  // the reader is gone before the program writes
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
    }
    // File actions run in the child in the order they are added. The three streams are opened
    // before the change of folder below, so a relative path to them would still be resolved from
    // the test's own current folder.
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Relative paths in the arguments are taken from the scratch folder.
    posix_spawn_file_actions_addchdir_np(&actions, folder.path().c_str());
    // SIGPIPE as a shell leaves it: the program itself must keep a closed
    // pipe from killing it.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    // Without this flag the signal set is not applied, and a SIGPIPE ignored by the test process
    // would stay ignored in the program.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    pid_t child = 0;
    // The result is the error number itself, with 0 for success.
    const int spawned = posix_spawn(&child, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (pipeEnds[1] >= 0) close(pipeEnds[1]);

    ProgramRun run;
    if (spawned != 0) {
        ADD_FAILURE() << "cannot start " << argv[0];
        return run;
    }
    int status = 0;
    waitpid(child, &status, 0);
    // A program killed by a signal gets the code a shell would show: SIGPIPE, 13, gives 141.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (stdoutTo == Stdout::File) run.out = folder.Read(".stdout");
    run.err = folder.Read(".stderr");
    return run;
}
#endif

}  // namespace host_program_test
