// The table a signal handler works through: every entry's file removed,
// or given back its name, and nothing else touched; on Windows a temporary
// file still open for writing (as it is while a write runs) goes too.
#include "files/write_cleanup.h"

#include <gtest/gtest.h>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

#include <filesystem>

#include "files/file_system.h"
#include "program_runner.h"

namespace {

using namespace appdetail::host;

bool Exists(const std::string& path) {
    return std::filesystem::exists(std::filesystem::u8path(path));
}

TEST(WriteCleanup, RemovesOrGivesBackEveryEntryAndNothingElse) {
    host_program_test::ScratchFolder folder;
    std::string temporary;
    std::string reason;
    const int fd = CreateUniqueFile(folder.path(), &temporary, &reason);
    ASSERT_GE(fd, 0) << reason;
    ASSERT_EQ(WriteAll(fd, "partial content"), 0);
    const std::string journal = folder.Write(BaseNameOf(temporary) + "-journal", "pages");
    const std::string aside = folder.Write(".appdetail-aside", "old journal");
    const std::string done = folder.Write("done.bin", "kept");
    const std::string other = folder.Write("other.bin", "never entered");

    RemoveOnSignal(temporary);
    RemoveOnSignal(journal);
    RemoveOnSignal(aside, folder.File("x.db-journal"));
    ForgetOnSignal(RemoveOnSignal(done));  // put into place meanwhile
    CleanUpWritesNow();                    // with the temporary file still open
    close(fd);

    EXPECT_FALSE(Exists(temporary));
    EXPECT_FALSE(Exists(journal));
    EXPECT_FALSE(Exists(aside));
    EXPECT_EQ(folder.Read("x.db-journal"), "old journal");
    EXPECT_EQ(folder.Read("done.bin"), "kept");
    EXPECT_EQ(folder.Read("other.bin"), "never entered");

    // Done with: a second cleanup finds nothing to do.
    folder.Write(BaseNameOf(temporary), "a new file of that name");
    CleanUpWritesNow();
    EXPECT_TRUE(Exists(temporary));
}

}  // namespace
