// Standard output with every write checked: a full disk is a failure with
// its reason, a reader that went away ends the run quietly.
#include "cli/stdout_writer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <ostream>

#include "cli/errors.h"

namespace {

using appdetail::host::DescriptorBuffer;
using appdetail::host::FinishOutput;
using appdetail::host::kExitFailure;

TEST(DescriptorBuffer, PassesEveryByteThrough) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    {
        DescriptorBuffer buffer(ends[1]);
        std::ostream out(&buffer);
        out << "line one\n" << 42 << "\n";
        // The run's own code has to come back untouched when every write went through, and 7 is a
        // value a plain success would not give.
        EXPECT_EQ(FinishOutput(buffer, 7), 7);
        EXPECT_EQ(buffer.Error(), 0);
    }
    // With the write end closed, a read on an empty pipe returns 0 at once. Left open, a test with
    // missing output would hang here.
    close(ends[1]);
    char text[64] = {};
    // "line one\n" is 9 bytes and "42\n" is 3, so 12 arrive. The zeroed array supplies the
    // terminator for the comparison below.
    EXPECT_EQ(read(ends[0], text, sizeof text), 12);
    EXPECT_STREQ(text, "line one\n42\n");
    close(ends[0]);
}

TEST(DescriptorBuffer, AFullDiskFailsWithItsReason) {
    const int full = open("/dev/full", O_WRONLY);
    if (full < 0) GTEST_SKIP() << "no /dev/full";
    DescriptorBuffer buffer(full);
    std::ostream out(&buffer);
    out << std::string(200000, 'x');  // more than the buffer holds: fails on the way
    EXPECT_EQ(buffer.Error(), ENOSPC);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(FinishOutput(buffer, 0), kExitFailure);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "appdetail-host: cannot write to standard output: No space left on device\n");
    close(full);
}

TEST(DescriptorBuffer, AClosedPipeEndsQuietlyWithTheRunsOwnCode) {
    // By default a write to a pipe without a reader raises SIGPIPE and kills the test process.
    // Ignored, the write fails with EPIPE.
    std::signal(SIGPIPE, SIG_IGN);
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    close(ends[0]);
    DescriptorBuffer buffer(ends[1]);
    std::ostream out(&buffer);
    out << "nobody reads this\n";
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(FinishOutput(buffer, 1), 1);
    // The second call passes another code and gets that one back, so neither result is a fixed
    // value.
    EXPECT_EQ(FinishOutput(buffer, 0), 0);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(buffer.Error(), EPIPE);
    close(ends[1]);
}

}  // namespace
