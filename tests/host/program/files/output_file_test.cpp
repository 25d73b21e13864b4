// The output-file policy: nothing existing is replaced without leave, never
// a file the run reads (standard input included), only a regular file with
// leave, and never a file that appears while the run works; a failed write
// leaves the old content and no temporary file. The cases that need POSIX
// (links, FIFOs, device nodes, modes) run on Linux only.
#include "files/output_file.h"

#include <gtest/gtest.h>

#if defined(_WIN32)
#include <windows.h>

#include "appdetail/hostkit/text.h"
#else
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include "cli/errors.h"
#include "files/standard_input.h"
#include "program_runner.h"

namespace {

using appdetail::host::InputName;
using appdetail::host::InputRole;
using appdetail::host::OutputFile;
using appdetail::host::RuntimeFailure;
using appdetail::host::UsageError;
using host_program_test::ProgramRun;
using host_program_test::RunProgram;
using host_program_test::WithStandardInput;

#if defined(_WIN32)
using appdetail::hostkit::ToUtf16;

// CreateHardLinkW takes the new name first and the existing file second, the reverse of link() in
// the POSIX version below, so the arguments are swapped here to keep one order for the callers.
bool HardLink(const std::string& from, const std::string& to) {
    return CreateHardLinkW(ToUtf16(to).c_str(), ToUtf16(from).c_str(), nullptr) != 0;
}

bool MakeReadOnly(const std::string& path) {
    return SetFileAttributesW(ToUtf16(path).c_str(), FILE_ATTRIBUTE_READONLY) != 0;
}

#else
bool HardLink(const std::string& from, const std::string& to) {
    return link(from.c_str(), to.c_str()) == 0;
}

bool MakeReadOnly(const std::string& path) {
    return chmod(path.c_str(), 0444) == 0;
}

// The mask keeps the permission bits and the set-user-ID, set-group-ID and sticky bits and drops
// the file type: st_mode 0100600 gives 0600. A failed stat gives 0, which no test here expects, so
// a missing file shows up as a mismatch.
mode_t ModeOf(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}
#endif

// The helpers serve one pattern: put files into folder_, run an OutputFile call through Message to
// turn its exception into text, then compare the folder's list with Names to catch leftovers.
// Check does this for a table of paths judged at construction.
class OutputFilePolicy : public ::testing::Test {
protected:
    // Names in the folder, so that a test sees any file left behind.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::u8path(folder_.path())))
            names.push_back(entry.path().filename().u8string());
        // The iterator's order is unspecified, so the names are sorted; expected lists in the
        // tests must be written in sorted order too.
        std::sort(names.begin(), names.end());
        return names;
    }

    // What `call` threw, or "no failure"; `usage` tells which kind it was.
    static std::string Message(const std::function<void()>& call, bool* usage = nullptr) {
        // Handlers are tried in order, so the narrow UsageError one stands before std::exception.
        // When nothing is thrown, usage keeps the caller's value; callers therefore start it with
        // the opposite of what they expect, false in Check and true where a runtime failure is
        // due.
        try {
            call();
        } catch (const UsageError& e) {
            if (usage != nullptr) *usage = true;
            return e.what();
        } catch (const std::exception& e) {
            if (usage != nullptr) *usage = false;
            return e.what();
        }
        return "no failure";
    }

    // One row for Check. The message is a fragment to be found in the error, not the whole text,
    // and the path is also expected in it exactly as given here.
    struct Case {
        const char* label;
        std::string path;
        bool replace;
        std::string message;  // empty: allowed
    };

