// This test program started again as a child process, its standard input
// fed from a pipe: the same way on Linux (posix_spawn) and on Windows
// (CreateProcessW), since Windows has no fork. The child tells its role by
// a variable added to its environment.
#pragma once

#include <cstddef>
#include <string>

namespace reliability {

class SelfProcess {
public:
    // Starts the child with `variable`=`value` in its environment.
    SelfProcess(const char* variable, const std::string& value);
    // A child still running gets its input closed and is waited for.
    ~SelfProcess();
    SelfProcess(const SelfProcess&) = delete;
    SelfProcess& operator=(const SelfProcess&) = delete;

    bool started() const { return started_; }
    // Writes all of `bytes` to the child's standard input.
    bool Send(const void* bytes, size_t size);
    // Closes the child's standard input and waits for it to end: its exit
    // code, or -1 when it did not start or did not end by itself.
    int Finish();

private:
    bool started_ = false;
#if defined(_WIN32)
    void* process_ = nullptr;
    void* input_ = nullptr;
#else
    int pid_ = -1;
    int input_ = -1;
#endif
};

}  // namespace reliability
