/*
 * Collects stream output in a fixed buffer and writes it to a descriptor when the buffer fills, on
 * a sync or on destruction. The first write error is kept and stops later writes. FinishOutput
 * comes last: it flushes the rest, then picks the exit code.
 */
#include "stdout_writer.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "errors.h"

namespace appdetail::host {

DescriptorBuffer::DescriptorBuffer(int fd) : fd_(fd) {
    setp(buffer_, buffer_ + sizeof buffer_);
}

DescriptorBuffer::~DescriptorBuffer() {
    Flush();
}

bool DescriptorBuffer::Flush() {
    const char* next = pbase();
    const char* end = pptr();
    // Emptied up front, so text left unwritten after an error is dropped.
    setp(buffer_, buffer_ + sizeof buffer_);
    while (error_ == 0 && next < end) {
        const ssize_t written = write(fd_, next, static_cast<size_t>(end - next));
        if (written < 0) {
            // EINTR leaves error_ at 0, so the loop retries the same bytes.
            if (errno != EINTR) error_ = errno;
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
    // EPIPE means the reader closed the pipe early, which keeps the caller's code.
    if (error == 0 || error == EPIPE) return code;
    std::fprintf(stderr, "appdetail-host: cannot write to standard output: %s\n", std::strerror(error));
    return kExitFailure;
}

}  // namespace appdetail::host