    // Each case checked before the run: allowed, or a usage error naming
    // the file and saying why, and nothing in the folder changed.
    void Check(const std::vector<Case>& cases, const std::vector<InputName>& reads) {
        const std::vector<std::string> before = Names();
        for (const Case& c : cases) {
            SCOPED_TRACE(c.label);
            bool usage = false;
            // Constructing the object is the whole test: the constructor judges the path, and the
            // object is dropped without a write. So even an allowed row must leave the folder as
            // it was.
            const std::string message = Message([&] { OutputFile(c.path, "report file", c.replace, reads); }, &usage);
            if (c.message.empty()) {
                EXPECT_EQ(message, "no failure");
                continue;
            }
            EXPECT_TRUE(usage) << "refused before the run: a usage error";
            EXPECT_NE(message.find(c.message), std::string::npos) << message;
            EXPECT_NE(message.find("the report file '" + c.path + "'"), std::string::npos) << message;
        }
        // Only names are compared; contents are for the calling test to read back, as the next one
        // does with cat.db.
        EXPECT_EQ(Names(), before);
    }

    host_program_test::ScratchFolder folder_;
};

TEST_F(OutputFilePolicy, NeverAFileTheRunReadsAndOthersOnlyWithLeave) {
    const std::string catalogue = folder_.Write("cat.db", "catalogue");
    const std::string ids = folder_.Write("ids.txt", "3001\n");
    const std::string other = folder_.Write("old.bin", "old");
    const std::string locked = folder_.Write("locked.bin", "read-only");
    // hard.bin and cat.db are two names of one file, so only a comparison of file identity, not of
    // path strings, can recognise the first as an input.
    ASSERT_TRUE(HardLink(catalogue, folder_.File("hard.bin")));
    ASSERT_TRUE(MakeReadOnly(locked));
    std::filesystem::create_directory(std::filesystem::u8path(folder_.File("dir")));
    // The ID list is given without leave and still gets the text about an input, not the one about
    // an existing file, so the input check has to come first. Among the inputs is a catalogue with
    // an empty name, which must match no output and cause no error of its own.
    Check(
        {
            {"a new file", folder_.File("new.bin"), false, ""},
            {"an existing file", other, false, "exists already; --force replaces it"},
            {"an existing file with --force", other, true, ""},
            {"the catalogue", catalogue, true,
             "is the catalogue '" + catalogue + "' that this run reads; it is never overwritten"},
            {"the ID list", ids, false, "is the ID list '" + ids + "' that this run reads"},
            {"the catalogue by another name", folder_.File("hard.bin"), true, "that this run reads"},
            {"the catalogue by a longer path", folder_.path() + "/./cat.db", true, "that this run reads"},
            {"a folder", folder_.File("dir"), true, "is a folder"},
            {"a read-only file", locked, true, "is read-only; it is never replaced"},
        },
        {{InputRole::Catalogue, catalogue}, {InputRole::Catalogue, ""}, {InputRole::IdList, ids}});
    EXPECT_EQ(folder_.Read("cat.db"), "catalogue");
}

// `query --ids - --save-report ids.txt --force < ids.txt`: standard input
// is compared by what it is, not by its name.
TEST_F(OutputFilePolicy, StandardInputIsComparedByIdentity) {
    const std::string ids = folder_.Write("ids.txt", "3001\n");
    const std::string other = folder_.Write("other.txt", "3002\n");
    // The objects are built inside the call because standard input is ids.txt only while it runs.
    WithStandardInput(ids, [&] {
        const std::vector<InputName> reads = {{InputRole::IdList, "-"}};
        EXPECT_EQ(Message([&] { OutputFile(ids, "report file", true, reads); }),
                  "the report file '" + ids +
                      "' is the ID list (standard input) that this run reads; it is never "
                      "overwritten");
        EXPECT_EQ(Message([&] { OutputFile(other, "report file", true, reads); }), "no failure");
        EXPECT_EQ(Message([&] {
                      OutputFile(ids, "report file", true, {{InputRole::Catalogue, "-"}});
                  }),
                  "no failure")
            << "a catalogue named '-' is a file of that name, not standard input";
    });
    EXPECT_EQ(folder_.Read("ids.txt"), "3001\n");
}

