#include "cli/stdout_writer.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#if defined(_WIN32)
#include <windows.h>
#endif

#include "cli/errors.h"
#include "cli/messages.h"
#include "files/file_system.h"

namespace appdetail::host {
namespace {

// The errno of the write that just failed. Windows tells a reader that went
// away by ERROR_NO_DATA (the pipe is being closed), ERROR_BROKEN_PIPE or,
// under Wine, ERROR_PIPE_NOT_CONNECTED, and the C runtime maps all but the
// second to EINVAL; the system's own code is kept in _doserrno, so each
// becomes the EPIPE it is.
int FailedWriteError(int fd) {
#if defined(_WIN32)
    if (_doserrno == ERROR_NO_DATA || _doserrno == ERROR_BROKEN_PIPE || _doserrno == ERROR_PIPE_NOT_CONNECTED)
        return EPIPE;
#endif
    return WriteFailure(fd);  // a full disk as such
}

}  // namespace

DescriptorBuffer::DescriptorBuffer(int fd) : fd_(fd) {
    setp(buffer_, buffer_ + sizeof buffer_);
}

DescriptorBuffer::~DescriptorBuffer() {
    Flush();
}

bool DescriptorBuffer::Flush() {
    const char* next = pbase();
    const char* end = pptr();
    setp(buffer_, buffer_ + sizeof buffer_);
    while (error_ == 0 && next < end) {
#if defined(_WIN32)
        _doserrno = 0;  // so that a failure the runtime finds alone shows no earlier system code
#endif
        const ssize_t written = write(fd_, next, static_cast<size_t>(end - next));
        if (written < 0) {
            if (errno != EINTR) error_ = FailedWriteError(fd_);
            continue;
        }
        next += written;
    }
    return error_ == 0;
}

DescriptorBuffer::int_type DescriptorBuffer::overflow(int_type c) {
    if (!Flush()) return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
    }
    return traits_type::not_eof(c);
}

int DescriptorBuffer::sync() {
    return Flush() ? 0 : -1;
}

int FinishOutput(DescriptorBuffer& buffer, int code) {
    buffer.pubsync();
    const int error = buffer.Error();
    if (error == 0 || error == EPIPE) return code;
    WriteMessage(std::cerr, std::string("cannot write to standard output: ") + std::strerror(error));
    return kExitFailure;
}

}  // namespace appdetail::host
