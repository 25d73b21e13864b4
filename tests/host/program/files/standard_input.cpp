#include "files/standard_input.h"

#include <gtest/gtest.h>

#if defined(_WIN32)
#include <windows.h>

#include "appdetail/hostkit/text.h"
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace host_program_test {

#if defined(_WIN32)
void WithStandardInput(const std::string& path, const std::function<void()>& call) {
    HANDLE file = nullptr;  // what GetStdHandle answers for a process without one
    if (!path.empty()) {
        // Backup semantics: a folder opens too.
        file = CreateFileW(appdetail::hostkit::ToUtf16(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE) << path;
    }
    const HANDLE saved = GetStdHandle(STD_INPUT_HANDLE);
    SetStdHandle(STD_INPUT_HANDLE, file);
    call();
    SetStdHandle(STD_INPUT_HANDLE, saved);
    if (file != nullptr) CloseHandle(file);
}
#else
void WithStandardInput(const std::string& path, const std::function<void()>& call) {
    const int saved = dup(0);
    ASSERT_GE(saved, 0);
    if (path.empty()) {
        close(0);
    } else {
        const int file = open(path.c_str(), O_RDONLY);
        ASSERT_GE(file, 0) << path;
        dup2(file, 0);
        close(file);
    }
    call();
    dup2(saved, 0);
    close(saved);
}
#endif

}  // namespace host_program_test