TEST_F(OutputFilePolicy, AFileThatAppearsDuringTheRunIsNeverReplaced) {
    // Checked before the run, when nothing has the name; made meanwhile.
    const std::string path = folder_.File("report.bin");
    // Nothing has the name yet, so the constructor accepts it without leave. The object is kept
    // and Write has to look at the name again, since the file made next did not exist at the first
    // check.
    const OutputFile early(path, "report file", false, {});
    folder_.Write("report.bin", "theirs");
    bool usage = true;
    EXPECT_EQ(Message([&] { early.Write("ours"); }, &usage),
              "the report file '" + path + "' appeared during the run; it is left as it is, and nothing was written");
    EXPECT_FALSE(usage) << "a runtime failure";
    EXPECT_EQ(folder_.Read("report.bin"), "theirs");

    // Made while the content is being written: between the last look and
    // the step that puts the file into place.
    const std::string raced = folder_.File("raced.db");
    const OutputFile late(raced, "catalogue", false, {});
    const std::string message = Message([&] {
        // Fill hands the callback the path of a temporary file and puts that file into place after
        // the callback returns. A plain POSIX rename would silently replace raced.db at that
        // point, so without leave the placing step itself must fail when the name is taken.
        late.Fill([&](const std::string& temporary) {
            std::ofstream(std::filesystem::u8path(temporary), std::ios::binary) << "ours";
            folder_.Write("raced.db", "theirs");
        });
    });
    EXPECT_NE(message.find("appeared during the run"), std::string::npos) << message;
    EXPECT_EQ(folder_.Read("raced.db"), "theirs");
    EXPECT_EQ(Names(), (std::vector<std::string>{"raced.db", "report.bin"})) << "no temporary file is left";
}

TEST_F(OutputFilePolicy, WritesAllOrNothingAndLeavesNoTemporaryFile) {
    const std::string path = folder_.Write("report.bin", "old content");
    OutputFile(path, "report file", true, {}).Write(std::string(100000, 'n'));
    EXPECT_EQ(folder_.Read("report.bin"), std::string(100000, 'n'));
    const OutputFile fresh(folder_.File("new.db"), "catalogue", false, {});
    // The temporary file is already there when the callback gets its path. The callback opens it
    // by name, and the unnamed ofstream closes it at the end of its statement, so the bytes are
    // out before Fill puts the file into place.
    fresh.Fill([](const std::string& temporary) {
        EXPECT_EQ(std::filesystem::file_size(std::filesystem::u8path(temporary)), 0u) << "an empty temporary file";
        EXPECT_LE(std::filesystem::u8path(temporary).filename().u8string().size(), 17u) << "a short name";
        std::ofstream(std::filesystem::u8path(temporary), std::ios::binary) << "filled";
    });
    EXPECT_EQ(folder_.Read("new.db"), "filled");
    EXPECT_EQ(Names(), (std::vector<std::string>{"new.db", "report.bin"}));

    std::string expected;
    // Stream gives the callback an output stream in place of a path. The lines come to 488890
    // digits and 100000 line ends, 588890 bytes, so the content has to survive many small writes,
    // and expected is built beside it for an exact comparison.
    OutputFile(folder_.File("streamed.json"), "export document", false, {}).Stream([&](std::ostream& out) {
        for (int i = 0; i < 100000; ++i) {
            out << i << '\n';
            expected += std::to_string(i) + '\n';
        }
    });
    EXPECT_EQ(folder_.Read("streamed.json"), expected);
    EXPECT_EQ(Names(), (std::vector<std::string>{"new.db", "report.bin", "streamed.json"}));
    std::filesystem::remove(std::filesystem::u8path(folder_.File("streamed.json")));

    const std::string nowhere = folder_.File("no/such/report.bin");
    const std::string message = Message([&] { OutputFile(nowhere, "report file", false, {}).Write("x"); });
    EXPECT_NE(message.find("cannot write the report file '" + nowhere + "'"), std::string::npos) << message;
    EXPECT_NE(message.find("No such file or directory"), std::string::npos) << message;
    // An exception from the callback has to come out of Fill with its type kept, after the
    // temporary file is removed and with failed.db never made; the list of names below checks the
    // last two.
    EXPECT_THROW(OutputFile(folder_.File("failed.db"), "catalogue", false, {}).Fill([](const std::string&) {
        throw RuntimeFailure("the fill failed");
    }),
                 RuntimeFailure);
    EXPECT_EQ(Names(), (std::vector<std::string>{"new.db", "report.bin"})) << "no temporary file, no failed.db";
}

