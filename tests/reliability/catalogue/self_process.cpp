#include "self_process.h"

#if defined(_WIN32)
#include <windows.h>

#include "appdetail/hostkit/text.h"
#else
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;
#endif

namespace reliability {

#if defined(_WIN32)
SelfProcess::SelfProcess(const char* variable, const std::string& value) {
    using appdetail::hostkit::ToUtf16;
    wchar_t self[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
    if (length == 0 || length == MAX_PATH) return;
    std::wstring commandLine = L"\"" + std::wstring(self, length) + L"\"";
    if (!SetEnvironmentVariableW(ToUtf16(variable).c_str(), ToUtf16(value).c_str())) return;

    // The child inherits the reading end only: it sees the end of its input
    // when this process closes the writing end.
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE reader = nullptr;
    HANDLE writer = nullptr;
    const bool piped =
        CreatePipe(&reader, &writer, &inherit, 0) && SetHandleInformation(writer, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = reader;
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process = {};
    started_ = piped && CreateProcessW(self, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                                       &process);
    SetEnvironmentVariableW(ToUtf16(variable).c_str(), nullptr);
    if (reader != nullptr) CloseHandle(reader);
    if (!started_) {
        if (writer != nullptr) CloseHandle(writer);
        return;
    }
    CloseHandle(process.hThread);
    process_ = process.hProcess;
    input_ = writer;
}

bool SelfProcess::Send(const void* bytes, size_t size) {
    DWORD written = 0;
    return input_ != nullptr && WriteFile(input_, bytes, static_cast<DWORD>(size), &written, nullptr) &&
           written == size;
}

int SelfProcess::Finish() {
    if (!started_) return -1;
    started_ = false;
    CloseHandle(input_);
    input_ = nullptr;
    DWORD code = 0;
    const bool ended = WaitForSingleObject(process_, INFINITE) == WAIT_OBJECT_0 && GetExitCodeProcess(process_, &code);
    CloseHandle(process_);
    process_ = nullptr;
    return ended ? static_cast<int>(code) : -1;
}
#else
SelfProcess::SelfProcess(const char* variable, const std::string& value) {
    // A child that ended early then makes Send fail (EPIPE) instead of ending
    // this test program with SIGPIPE.
    signal(SIGPIPE, SIG_IGN);
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return;
    // The reading end becomes the child's standard input; the writing end,
    // close-on-exec, stays with this process only.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[0], STDIN_FILENO);
    setenv(variable, value.c_str(), 1);
    // The program's own path, read from the link: executing the link itself
    // fails under Valgrind, whose launcher it names there.
    char self[4096] = {};
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    char* arguments[] = {self, nullptr};
    pid_t pid = -1;
    started_ = length > 0 && posix_spawn(&pid, self, &actions, nullptr, arguments, environ) == 0;
    unsetenv(variable);
    posix_spawn_file_actions_destroy(&actions);
    close(ends[0]);
    if (!started_) {
        close(ends[1]);
        return;
    }
    pid_ = pid;
    input_ = ends[1];
}

bool SelfProcess::Send(const void* bytes, size_t size) {
    const char* next = static_cast<const char*>(bytes);
    while (size > 0) {
        const ssize_t written = write(input_, next, size);
        if (written <= 0) return false;
        next += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

int SelfProcess::Finish() {
    if (!started_) return -1;
    started_ = false;
    close(input_);
    input_ = -1;
    int status = 0;
    if (waitpid(pid_, &status, 0) != pid_ || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}
#endif

SelfProcess::~SelfProcess() {
    Finish();
}

}  // namespace reliability
