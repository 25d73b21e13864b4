// Output files: nothing existing is replaced without leave, never a file
// the run reads, and a failed write leaves the old content and no debris.
#include "safe_output_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

#include "errors.h"
#include "program_runner.h"

namespace {

using appdetail::host::CheckOutputPath;
using appdetail::host::CreateNewFile;
using appdetail::host::ReplaceFileContent;
using appdetail::host::RuntimeFailure;
using appdetail::host::UsageError;

// Each test gets its own fixture object and so its own scratch folder, which lets the tests
// compare the folder's full list of names.
class OutputFile : public ::testing::Test {
protected:
    // Names in the folder, so that a test sees any file left behind.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder_.path()))
            names.push_back(entry.path().filename().string());
        // A directory is listed in no fixed order; sorting makes the comparisons with a literal
        // list hold.
        std::sort(names.begin(), names.end());
        return names;
    }

    // Takes any standard exception and keeps only its text. Where the type matters, the tests
    // check it separately with EXPECT_THROW.
    std::string Message(const std::function<void()>& call) {
        try {
            call();
        } catch (const std::exception& e) {
            return e.what();
        }
        return "no failure";
    }

    host_program_test::ScratchFolder folder_;
};

TEST_F(OutputFile, ARunNeverOverwritesAFileItReadsAndOthersOnlyWithLeave) {
    const std::string catalogue = folder_.Write("cat.db", "catalogue");
    const std::string ids = folder_.Write("ids.txt", "3001\n");
    const std::string other = folder_.Write("old.bin", "old");
    // A hard link is the same file under an equal name of its own, so comparing paths, even
    // resolved ones, would not find it. Only the file's identity does.
    ASSERT_EQ(link(catalogue.c_str(), folder_.File("hard.bin").c_str()), 0);
    // The target is relative and is looked up from the link's own folder, where ids.txt lies.
    ASSERT_EQ(symlink("ids.txt", folder_.File("soft.bin").c_str()), 0);
    ASSERT_EQ(mkdir(folder_.File("dir").c_str(), 0700), 0);
    const std::vector<std::string> read = {catalogue, "", ids};
    // The files the run reads are tried with replace set to true, which shows that --force does
    // not lift that rule. It only permits replacing other files, and a folder is refused even
    // then.
    const struct {
        const char* label;
        std::string path;
        bool replace;
        const char* message;  // empty: allowed
    } cases[] = {
        {"a new file", folder_.File("new.bin"), false, ""},
        {"an existing file", other, false, "exists already; --force replaces it"},
        {"an existing file with --force", other, true, ""},
        {"the catalogue", catalogue, true, "that this run reads; it is never overwritten"},
        {"the ID list", ids, true, "that this run reads"},
        {"the catalogue by another name", folder_.File("hard.bin"), true, "that this run reads"},
        {"the ID list through a link", folder_.File("soft.bin"), true, "that this run reads"},
        {"the catalogue by a longer path", folder_.path() + "/./cat.db", true, "that this run reads"},
        {"a folder", folder_.File("dir"), true, "is a folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string message = Message([&] { CheckOutputPath(c.path, "report file", c.replace, read); });
        if (c.message[0] == 0) {
            EXPECT_EQ(message, "no failure");
        } else {
            EXPECT_NE(message.find(c.message), std::string::npos) << message;
            // Every refusal must name the path as it was given, not the file that a link or a
            // longer path leads to.
            EXPECT_NE(message.find(c.path), std::string::npos) << message;
        }
    }
    // The refusal is a UsageError, not a RuntimeFailure: the command line is at fault and nothing
    // has been written yet.
    EXPECT_THROW(CheckOutputPath(catalogue, "report file", true, read), UsageError);
}

TEST_F(OutputFile, ReplacingWritesAllOrNothingAndLeavesNoTemporaryFile) {
    const std::string path = folder_.Write("report.bin", "old content");
    // Much longer than the old content, so a partial write or a leftover of the old text would
    // show in the comparison.
    ReplaceFileContent(path, "report file", std::string(100000, 'n'));
    EXPECT_EQ(folder_.Read("report.bin"), std::string(100000, 'n'));
    EXPECT_EQ(Names(), (std::vector<std::string>{"report.bin"}));
    struct stat info;
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_NE(info.st_mode & 0644, 0u) << "readable like a file made the plain way";

    // The folder does not exist, so the write cannot even begin. The error must still name the
    // path that was asked for, with the system's reason, and add nothing to the scratch folder.
    const std::string message =
        Message([&] { ReplaceFileContent(folder_.File("no/such/report.bin"), "report file", "x"); });
    EXPECT_NE(message.find("'" + folder_.File("no/such/report.bin") + "'"), std::string::npos) << message;
    EXPECT_NE(message.find("No such file or directory"), std::string::npos) << message;
    EXPECT_EQ(Names(), (std::vector<std::string>{"report.bin"}));
}

TEST_F(OutputFile, ANewFileNeverReplacesOneAndAFailedFillLeavesNothing) {
    const std::string path = folder_.File("new.db");
    // The callback gets the path of a temporary file, not the final name, and fills that. The
    // final name must hold the content once the call returns, and the temporary one must be gone.
    CreateNewFile(path, "catalogue", [](const std::string& temporary) {
        // file_size throws for a missing file, so this also proves that the file exists before the
        // fill begins.
        EXPECT_EQ(std::filesystem::file_size(temporary), 0u) << "an empty temporary file";
        // The stream is a temporary object closed at the end of this statement, so the content is
        // in the file before the callback returns.
        std::ofstream(temporary) << "filled";
    });
    EXPECT_EQ(folder_.Read("new.db"), "filled");
    EXPECT_EQ(Names(), (std::vector<std::string>{"new.db"}));

    // Someone else makes the file while it is being filled: theirs stays.
    const std::string raced = folder_.File("raced.db");
    const std::string message = Message([&](){
        CreateNewFile(raced, "catalogue", [&](const std::string& temporary) {
            std::ofstream(temporary) << "ours";
            // The target appears during the fill, after any check made before it. The refusal must
            // therefore come from the last step, when the filled file gets its final name.
            std::ofstream(raced) << "theirs";
        });
    });
    EXPECT_NE(message.find("exists already"), std::string::npos) << message;
    EXPECT_EQ(folder_.Read("raced.db"), "theirs");

    // What the callback throws must reach the caller with its type unchanged, after the temporary
    // file has been removed.
    EXPECT_THROW(CreateNewFile(folder_.File("failed.db"), "catalogue",
                               [](const std::string&) { throw RuntimeFailure("the fill failed"); }),
                 RuntimeFailure);
    // The list also covers the race above: its temporary file was removed although the fill itself
    // had succeeded.
    EXPECT_EQ(Names(), (std::vector<std::string>{"new.db", "raced.db"})) << "no temporary file, no failed.db";
}

}  // namespace
