// The input-file policy by role: a catalogue is a regular file only, an ID
// list or a report file anything but a folder, and '-' (where the role
// takes it) standard input, which must be open and no folder either. An ID
// list that cannot be read is an error, never an empty list.
#include "files/input_file.h"

#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

#include <cstring>
#include <filesystem>

#include "cli/errors.h"
#include "cli/id_list.h"
#include "files/standard_input.h"
#include "program_runner.h"

namespace {

using appdetail::host::CheckInput;
using appdetail::host::CollectIds;
using appdetail::host::DescribeInput;
using appdetail::host::InputName;
using appdetail::host::InputRole;
using appdetail::host::RuntimeFailure;
using host_program_test::WithStandardInput;

// What CheckInput threw, or "no failure".
std::string Failure(const InputName& input) {
    // Only a RuntimeFailure becomes text here. An exception of an unrelated type leaves the helper
    // and fails the test, so a wrong kind of error cannot pass for a refusal.
    try {
        CheckInput(input);
    } catch (const RuntimeFailure& e) {
        return e.what();
    }
    return "no failure";
}

class InputFilePolicy : public ::testing::Test {
protected:
    host_program_test::ScratchFolder folder_;
};

TEST_F(InputFilePolicy, EachRoleTakesWhatItCanRead) {
    const std::string file = folder_.Write("file", "3001\n");
    const std::string dir = folder_.File("dir");
    const std::string absent = folder_.File("absent");
    std::filesystem::create_directory(std::filesystem::u8path(dir));
    // Taken from the C library at run time, as the expected texts must match its wording; on
    // Windows it also marks the cases that get the looser comparison.
    const std::string noSuchFile = std::strerror(ENOENT);
    // Each row pairs an input with the exact text expected of it. The catalogue named '-' expects
    // a missing file because that role takes the dash as an ordinary name, so the working
    // directory must hold no file called '-'.
    const struct {
        InputName input;
        std::string failure;  // "no failure": accepted
    } cases[] = {
        {{InputRole::Catalogue, file}, "no failure"},
        {{InputRole::IdList, file}, "no failure"},
        {{InputRole::ReportFile, file}, "no failure"},
        {{InputRole::Catalogue, dir}, "cannot open catalogue '" + dir + "': it is a folder, not a regular file"},
        {{InputRole::IdList, dir}, "cannot read the ID list '" + dir + "': " + std::strerror(EISDIR)},
        {{InputRole::ReportFile, dir}, "cannot read the report file '" + dir + "': " + std::strerror(EISDIR)},
        {{InputRole::ImportDocument, file}, "no failure"},
        {{InputRole::ImportDocument, dir}, "cannot read the import document '" + dir + "': " + std::strerror(EISDIR)},
        {{InputRole::Catalogue, "-"}, "cannot open catalogue '-': " + noSuchFile},
        {{InputRole::IdList, absent}, "cannot open the ID list '" + absent + "': " + noSuchFile},
#if !defined(_WIN32)
        {{InputRole::Catalogue, "/dev/null"}, "cannot open catalogue '/dev/null': it is a device, not a regular file"},
        {{InputRole::IdList, "/dev/null"}, "no failure"},
#endif
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(DescribeInput(c.input));
#if defined(_WIN32)
        // The system's own text for a missing file differs from strerror's.
        if (c.failure.find(noSuchFile) != std::string::npos) {
            // Only the opening words are compared here, and the continue keeps the row from the
            // exact comparison below.
            EXPECT_NE(Failure(c.input).find("cannot open"), std::string::npos) << Failure(c.input);
            continue;
        }
#endif
        EXPECT_EQ(Failure(c.input), c.failure);
    }
#if !defined(_WIN32)
    ASSERT_EQ(mkfifo(folder_.File("fifo").c_str(), 0600), 0);
    EXPECT_EQ(Failure({InputRole::Catalogue, folder_.File("fifo")}),
              "cannot open catalogue '" + folder_.File("fifo") + "': it is a FIFO, not a regular file");
    // This FIFO never gets a writer. A check that opened it for reading in blocking mode would
    // wait here for ever, so the answer has to come without such an open.
    EXPECT_EQ(Failure({InputRole::IdList, folder_.File("fifo")}), "no failure") << "--ids <(seq 3001 3010)";
#endif
}

TEST_F(InputFilePolicy, AnIdListOnStandardInputThatCannotBeReadIsAnError) {
    const std::string ids = folder_.Write("ids.txt", "3001\n3002\n");
    // The argument "1" and the two lines read are joined into one list: 1, 3001, 3002.
    WithStandardInput(ids, [] { EXPECT_EQ(CollectIds({"1"}, "-"), (std::vector<int32_t>{1, 3001, 3002})); });
    const std::string folder = folder_.File("dir");
    std::filesystem::create_directory(std::filesystem::u8path(folder));
    const struct {
        const char* label;
        std::string input;  // empty: closed
        std::string failure;
    } cases[] = {
        {"closed (<&-)", "", std::string("cannot read the ID list (standard input): ") + std::strerror(EBADF)},
        {"a folder (< dir)", folder, std::string("cannot read the ID list (standard input): ") + std::strerror(EISDIR)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // The exception is caught inside the lambda because WithStandardInput puts descriptor 0
        // back only after the call returns; one that escaped would leave standard input redirected
        // for the tests that follow.
        WithStandardInput(c.input, [&] {
            try {
                const std::vector<int32_t> ids = CollectIds({}, "-");
                // Coming this far is the failure, whatever the count: even 0 IDs would mean that
                // an unreadable input passed for an empty list.
                ADD_FAILURE() << "read " << ids.size() << " IDs";
            } catch (const RuntimeFailure& e) {
                EXPECT_EQ(std::string(e.what()), c.failure);
            }
        });
    }
}

}  // namespace
