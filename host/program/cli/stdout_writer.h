// Standard output with every write checked. The program's output goes
// through an ostream over this buffer; at the end, Error() tells whether
// every byte reached the descriptor. After the first failure the rest is
// dropped, so that a full disk or a closed pipe costs no further work.
#pragma once

#include <streambuf>

namespace appdetail::host {

class DescriptorBuffer : public std::streambuf {
public:
    explicit DescriptorBuffer(int fd);
    ~DescriptorBuffer() override;
    DescriptorBuffer(const DescriptorBuffer&) = delete;
    DescriptorBuffer& operator=(const DescriptorBuffer&) = delete;

    // The errno of the first failed write, 0 while every write succeeded.
    // EPIPE means the reader went away (`| head`).
    int Error() const { return error_; }

protected:
    int_type overflow(int_type c) override;
    int sync() override;

private:
    bool Flush();

    int fd_;
    int error_ = 0;
    char buffer_[1 << 16];
};

// What a run that wrote to `buffer` ends with: `code` when every byte was
// written or the reader closed the pipe (quietly, as common tools do);
// otherwise kExitFailure, with one line on stderr naming the reason.
int FinishOutput(DescriptorBuffer& buffer, int code);

}  // namespace appdetail::host
