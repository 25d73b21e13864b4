#include "files/standard_input.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <iostream>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "appdetail/hostkit/text.h"
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace host_program_test {
namespace {

// What the streams remember of the input read (its end, an error), so that
// the next reader starts afresh.
void Forget() {
    std::cin.clear();
    std::clearerr(stdin);
}

}  // namespace

#if defined(_WIN32)
void WithStandardInput(const std::string& path, const std::function<void()>& call) {
    HANDLE file = nullptr;  // what GetStdHandle answers for a process without one
    if (!path.empty()) {
        // Backup semantics: a folder opens too.
        file = CreateFileW(appdetail::hostkit::ToUtf16(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE) << path;
    }
    // The C runtime's descriptor 0 (which std::cin reads) follows the
    // handle only at start: it is redirected too, through a copy of it.
    const int savedFd = _dup(0);
    if (file != nullptr) {
        HANDLE copy = nullptr;
        DuplicateHandle(GetCurrentProcess(), file, GetCurrentProcess(), &copy, 0, FALSE, DUPLICATE_SAME_ACCESS);
        const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(copy), _O_RDONLY | _O_BINARY);
        _dup2(fd, 0);
        _close(fd);
    }
    const HANDLE saved = GetStdHandle(STD_INPUT_HANDLE);
    SetStdHandle(STD_INPUT_HANDLE, file);
    call();
    SetStdHandle(STD_INPUT_HANDLE, saved);
    if (file != nullptr) CloseHandle(file);
    _dup2(savedFd, 0);
    _close(savedFd);
    Forget();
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
    Forget();
}
#endif

}  // namespace host_program_test