// With leave to replace, only the file judged is replaced: one put in its
// place while the content is written is left alone.
TEST_F(OutputFilePolicy, AFileSwappedDuringTheWriteIsLeftAlone) {
    const std::string path = folder_.Write("report.bin", "judged");
    // The file named report.bin at this moment is the one leave is given for, so the later step
    // has to compare identities: name, type and leave are all still in order after the swap.
    const OutputFile output(path, "report file", true, {});
    bool usage = true;
    const std::string message = Message(
        [&] {
            output.Fill([&](const std::string& temporary) {
                std::ofstream(std::filesystem::u8path(temporary), std::ios::binary) << "ours";
                // Another file, made while the first still has its name,
                // so that it cannot take the first one's identity.
                std::filesystem::rename(std::filesystem::u8path(folder_.Write("theirs.bin", "theirs")),
                                        std::filesystem::u8path(path));
            });
        },
        &usage);
    EXPECT_FALSE(usage);
    EXPECT_EQ(message,
              "the report file '" + path + "' changed during the run; it is left as it is, and nothing was written");
    EXPECT_EQ(folder_.Read("report.bin"), "theirs");
    EXPECT_EQ(Names(), std::vector<std::string>{"report.bin"});
}

// A name of 250 characters is valid everywhere; the temporary file's name
// must not grow it past the file system's limit of 255.
TEST_F(OutputFilePolicy, ALongValidNameCanBeWritten) {
    const std::string name(250, 'r');
    // A temporary name made by adding to the target's would fail here: with 250 characters, a
    // suffix of six already gives 256.
    OutputFile(folder_.File(name), "report file", false, {}).Write("bytes");
    EXPECT_EQ(folder_.Read(name), "bytes");
    EXPECT_EQ(Names(), std::vector<std::string>{name});
}

#if defined(_WIN32)
// The attributes a user set stay on the file that replaces it.
TEST_F(OutputFilePolicy, ReplacingKeepsTheAttributes) {
    const std::string path = folder_.Write("hidden.bin", "old");
    const std::wstring wide = ToUtf16(path);
    ASSERT_TRUE(SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_HIDDEN));
    // The attribute is read back before the write because a file system may accept the call and
    // keep nothing; the last check would then fail for a reason that has nothing to do with
    // replacing.
    if ((GetFileAttributesW(wide.c_str()) & FILE_ATTRIBUTE_HIDDEN) == 0)
        GTEST_SKIP() << "this file system keeps no hidden attribute";
    OutputFile(path, "report file", true, {}).Write("new");
    EXPECT_EQ(folder_.Read("hidden.bin"), "new");
    EXPECT_NE(GetFileAttributesW(wide.c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
}
#else
TEST_F(OutputFilePolicy, ReplacingKeepsTheModeAndANewFileGetsTheUsualOne) {
    const std::string path = folder_.Write("private.bin", "old");
    ASSERT_EQ(chmod(path.c_str(), 0600), 0);
    OutputFile(path, "report file", true, {}).Write("new");
    EXPECT_EQ(folder_.Read("private.bin"), "new");
    EXPECT_EQ(ModeOf(path), 0600u) << "--force must not open a private file to others";
    // 04755 is 0755 plus the set-user-ID bit 04000. Only the 0755 part is to be carried over;
    // since ModeOf keeps 07777, a bit carried along would show as 04755.
    ASSERT_EQ(chmod(path.c_str(), 04755), 0);
    OutputFile(path, "report file", true, {}).Write("newer");
    EXPECT_EQ(ModeOf(path), 0755u) << "new content never inherits set-user-ID";

    // The mask belongs to the whole process, so the old one is saved and put back before the
    // check. With 022 in force, the usual creation mode 0666 gives 0666 & ~022 = 0644, whatever
    // mask the test was started with.
    const mode_t mask = umask(022);
    OutputFile(folder_.File("plain.bin"), "report file", false, {}).Write("new");
    umask(mask);
    EXPECT_EQ(ModeOf(folder_.File("plain.bin")), 0644u) << "as a plain create gives it";
}

TEST_F(OutputFilePolicy, LinksAndSpecialFilesAreNeverReplacedAndALinkLeadsToItsTarget) {
    const std::string target = folder_.Write("target.bin", "old");
    const std::string ids = folder_.Write("ids.txt", "3001\n");
    ASSERT_EQ(mkfifo(folder_.File("fifo").c_str(), 0600), 0);
    // symlink takes the target first. The targets are relative and resolve from the folder that
    // holds the link, so dir-link leads to the scratch folder itself and loop.bin to its own name
    // without end.
    for (const auto& [name, to] : std::vector<std::pair<const char*, const char*>>{{"link.bin", "target.bin"},
                                                                                   {"dangling.bin", "absent.bin"},
                                                                                   {"loop.bin", "loop.bin"},
                                                                                   {"fifo-link.bin", "fifo"},
                                                                                   {"ids-link.bin", "ids.txt"},
                                                                                   {"dir-link", "."}})
        ASSERT_EQ(symlink(to, folder_.File(name).c_str()), 0) << name;
    // Links are judged by what they lead to. The paired rows show where leave counts: it opens the
    // way to a regular file, while the dangling link, the loop and the FIFO are refused with and
    // without it.
    Check(
        {
            {"a link to a regular file", folder_.File("link.bin"), false, "exists already; --force replaces it"},
            {"a link to a regular file with --force", folder_.File("link.bin"), true, ""},
            {"a dangling link", folder_.File("dangling.bin"), false,
             "is a symbolic link to nothing; it is never replaced"},
            {"a dangling link with --force", folder_.File("dangling.bin"), true, "is a symbolic link to nothing"},
            {"a link loop", folder_.File("loop.bin"), false, "is a loop of symbolic links; it is never replaced"},
            {"a link loop with --force", folder_.File("loop.bin"), true, "is a loop of symbolic links"},
            {"a link to a FIFO", folder_.File("fifo-link.bin"), true,
             "is a symbolic link to a FIFO; only a regular file is ever replaced"},
            {"a link to a folder", folder_.File("dir-link"), true, "is a symbolic link to a folder"},
            {"a link to the ID list", folder_.File("ids-link.bin"), true, "that this run reads"},
            {"a FIFO", folder_.File("fifo"), true, "is a FIFO; only a regular file is ever replaced"},
            {"a FIFO without --force", folder_.File("fifo"), false, "is a FIFO; only a regular file is ever replaced"},
        },
        {{InputRole::IdList, ids}});

    // Renaming a new file onto link.bin would replace the link itself and leave target.bin old, so
    // the link has to be resolved first and the new content put at its target.
    OutputFile(folder_.File("link.bin"), "report file", true, {}).Write("new");
    EXPECT_EQ(folder_.Read("target.bin"), "new") << "written through the link";
    struct stat info;
    ASSERT_EQ(lstat(folder_.File("link.bin").c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode)) << "the link stays a link";
}

// Making a device node takes a privilege on Linux, so for an ordinary user this test is skipped,
// not passed.
TEST_F(OutputFilePolicy, ADeviceNodeIsNeverReplaced) {
    // A node of its own, as /dev/null is, so that a failing test harms no
    // device of the system.
    if (mknod(folder_.File("null").c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
        GTEST_SKIP() << "cannot make a device node here: " << std::strerror(errno);
    ASSERT_EQ(symlink("null", folder_.File("stdout-like.bin").c_str()), 0);
    Check({{"a device node", folder_.File("null"), true, "is a device; only a regular file is ever replaced"},
           {"a link to a device node", folder_.File("stdout-like.bin"), true, "is a symbolic link to a device"}},
          {});
    struct stat info;
    ASSERT_EQ(lstat(folder_.File("null").c_str(), &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode));
}

// What the name is when the file is put into place decides, not what it
// was before the run: a file swapped for a FIFO meanwhile is left alone.
TEST_F(OutputFilePolicy, AFileTurnedIntoSomethingElseDuringTheRunIsLeftAlone) {
    const std::string path = folder_.Write("report.bin", "old");
    const OutputFile output(path, "report file", true, {});
    ASSERT_EQ(unlink(path.c_str()), 0);
    // The FIFO has no reader, so a Write that opened it for writing in blocking mode would hang;
    // the type has to be looked at before any such open.
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    bool usage = true;
    const std::string message = Message([&] { output.Write("new"); }, &usage);
    EXPECT_FALSE(usage);
    EXPECT_NE(message.find("is a FIFO; only a regular file is ever replaced (it changed during the run)"),
              std::string::npos)
        << message;
    struct stat info;
    ASSERT_EQ(lstat(path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    EXPECT_EQ(Names(), std::vector<std::string>{"report.bin"});
}
#endif

// The program: the exact command line of the defect, and one exit code per
// kind of refusal in every command that writes a file.
TEST_F(OutputFilePolicy, TheProgramRefusesTheIdListOnStandardInputAndExistingFilesAlike) {
    // RunProgram hands the program the file .stdin as its standard input.
    ASSERT_EQ(RunProgram(folder_, {"catalogue", "create", "cat.db"}).exitCode, 0);
    // The last argument becomes the content of .stdin, so the report path and standard input are
    // one file. --force is given to rule out the refusal for an existing file.
    const ProgramRun own =
        RunProgram(folder_, {"query", "--db", "cat.db", "--ids", "-", "--save-report", ".stdin", "--force"}, "9999\n");
    EXPECT_EQ(own.exitCode, 2) << own.err;
    EXPECT_EQ(own.err,
              "appdetail-host: the report file '.stdin' is the ID list (standard input) that this run reads; "
              "it is never overwritten\n");
    EXPECT_EQ(folder_.Read(".stdin"), "9999\n");

    folder_.Write("old.bin", "old");
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"query", "--save-report", "old.bin", "9999"}, {"catalogue", "create", "old.bin"}}) {
        SCOPED_TRACE(arguments[0]);
        const ProgramRun run = RunProgram(folder_, arguments);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_NE(run.err.find("'old.bin' exists already; --force replaces it"), std::string::npos) << run.err;
        EXPECT_EQ(folder_.Read("old.bin"), "old");
    }
    const ProgramRun unnamed = RunProgram(folder_, {"query", "--save-report", "", "9999"});
    EXPECT_EQ(unnamed.exitCode, 2) << "an empty name is no leave to save nothing";
    EXPECT_EQ(unnamed.err, "appdetail-host: --save-report: the file name is empty\n");

    const ProgramRun forced = RunProgram(folder_, {"catalogue", "create", "--force", "old.bin"});
    EXPECT_EQ(forced.exitCode, 0) << forced.err;
    // The exit code of create alone does not show what was written; a check that succeeds shows
    // that old.bin now holds a catalogue in place of the text.
    EXPECT_EQ(RunProgram(folder_, {"catalogue", "check", "old.bin"}).exitCode, 0);
}

}  // namespace
