// The built appdetail-host as an unlucky user or an attacker would run it:
// no file is destroyed, no ID is lost without a word, no value is misread,
// numbers and text mean one thing, and every run ends in bounded time with
// one clear line when it fails.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "program_runner.h"

namespace {

using host_program_test::ProgramRun;
using host_program_test::RunProgram;
using host_program_test::ScratchFolder;
using host_program_test::Stdout;
using nlohmann::json;

// The columns other than the integer key have no declared type, so SQLite stores each value in the
// storage class it was given. The tests need this to put text or a fraction where a number
// belongs. The two primary keys and the index Packages cover the lookups by ID, so catalogue check
// has no index to warn of.
constexpr const char* kSchema =
    "CREATE TABLE Table_1000_Detail (ApplicationID INTEGER PRIMARY KEY, Name, Company, Version, IconURL, "
    "ReleaseDate, OrderIndex, Description, PriceUnit, Price, DetailURL);"
    "CREATE TABLE Table_1002_Detail (StringID, Language, String, PRIMARY KEY (StringID, Language));"
    "CREATE TABLE Table_1001_Detail_Ext (ApplicationID, Language, Size, InstallMethod, PackageURL, InstallSize, "
    "ConfigString);"
    "CREATE INDEX Packages ON Table_1001_Detail_Ext (ApplicationID);";

// Base of all tests here. GoogleTest builds a new fixture object for each test, so each one has
// its own folder_ and no file passes from one test to the next. File names given to the program
// are relative to that folder.
class Safety : public ::testing::Test {
protected:
    // Runs the program in the test's folder. The input is put in the file .stdin there, which
    // becomes the program's standard input, and one test uses that file as an output path. The
    // default for `to` collects the output in a file, while the other values stand for a disk that
    // is full or a reader that has gone.
    ProgramRun Run(const std::vector<std::string>& arguments, const std::string& input = std::string(),
                   Stdout to = Stdout::File) {
        return RunProgram(folder_, arguments, input, to);
    }

    // A catalogue file made by SQLite itself from `sql` after kSchema.
    std::string Catalogue(const std::string& name, const std::string& sql, const char* schema = kSchema) {
        // The SQL goes through a script file, so its quotes need no escaping for the shell. The
        // file names do stand between single quotes in the command, so a name must not contain
        // one.
        const std::string script = folder_.Write(name + ".sql", std::string(schema) + sql);
        const std::string command = "sqlite3 '" + folder_.File(name) + "' < '" + script + "'";
        // EXPECT is used because an ASSERT macro returns without a value, which does not compile
        // in a function that returns a string. A test therefore runs on after a failed script, and
        // its later checks fail as well.
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return name;
    }

    // Follows symbolic links, so a link to nothing counts as absent. Tests that care about the
    // link itself call lstat instead.
    bool Exists(const std::string& name) const { return std::filesystem::exists(folder_.File(name)); }

    // Holds every file of one test: inputs, catalogues, reports and the captured streams.
    ScratchFolder folder_;
};

// --- 1. No file is ever destroyed ------------------------------------------

TEST_F(Safety, SaveReportNeverDestroysAFile) {
    // The catalogue is made by the program itself, and its bytes are kept to be compared after all
    // the refusals.
    ASSERT_EQ(Run({"catalogue", "create", "cat.db"}).exitCode, 0);
    const std::string catalogue = folder_.Read("cat.db");
    folder_.Write("ids.txt", "3001\n9999\n");
    folder_.Write("old.bin", "old");
    // Exit code 2 marks a refusal decided from the arguments and the files present, 1 a failure of
    // the system call. The path ./cat.db is a second spelling of cat.db, so comparing the names as
    // text would not find that they are one file. The rows with --force show that it does not lift
    // the ban on overwriting an input.
    const struct {
        const char* label;
        std::vector<std::string> arguments;
        int exitCode;
        const char* text;
    } cases[] = {
        {"the catalogue read", {"query", "--db", "cat.db", "--save-report", "cat.db", "9999"}, 2, "never overwritten"},
        {"the catalogue read, with --force",
         {"query", "--db", "cat.db", "--force", "--save-report", "./cat.db", "1"},
         2,
         "never overwritten"},
        {"the ID list read",
         {"query", "--ids", "ids.txt", "--force", "--save-report", "ids.txt"},
         2,
         "never overwritten"},
        {"an existing file", {"query", "--save-report", "old.bin", "3001"}, 2, "exists already; --force replaces it"},
        {"standard output", {"query", "--save-report", "-", "3001"}, 2, "not '-'"},
        {"a missing folder", {"query", "--save-report", "no/such/r.bin", "9999"}, 1, "No such file or directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const ProgramRun run = Run(c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_EQ(run.ErrLines().size(), 1u) << run.err;
        EXPECT_NE(run.err.find(c.text), std::string::npos) << run.err;
    }
    // Compared once after all rows, so damage done by any of them shows here, even if that run
    // gave the right message.
    EXPECT_EQ(folder_.Read("cat.db"), catalogue);
    EXPECT_EQ(folder_.Read("ids.txt"), "3001\n9999\n");
    EXPECT_EQ(folder_.Read("old.bin"), "old");

    // The counterpart to the refusals: --force does replace an ordinary file that the run does not
    // read. The 56 bytes are 24 of message header, 28 of section header and 4 for the ID 9999.
    const ProgramRun forced = Run({"query", "--save-report", "old.bin", "--force", "9999"});
    EXPECT_EQ(forced.exitCode, 0) << forced.err;
    EXPECT_EQ(folder_.Read("old.bin").size(), 56u) << "one message for one missing ID";
}

// What a link, a FIFO or a file's mode must not let through, as found by
// trying: each row is one way a file was lost.
TEST_F(Safety, SaveReportLosesNoFileToLinksFifosOrModes) {
    // The mode is narrowed to the owner so that the last checks can tell whether a replacement
    // widened it.
    folder_.Write("private.bin", "private");
    ASSERT_EQ(chmod(folder_.File("private.bin").c_str(), 0600), 0);
    // The target is relative and is never created, so the link exists while the file it names does
    // not.
    ASSERT_EQ(symlink("absent.bin", folder_.File("dangling.bin").c_str()), 0);
    // A link to itself: following it never ends at a file, and the system reports a loop.
    ASSERT_EQ(symlink("loop.bin", folder_.File("loop.bin").c_str()), 0);
    ASSERT_EQ(mkfifo(folder_.File("fifo").c_str(), 0600), 0);
    // The first four rows must be refused and leave the file as it is, the last two must succeed.
    // The 250-character name is itself within the usual limit of 255 bytes, but a temporary name
    // that put the prefix .appdetail- (11 characters) before it would have 261 and could not be
    // created.
    const struct {
        const char* label;
        std::vector<std::string> arguments;
        int exitCode;
        const char* text;  // empty: no stderr
    } cases[] = {
        {"the ID list on standard input",
         {"query", "--ids", "-", "--save-report", ".stdin", "--force"},
         2,
         "is the ID list (standard input) that this run reads"},
        {"a dangling link", {"query", "--save-report", "dangling.bin", "9999"}, 2, "a symbolic link to nothing"},
        {"a link loop", {"query", "--save-report", "loop.bin", "9999"}, 2, "a loop of symbolic links"},
        {"a FIFO, with --force",
         {"query", "--save-report", "fifo", "--force", "9999"},
         2,
         "is a FIFO; only a regular file is ever replaced"},
        {"a private file, with --force",
         {"query", "--save-report", "private.bin", "--force", "9999"},
         0,
         "Wrote the missing-data report to private.bin (1 message, 56 bytes)\n"},
        {"a name of 250 characters",
         {"query", "--save-report", std::string(250, 'r'), "9999"},
         0,
         "Wrote the missing-data report to rrr"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Each run gets the same input, though only the first row reads it. There .stdin is both
        // the ID list and the output path, so writing the report would destroy the list.
        const ProgramRun run = Run(c.arguments, "9999\n");
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        if (c.text[0] == 0) {
            EXPECT_EQ(run.err, "");
        } else {
            EXPECT_NE(run.err.find(c.text), std::string::npos) << run.err;
        }
    }
    EXPECT_EQ(folder_.Read(".stdin"), "9999\n");
    struct stat info;
    for (const char* link : {"dangling.bin", "loop.bin"}) {
        // lstat looks at the link itself. stat would follow it and fail for both links, and a link
        // replaced by a regular file has to be noticed.
        ASSERT_EQ(lstat(folder_.File(link).c_str(), &info), 0);
        EXPECT_TRUE(S_ISLNK(info.st_mode)) << link;
    }
    ASSERT_EQ(lstat(folder_.File("fifo").c_str(), &info), 0);
    // A replacement by renaming a new file over the path would leave a regular file here, so the
    // file type is what proves that the FIFO was left alone.
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    ASSERT_EQ(stat(folder_.File("private.bin").c_str(), &info), 0);
    // The mask drops the file type bits. A new file made with the common umask 022 would be 0644
    // and readable by everyone, so the old mode has to be carried over to the new content.
    EXPECT_EQ(info.st_mode & 0777, 0600u) << "--force keeps the mode";
    EXPECT_EQ(folder_.Read("private.bin").size(), 56u);
    EXPECT_EQ(folder_.Read(std::string(250, 'r')).size(), 56u);
}

// --force and what stands for a device: a link to /dev/stdout (a pipe
// here) and a device node of its own (as /dev/null is; made where the
// machine lets the test make one).
TEST_F(Safety, SaveReportWithForceLeavesStandardOutputAndDevicesAlone) {
    ASSERT_EQ(symlink("/dev/stdout", folder_.File("stdout.bin").c_str()), 0);
    // With a pipe as standard output, /dev/stdout leads to that pipe, and the system gives a pipe
    // the same file type as a named FIFO. Hence the word FIFO in the message expected below.
    const ProgramRun piped = Run({"query", "--save-report", "stdout.bin", "--force", "9999"}, "", Stdout::ClosedPipe);
    EXPECT_EQ(piped.exitCode, 2);
    EXPECT_NE(piped.err.find("'stdout.bin' is a symbolic link to a FIFO; only a regular file is ever replaced"),
              std::string::npos)
        << piped.err;
    struct stat info;
    ASSERT_EQ(lstat(folder_.File("stdout.bin").c_str(), &info), 0);
    // The link must still be a link: replacing it would leave a regular file and lose what the
    // user had set up.
    EXPECT_TRUE(S_ISLNK(info.st_mode));

    // Major 1, minor 3 is the null device on Linux. Making a node needs a privilege that ordinary
    // users and many containers lack, so the test skips from here on, after the pipe half has
    // already been checked.
    if (mknod(folder_.File("null").c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
        GTEST_SKIP() << "cannot make a device node here: " << std::strerror(errno);
    const ProgramRun device = Run({"query", "--save-report", "null", "--force", "9999"});
    EXPECT_EQ(device.exitCode, 2);
    EXPECT_NE(device.err.find("'null' is a device; only a regular file is ever replaced"), std::string::npos)
        << device.err;
    ASSERT_EQ(lstat(folder_.File("null").c_str(), &info), 0);
    // Still a character device. Run by root against the real /dev/null, a replacement would break
    // it for the whole machine.
    EXPECT_TRUE(S_ISCHR(info.st_mode));
}

// A report file made by someone else while the query runs is theirs: the
// run leaves it and fails (exit 1), where a file there before the run is a
// usage error (exit 2). The program's first traced statement comes after
// the output check; the text lookups that follow walk three million rows
// of a view, so the file is made while the query still runs.
TEST_F(Safety, AReportFileThatAppearsDuringTheQueryIsLeftWhole) {
    // Row 1 has Name 7, but the view's StringIDs start at 1 + 100 = 101. String 7 is therefore
    // never found, and its lookup has to walk all three million rows, which gives the script time
    // to act.
    Catalogue("slow.db", "INSERT INTO Table_1000_Detail VALUES (1, 7, 0, 'v', 'u', 1.0, 1, 0, 'EUR', 1.5, 'd');",
              "CREATE TABLE Table_1000_Detail (ApplicationID INTEGER PRIMARY KEY, Name, Company, Version, IconURL, "
              "ReleaseDate, OrderIndex, Description, PriceUnit, Price, DetailURL);"
              "CREATE VIEW Table_1002_Detail AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
              "WHERE i < 3000000) SELECT i + 100 AS StringID, 'en-US' AS Language, 'x' AS String FROM n;");
    // The program runs in the background while the loop waits for the first traced statement. The
    // trace is copied before r.bin is written, so seen.txt shows how far the query had come by
    // then. wait returns the program's exit code, which goes to code.txt. The last echo makes the
    // whole script succeed, so the check on std::system speaks for the script and not for the
    // program.
    const std::string script = "cd '" + folder_.path() +
                               "' && { '" APPDETAIL_HOST_PROGRAM
                               "' query --db slow.db --trace-sql --save-report r.bin 1 > out.txt 2> err.txt & "
                               "while ! grep -q '^sql:' err.txt 2>/dev/null; do sleep 0.001; done; "
                               "cp err.txt seen.txt; echo theirs > r.bin; wait $!; echo $? > code.txt; }";
    ASSERT_EQ(std::system(script.c_str()), 0);
    // Guards the test itself. If the lookup of string 7 were in the trace already, the run might
    // have been over before the file appeared, and the checks below would prove nothing.
    ASSERT_EQ(folder_.Read("seen.txt").find("Table_1002_Detail WHERE StringID = 7"), std::string::npos)
        << "the file came too late to show anything: a lookup was done before it was made";
    const std::string err = folder_.Read("err.txt");
    EXPECT_EQ(folder_.Read("code.txt"), "1\n");
    EXPECT_NE(err.find("appdetail-host: the report file 'r.bin' appeared during the run; it is left as it is, and "
                       "nothing was written\n"),
              std::string::npos)
        << err;
    // The other writer's text is whole: neither replaced nor mixed with report bytes.
    EXPECT_EQ(folder_.Read("r.bin"), "theirs\n");
}

// A writer that crashed left a hot journal beside the catalogue; replacing
// the catalogue with --force takes the journal with it, so that no query
// rolls the old file's pages into the new one (before: the next query
// refused the journal, and opening it once made every ID missing).
TEST_F(Safety, ForceTakesACrashedWritersHotJournalWithTheFile) {
    // A whole catalogue under the same name comes first, so that the journal holds pages of a real
    // older file.
    ASSERT_EQ(Run({"catalogue", "create", "x.db"}).exitCode, 0);
    // With a cache of one page, SQLite has to write changed pages into x.db before any commit, and
    // the 200 rows of 1000 bytes are far more than that. isolation_level=None keeps the Python
    // module from managing transactions, so the explicit BEGIN stays open. os._exit ends the
    // process without closing the connection, so nothing rolls back and the journal stays.
    const std::string crash =
        "cd '" + folder_.path() +
        "' && /usr/bin/python3 -c \"import os, sqlite3\n"
        "c = sqlite3.connect('x.db', isolation_level=None)\n"
        "c.execute('PRAGMA cache_size = 1'); c.execute('BEGIN'); c.execute('DROP TABLE Table_1000_Detail')\n"
        "c.execute('CREATE TABLE junk (a)')\n"
        "c.execute('INSERT INTO junk SELECT zeroblob(1000) FROM (WITH RECURSIVE r(i) AS (SELECT 1 UNION ALL "
        "SELECT i + 1 FROM r WHERE i < 200) SELECT i FROM r)')\n"
        "os._exit(0)\"";
    ASSERT_EQ(std::system(crash.c_str()), 0);
    // Checks the setup: without the journal the rest would pass with no meaning.
    ASSERT_TRUE(Exists("x.db-journal")) << "the crash left a journal";
    const ProgramRun create = Run({"catalogue", "create", "--force", "x.db"});
    EXPECT_EQ(create.exitCode, 0) << create.err;
    // SQLite finds a journal by name alone, the database name plus -journal. One left here would
    // be applied to the new file, although its pages come from the old one.
    EXPECT_FALSE(Exists("x.db-journal"));
    const ProgramRun query = Run({"query", "--db", "x.db", "3001"});
    EXPECT_EQ(query.exitCode, 0) << query.err;
    // The interrupted transaction had dropped the detail table, so finding 3001 shows that the
    // query reads the new content. The check that follows covers the file as a whole.
    EXPECT_EQ(query.out.find("3001 is missing"), std::string::npos) << query.out;
    EXPECT_EQ(Run({"catalogue", "check", "x.db"}).exitCode, 0);
}

// A signal that ends the program while it writes (here SIGXFSZ, from a
// file size limit below the file's size) removes the temporary file and
// its journal first; the program still ends by that signal.
TEST_F(Safety, ASignalDuringAWriteLeavesNoTemporaryFile) {
    // Made without the size limit, as the source for the export and for the JSON file that the
    // import reads.
    ASSERT_EQ(Run({"catalogue", "create", "c.db"}).exitCode, 0);
    // A POSIX shell counts ulimit -f in blocks of 512 bytes, so 8 allows files of 4096 bytes. The
    // program path becomes $0 and its arguments become $@. exec puts the program in the place of
    // the shell, so the signal ends the program itself and no shell stands between it and the
    // test.
    const std::vector<std::string> limited = {"/bin/sh", "-c", "ulimit -f 8 && exec \"$0\" \"$@\"",
                                              host_program_test::BuiltProgramPath()};
    for (const std::vector<std::string>& arguments : {std::vector<std::string>{"catalogue", "create", "new.db"},
                                                      {"catalogue", "import", "copy.db", "--from", "c.json"},
                                                      {"catalogue", "export", "c.db", "--to", "e.json"}}) {
        SCOPED_TRACE(arguments[1]);
        // The import needs c.json, which is written here by a run without the limit. Under the
        // limit this export would be cut off as well, as the third row shows.
        if (arguments[1] == "import") {
            const ProgramRun exported = Run({"catalogue", "export", "c.db", "--to", "c.json"});
            ASSERT_EQ(exported.exitCode, 0) << exported.err;
        }
        const ProgramRun run = RunProgram(folder_, arguments, std::string(), Stdout::File, limited);
        // The usual form for a death by signal, 128 plus the signal number. An ordinary exit code
        // here would mean that the program had hidden the signal from its caller.
        EXPECT_EQ(run.exitCode, 128 + SIGXFSZ) << run.err;
        // rfind with position 0 tests only the start of the name, so it returns 0 exactly for
        // names that begin with .appdetail-, which covers a temporary file and any journal named
        // after it.
        for (const auto& entry : std::filesystem::directory_iterator(folder_.path()))
            EXPECT_NE(entry.path().filename().string().rfind(".appdetail-", 0), 0u)
                << entry.path().filename().string() << " was left";
    }
    // The final names must not exist either, since a half-written file there could be taken for a
    // finished one.
    EXPECT_FALSE(Exists("new.db"));
    EXPECT_FALSE(Exists("copy.db"));
    EXPECT_FALSE(Exists("e.json"));
}

// --force as root keeps the replaced file's owner and group, as its mode
// (set-user-ID never: new content never inherits it).
TEST_F(Safety, ForceKeepsOwnerAndGroupWhereTheSystemAllows) {
    if (geteuid() != 0) GTEST_SKIP() << "only root may give a file to another user";
    const std::string path = folder_.Write("r.bin", "old");
    // The owner is set before the mode because chown may clear the set-user-ID bit, and the test
    // needs that bit to be there when the program runs.
    ASSERT_EQ(chown(path.c_str(), 1234, 1234), 0);
    ASSERT_EQ(chmod(path.c_str(), 04750), 0);
    const ProgramRun run = Run({"query", "--save-report", "r.bin", "--force", "9999"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    struct stat info;
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 1234u);
    EXPECT_EQ(info.st_gid, 1234u);
    // The mask 07777 includes the set-user-ID bit, unlike 0777. From 04750 the program has to keep
    // 0750 and drop 04000, or new content would run with the rights of user 1234.
    EXPECT_EQ(info.st_mode & 07777, 0750u);
    EXPECT_EQ(folder_.Read("r.bin").size(), 56u);
}

// An ID list that cannot be read is an error, never an empty list.
TEST_F(Safety, AnIdListOnAClosedOrFolderStandardInputFails) {
    ASSERT_EQ(mkdir(folder_.File("dir").c_str(), 0700), 0);
    // The first form gives the program no standard input at all. The second opens a folder, which
    // succeeds, so the failure comes only with the first read. The shell is called directly
    // because Run always supplies a file.
    for (const char* redirect : {"<&-", "< dir"}) {
        SCOPED_TRACE(redirect);
        const std::string command = "cd '" + folder_.path() + "' && '" APPDETAIL_HOST_PROGRAM "' query --ids - " +
                                    redirect + " > out.txt 2> err.txt";
        const int status = std::system(command.c_str());
        // The status is that of the shell, and WEXITSTATUS has a meaning only if it ended
        // normally.
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 1);
        EXPECT_EQ(folder_.Read("out.txt"), "");
        // Only the start is compared. What follows is the system's reason, which depends on the
        // kind of failure.
        EXPECT_EQ(folder_.Read("err.txt").rfind("appdetail-host: cannot read the ID list (standard input): ", 0), 0u)
            << folder_.Read("err.txt");
    }
}

TEST_F(Safety, CatalogueCreateTakesAPlainPathAndNeverAltersAFile) {
    ASSERT_EQ(Run({"catalogue", "create", "other.db"}).exitCode, 0);
    const std::string other = folder_.Read("other.db");
    // SQLite can take a name that starts with file: as a URI, which would make this name mean
    // other.db. Exit code 0 alone would not tell the two apart, so the bytes of other.db and the
    // new file's existence are checked too.
    const ProgramRun uri = Run({"catalogue", "create", "file:other.db"});
    EXPECT_EQ(uri.exitCode, 0) << uri.err;
    EXPECT_EQ(folder_.Read("other.db"), other) << "'file:other.db' is a file of that name, not other.db";
    EXPECT_TRUE(Exists("file:other.db"));

    const ProgramRun again = Run({"catalogue", "create", "other.db"});
    EXPECT_EQ(again.exitCode, 2) << "refused before anything is written, as every output file is";
    EXPECT_NE(again.err.find("exists already"), std::string::npos) << again.err;
    EXPECT_EQ(folder_.Read("other.db"), other);

    // SQLite accepts an empty name and opens a temporary database that vanishes on close. Without
    // a check of its own, the program would report success and leave nothing behind.
    const ProgramRun empty = Run({"catalogue", "create", ""});
    EXPECT_EQ(empty.exitCode, 2);
    EXPECT_EQ(empty.out, "");
    EXPECT_NE(empty.err.find("the file name is empty"), std::string::npos) << empty.err;

    // A path whose folder is missing fails when the file is made, hence exit code 1 and not 2.
    const ProgramRun nowhere = Run({"catalogue", "create", "no/such/new.db"});
    EXPECT_EQ(nowhere.exitCode, 1);
    EXPECT_NE(nowhere.err.find("No such file or directory"), std::string::npos) << nowhere.err;
    // Compares the full list of names, so a leftover file of any name is found. Folder entries
    // come in no fixed order and are sorted first. The three dotted names are the streams of the
    // runs.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder_.path()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{".stderr", ".stdin", ".stdout", "file:other.db", "other.db"}))
        << "no temporary file is left";
}

TEST_F(Safety, EveryWriteToStandardOutputIsChecked) {
    ASSERT_EQ(Run({"catalogue", "create", "c.db"}).exitCode, 0);
    // Covers three kinds of output: text, JSON and the result of a check. A failed write is an
    // error with exit code 1, while a closed pipe is silent and keeps the exit code, as when the
    // output is piped into head.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"query", "3001"}, {"query", "--json", "3001"}, {"catalogue", "check", "c.db"}}) {
        SCOPED_TRACE(arguments[1]);
        const ProgramRun full = Run(arguments, "", Stdout::FullDisk);
        EXPECT_EQ(full.exitCode, 1);
        EXPECT_EQ(full.err, "appdetail-host: cannot write to standard output: No space left on device\n");
        const ProgramRun closed = Run(arguments, "", Stdout::ClosedPipe);
        EXPECT_EQ(closed.exitCode, 0) << "a reader that went away ends the run as it would have ended";
        EXPECT_EQ(closed.err, "");
    }
    // An empty file is a valid report with no messages, so decoding it succeeds. The exit code 1
    // below can then only come from the failed write.
    folder_.Write("ids.txt", "");
    const ProgramRun decoded = Run({"report", "decode", "ids.txt"}, "", Stdout::FullDisk);
    EXPECT_EQ(decoded.exitCode, 1);
}

// --- 2. Every requested ID is accounted for -------------------------------

TEST_F(Safety, AnIdWhoseRowQueryFailsIsListedAsUnanswered) {
    // Reading row 2 fails inside SQLite (an integer overflow in a generated
    // column), as a corrupt page or a lock would.
    // (Added after the rows, so that no insert computes it.)
    Catalogue("broken.db",
              "INSERT INTO Table_1000_Detail VALUES (1, 0, 0, 0), (2, 0, 0, 0), (3, 0, 0, 0);"
              "ALTER TABLE Table_1000_Detail ADD COLUMN Version GENERATED ALWAYS AS "
              "(CASE WHEN ApplicationID = 2 THEN abs(-9223372036854775807 - 1) END) VIRTUAL;",
              "CREATE TABLE Table_1000_Detail (ApplicationID INTEGER PRIMARY KEY, Name, Company, Description);");
    // Each of the four IDs ends differently or proves a point: 1 and 3 are found, the second of
    // them after the failure, 2 fails and 4 has no row. The overflow comes from abs of
    // -9223372036854775808, the one 64-bit integer whose positive counterpart does not fit.
    const ProgramRun text = Run({"query", "--db", "broken.db", "1", "2", "3", "4"});
    EXPECT_EQ(text.exitCode, 1);
    EXPECT_NE(text.out.find("Found: 2 of 4\n"), std::string::npos) << text.out;
    // 2 must not be called missing: its row exists, and a report would then ask for data that the
    // catalogue already has.
    EXPECT_NE(text.out.find("\nUnanswered: 1 application ID, neither found nor reported missing"), std::string::npos)
        << text.out;
    EXPECT_NE(text.out.find("\n  2             its row query failed: integer overflow"), std::string::npos) << text.out;
    ASSERT_EQ(text.ErrLines().size(), 1u) << text.err;
    EXPECT_NE(text.err.find("1 of 4 IDs unanswered, the first because: its row query failed: integer overflow"),
              std::string::npos)
        << text.err;

    // The same run as JSON, where the three outcomes are separate fields. Only 4 is in
    // missingData, and timedOut stays false because the failure was not the clock's.
    const ProgramRun run = Run({"query", "--json", "--db", "broken.db", "1", "2", "3", "4"});
    EXPECT_EQ(run.exitCode, 1);
    const json document = json::parse(run.out);
    EXPECT_EQ(document["found"], 2);
    EXPECT_EQ(document["missingData"]["applications"], json::array({4}));
    ASSERT_EQ(document["unanswered"].size(), 1u);
    EXPECT_EQ(document["unanswered"][0]["id"], 2);
    EXPECT_NE(document["unanswered"][0]["reason"].get<std::string>().find("integer overflow"), std::string::npos);
    EXPECT_EQ(document["timedOut"], false);
}

TEST_F(Safety, TheTimeLimitStopsAQueryAndListsWhatIsLeft) {
    // Every lookup of string 7 walks a view over ten billion generated rows.
    Catalogue("slow.db",
              "INSERT INTO Table_1000_Detail VALUES (1, 7, 0, 'v', 'u', 1.0, 1, 0, 'EUR', 1.5, 'd'), "
              "(2, 7, 0, 'v', 'u', 1.0, 1, 0, 'EUR', 1.5, 'd');",
              "CREATE TABLE Table_1000_Detail (ApplicationID INTEGER PRIMARY KEY, Name, Company, Version, IconURL, "
              "ReleaseDate, OrderIndex, Description, PriceUnit, Price, DetailURL);"
              "CREATE VIEW Table_1002_Detail AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
              "WHERE i < 10000000000) SELECT i + 100 AS StringID, 'en-US' AS Language, 'x' AS String FROM n;");
    // 1 and 2 both have Name 7, and the view starts at StringID 101, so the first lookup alone
    // outlasts the second that is allowed. 3 has no row, but the run should never get to ask for
    // it.
    const ProgramRun run = Run({"query", "--json", "--timeout", "1", "--db", "slow.db", "1", "2", "3"});
    EXPECT_EQ(run.exitCode, 1);
    // The count of unanswered IDs is left out of the expected text, as the test does not fix what
    // becomes of the ID being read when the time runs out.
    EXPECT_NE(run.err.find("IDs unanswered, the time limit of 1 s ran out"), std::string::npos) << run.err;
    const json document = json::parse(run.out);
    EXPECT_EQ(document["timedOut"], true);
    ASSERT_FALSE(document["unanswered"].empty());
    // 3 would be missing if it had been asked for. As the limit came first, nothing is known about
    // it, so it must be listed as unanswered.
    EXPECT_EQ(document["unanswered"].back()["id"], 3);
    EXPECT_NE(document["unanswered"].back()["reason"].get<std::string>().find("time limit"), std::string::npos);
    ASSERT_FALSE(document["failures"]["first"].empty());
    // The first failure is the statement that the limit broke off. The refusals of later
    // statements come after it and must not push it out of the list.
    EXPECT_EQ(document["failures"]["first"][0]["outcome"], "interrupted");
}

// report decode --db reads a catalogue of unknown origin as the module
// does: a detail "table" that is a view over endless rows is no table to
// the module's probe, and none to the naming either; its read is bounded by
// --timeout, a number by the rule, with --db only.
TEST_F(Safety, NamingAReportsIdsReadsTheCatalogueAsTheModuleDoes) {
    // A table beside the view: a file with no table at all is no catalogue.
    Catalogue("endless.db", "",
              "CREATE TABLE Other(x); CREATE VIEW Table_1000_Detail AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL "
              "SELECT i + 1 FROM n WHERE i < 10000000000) SELECT i AS ApplicationID, 108 AS Name, 7 AS Company, 7 AS "
              "Description FROM n;");
    // A run without --db that leaves a report behind. The German text with StringID 108 is missing
    // for 3008, and that is the ID to be named below.
    ASSERT_EQ(Run({"query", "--save-report", "r.bin", "--lang", "de-DE", "3008"}).exitCode, 0);
    const ProgramRun run = Run({"report", "decode", "r.bin", "--db", "endless.db", "--timeout", "1"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // Each row of the view has Name 108, so a reader that took it for a table would find records
    // for 108 or walk on without end. The expected line says instead that there is no such table,
    // and decoding still succeeds.
    EXPECT_NE(run.out.find("  Stands for    108: the catalogue has no table Table_1000_Detail\n"), std::string::npos)
        << run.out;
    // The query over the same file gives the same verdict, so the two commands agree on what
    // counts as a table.
    const ProgramRun query = Run({"query", "--db", "endless.db", "--lang", "de-DE", "3008"});
    EXPECT_NE(query.err.find("warning: the catalogue has no table Table_1000_Detail"), std::string::npos) << query.err;
    EXPECT_EQ(Run({"report", "decode", "r.bin", "--db", "endless.db", "--timeout", "x"}).err,
              "appdetail-host: --timeout 'x' is not a decimal integer from 0 to 86400\n");
    // Without a catalogue there is no read to limit, so the option is refused rather than ignored.
    EXPECT_EQ(Run({"report", "decode", "r.bin", "--timeout", "1"}).err,
              "appdetail-host: --timeout requires --db (see: appdetail-host report decode --help)\n");
}

// 1000 copies of one ID: once the limit has fired, every ID left costs a
// refusal, and the failures listed stay within their bounds.
TEST_F(Safety, AfterTheTimeLimitTheFailuresListedStayBounded) {
    Catalogue("slow.db", "INSERT INTO Table_1000_Detail VALUES (1, 7, 0, 'v', 'u', 1.0, 1, 0, 'EUR', 1.5, 'd');",
              "CREATE TABLE Table_1000_Detail (ApplicationID INTEGER PRIMARY KEY, Name, Company, Version, IconURL, "
              "ReleaseDate, OrderIndex, Description, PriceUnit, Price, DetailURL);"
              "CREATE VIEW Table_1002_Detail AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
              "WHERE i < 10000000000) SELECT i + 100 AS StringID, 'en-US' AS Language, 'x' AS String FROM n;");
    std::vector<std::string> arguments = {"query", "--json", "--packages", "--timeout", "1", "--db", "slow.db"};
    // Repeated IDs are not merged: each copy is a request of its own and needs its own answer.
    arguments.insert(arguments.end(), 1000, "1");
    const ProgramRun run = Run(arguments);
    EXPECT_EQ(run.exitCode, 1);
    const json document = json::parse(run.out);
    EXPECT_EQ(document["timedOut"], true);
    // Row 1 exists, so no copy can be missing. Each of the 1000 is either found or unanswered, and
    // the sum shows that none was dropped or counted twice.
    EXPECT_EQ(document["found"].get<size_t>() + document["unanswered"].size(), 1000u);
    // The total goes on counting although the list is cut. At most 5 failures are shown in full
    // and at most 32 kinds are counted, so 1000 refusals cannot swell the document.
    EXPECT_GE(document["failures"]["total"].get<uint64_t>(), document["unanswered"].size());
    EXPECT_LE(document["failures"]["first"].size(), 5u);
    EXPECT_LE(document["failures"]["counts"].size(), 32u);
    // A record read around the time of the limit may itself be whole while its package list was
    // never read. An empty list without this mark would wrongly say that the application has no
    // packages.
    for (const json& record : document["records"]) {
        EXPECT_FALSE(record["packagesIncomplete"].is_null()) << "its package probe was refused: " << record;
    }
}

// A package walk cut short by the time limit was shown complete with exit 0.
TEST_F(Safety, APackageWalkCutShortIsIncomplete) {
    // Each package row costs tens of milliseconds (a generated column over
    // its own row), 200 of them far more than the second the query may take.
    Catalogue("packages.db",
              "INSERT INTO Table_1000_Detail VALUES (1, 0, 0, 'v', 'u', 1.0, 1, 0, 'EUR', 1.5, 'd');"
              "INSERT INTO Table_1001_Detail_Ext (ApplicationID, Language, Size, InstallMethod, PackageURL, "
              "InstallSize) SELECT 1, 'en-US', 1, 1, 'u', 1 FROM (WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL "
              "SELECT i + 1 FROM n WHERE i < 200) SELECT i FROM n);"
              // Added after the rows, so that no insert computes it.
              "ALTER TABLE Table_1001_Detail_Ext ADD COLUMN ConfigString GENERATED ALWAYS AS "
              "(substr(replace(hex(zeroblob(2000000 + ApplicationID % 2)), '0', 'x'), 1, 3)) VIRTUAL;",
              "CREATE TABLE Table_1000_Detail (ApplicationID INTEGER PRIMARY KEY, Name, Company, Version, IconURL, "
              "ReleaseDate, OrderIndex, Description, PriceUnit, Price, DetailURL);"
              "CREATE TABLE Table_1001_Detail_Ext (ApplicationID, Language, Size, InstallMethod, PackageURL, "
              "InstallSize);");
    // For ID 1 the generated column builds 2,000,001 zero bytes, turns them into 4,000,002 hex
    // digits, replaces each one and keeps three characters. Since it depends on ApplicationID, the
    // work is done for each row and not once for the statement.
    const ProgramRun run = Run({"query", "--json", "--packages", "--timeout", "1", "--db", "packages.db", "1"});
    EXPECT_EQ(run.exitCode, 1) << run.err;
    const json document = json::parse(run.out);
    ASSERT_EQ(document["records"].size(), 1u);
    const json& record = document["records"][0];
    // Fewer than the 200 rows in the table, so the walk did stop early. How many were read depends
    // on the machine and is not checked.
    EXPECT_LT(record["Packages"].size(), 200u);
    ASSERT_FALSE(record["packagesIncomplete"].is_null());
    // The application itself was found, so the loss is noted at the record, in the count of
    // incomplete lists, in timedOut and in the exit code. A caller who reads any one of them
    // learns of it.
    EXPECT_EQ(record["packagesIncomplete"]["timedOut"], true);
    EXPECT_EQ(document["incompletePackages"], 1);
    EXPECT_EQ(document["timedOut"], true);
    EXPECT_NE(run.err.find("1 package lists incomplete"), std::string::npos) << run.err;
    // The text output must carry the mark too, next to the packages it concerns.
    const ProgramRun text = Run({"query", "--packages", "--timeout", "1", "--db", "packages.db", "1"});
    EXPECT_NE(text.out.find("  Packages      incomplete: "), std::string::npos) << text.out;
}

// With 9999 3001 3002, the record whose ApplicationID cannot be read (a TEXT
// column) was taken for 3001's, and 3002 was listed unanswered though found.
TEST_F(Safety, ARecordWhoseIdCannotBeReadIsNeverMatchedToAnotherId) {
    Catalogue("text-ids.db", "INSERT INTO Table_1000_Detail VALUES ('3001', 0, 0, 0), ('3002', 0, 0, 0);",
              "CREATE TABLE Table_1000_Detail (ApplicationID TEXT, Name, Company, Description);");
    // 9999 comes first and has no row, so the first record belongs to the second ID. Matching
    // records to IDs by position would go wrong here. SQLite finds the rows because the TEXT
    // column turns the number it is compared with into text, but reading the ID back as an integer
    // is refused.
    const ProgramRun run = Run({"query", "--json", "--db", "text-ids.db", "9999", "3001", "3002"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const json document = json::parse(run.out);
    EXPECT_EQ(document["found"], 2);
    // The ID is shown as absent, not filled in by a guess, and both IDs still count as found: two
    // records for two rows, with only 9999 missing.
    EXPECT_TRUE(document["records"][0]["ApplicationID"].is_null());
    EXPECT_EQ(document["unanswered"], json::array());
    EXPECT_EQ(document["missingData"]["applications"], json::array({9999}));
}

// A value longer than --value-limit fails its statement: the detail row's
// ID is unanswered, a text is unreadable; the module reports that text
// missing, so its report is shown and not saved. Never exit 0.
TEST_F(Safety, AValueOverTheLimitIsUnansweredOrUnreadableNeverAbsent) {
    Catalogue("long.db",
              "INSERT INTO Table_1000_Detail VALUES (1, 7, 0, 'v', 'u', 1.0, 1, 0, 'EUR', 1.5, 'd'), "
              "(2, 0, 0, printf('%.*c', 5000, 'v'), 'u', 1.0, 1, 0, 'EUR', 1.5, 'd');"
              "INSERT INTO Table_1002_Detail VALUES (7, 'en-US', printf('%.*c', 5000, 's'));");
    const ProgramRun run =
        Run({"query", "--json", "--value-limit", "4000", "--db", "long.db", "--save-report", "report.bin", "1", "2"});
    EXPECT_EQ(run.exitCode, 1) << run.err;
    const json document = json::parse(run.out);
    ASSERT_EQ(document["unanswered"].size(), 1u);
    EXPECT_EQ(document["unanswered"][0]["id"], 2);
    EXPECT_NE(document["unanswered"][0]["reason"].get<std::string>().find("longer than the limit of 4000 bytes"),
              std::string::npos)
        << document["unanswered"];
    ASSERT_EQ(document["records"].size(), 1u);
    // The record of 1 is kept and names the string that could not be read, so the user can tell
    // this from a name that the catalogue lacks.
    ASSERT_EQ(document["records"][0]["unreadable"].size(), 1u);
    EXPECT_EQ(document["records"][0]["unreadable"][0]["stringId"], 7);
    // The two fields differ on purpose: missingData states what is truly missing, which is
    // nothing, while postedReport shows what the module reported, including string 7, which does
    // exist.
    EXPECT_TRUE(document["missingData"].is_null()) << "nothing is missing";
    EXPECT_EQ(document["postedReport"]["strings"], json::array({7}));
    EXPECT_FALSE(Exists("report.bin")) << "a report that says what is not so is never saved";
    EXPECT_NE(run.err.find("not saved"), std::string::npos) << run.err;
    // Within the default limit, every value reads.
    EXPECT_EQ(Run({"query", "--db", "long.db", "1", "2"}).exitCode, 0);
}

// SQLite out of memory in a statement ends the read transaction itself:
// the document still ends whole, with the reason, not "no transaction is
// active", and never a value shown absent with exit 0.
TEST_F(Safety, AReadThatRunsOutOfMemoryEndsAWholeDocument) {
    Catalogue("big.db",
              "INSERT INTO Table_1000_Detail VALUES (1, 0, 0, 'v', 'u', 1.0, 1, 0, 'EUR', 1.5, 'd'), "
              "(2, 0, 0, hex(zeroblob(3000000)), 'u', 1.0, 1, 0, 'EUR', 1.5, 'd'),"
              "(3, 0, 0, 'v', 'u', 1.0, 1, 0, 'EUR', 1.5, 'd');");
    // The row of ID 2 holds 6,000,000 characters, as hex writes two for each zero byte. IDs 1 and
    // 3 are small and stand on either side of it, so the run has to go on after the failure.
    const ProgramRun run = Run({"query", "--json", "--memory-limit", "4", "--db", "big.db", "1", "2", "3"});
    EXPECT_EQ(run.exitCode, 1) << run.err;
    // The last argument turns exceptions off. A document that broke off then gives a discarded
    // value, and the test can print the output instead of ending with a parse error.
    const json document = json::parse(run.out, nullptr, false);
    ASSERT_FALSE(document.is_discarded()) << run.out;
    // 1 and 3 are found, so losing the transaction did not cost the ID that came after it.
    EXPECT_EQ(document["found"], 2);
    ASSERT_EQ(document["unanswered"].size(), 1u) << "2's row needs more memory than SQLite may take";
    EXPECT_EQ(document["unanswered"][0]["id"], 2);
    EXPECT_NE(document["unanswered"][0]["reason"].get<std::string>().find("out of memory"), std::string::npos);
    // The IDs read after the rollback no longer share one transaction with those before. readError
    // says so and gives the cause, so a user can judge whether the answers belong together.
    ASSERT_TRUE(document["readError"].is_string());
    EXPECT_NE(document["readError"].get<std::string>().find("rolled it back, after: out of memory"), std::string::npos)
        << document["readError"];
    EXPECT_EQ(run.err.find("no transaction is active"), std::string::npos) << run.err;
}

TEST_F(Safety, NegativeTableNumbersAreRefusedEverywhere) {
    ASSERT_EQ(Run({"catalogue", "create", "c.db"}).exitCode, 0);
    // The commands take the table number by different ways: a query without and with a file, a new
    // catalogue and a check. All must refuse it with the same words before doing any work. The
    // minus sign is the trouble, since in an unquoted name SQLite reads it as an operator.
    for (const std::vector<std::string>& arguments : {std::vector<std::string>{"query", "--table", "-5", "3001"},
                                                      {"query", "--db", "c.db", "--table", "-5", "3001"},
                                                      {"catalogue", "create", "--table", "-5", "n.db"},
                                                      {"catalogue", "check", "--table", "-5", "c.db"}}) {
        SCOPED_TRACE(arguments[0] + " " + arguments[1]);
        const ProgramRun run = Run(arguments);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err,
                  "appdetail-host: --table -5: SQLite cannot name the table Table_-5_Detail in the "
                  "statements the module forms (the name is not quoted there); use 0 or more\n");
    }
    // The refused create must not leave a file behind.
    EXPECT_FALSE(Exists("n.db"));
}

// --- 3. Values are read strictly -------------------------------------------

TEST_F(Safety, ValuesOfTheWrongStorageClassShowAsAbsentAndFailTheCheck) {
    Catalogue("odd.db",
              "INSERT INTO Table_1000_Detail VALUES (1, 0, 0, 'v', 'u', 45000.0, 2.5, 0, 'EUR', 'free', 'd'), "
              "(2, 0, 0, 'v', 'u', 45000.0, 1, 0, 'EUR', 4.5, 'd');"
              "INSERT INTO Table_1001_Detail_Ext VALUES (1, NULL, 'big', 1, 'u', 9e999, 'c'), "
              "(2, NULL, x'00', 1, 'u', 1.5, 'c');");
    // Left to its own conversions, SQLite would read 'free' and 'big' as 0, 2.5 as 2 and infinity
    // as the largest 64-bit integer. Each would look like a real value, so the module has to
    // refuse them.
    const ProgramRun run = Run({"query", "--json", "--packages", "--db", "odd.db", "1", "2"});
    // Absent values do not fail a query: both IDs were answered. It is catalogue check, further
    // down, that treats the same file as faulty.
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const json document = json::parse(run.out);
    const json& one = document["records"][0];
    EXPECT_TRUE(one["Price"].is_null()) << "'free' is no price of 0";
    EXPECT_TRUE(one["OrderIndex"].is_null()) << "2.5 is no order index of 2";
    EXPECT_TRUE(one["Packages"][0]["Size"].is_null()) << "'big' is no size of 0";
    EXPECT_TRUE(one["Packages"][0]["InstallSize"].is_null()) << "infinity is no size of 8 EiB";
    // A good value in the same column still reads, so the refusal goes by value and not by column.
    EXPECT_EQ(document["records"][1]["Price"], 4.5);
    EXPECT_TRUE(document["records"][1]["Packages"][0]["InstallSize"].is_null());

    // Size counts 2 rows, for 'big' and the BLOB, and InstallSize counts 2, for infinity and 1.5.
    // The fraction in Price is no fault, since that column is read as a double.
    const ProgramRun check = Run({"catalogue", "check", "odd.db"});
    EXPECT_EQ(check.exitCode, 1);
    for (const char* line :
         {"    Table_1000_Detail.OrderIndex: 1 row the module cannot read (GetInt32 refuses", "first ID: 1\n",
          "    Table_1000_Detail.Price: 1 row the module cannot read (GetDouble refuses TEXT and BLOB",
          "    Table_1001_Detail_Ext.Size: 2 rows the module cannot read", "first IDs: 1, 2\n",
          "    Table_1001_Detail_Ext.InstallSize: 2 rows"})
        EXPECT_NE(check.out.find(line), std::string::npos) << line << "\n" << check.out;
    EXPECT_EQ(check.out.find("warning"), std::string::npos) << "every index is there: " << check.out;
    // The error line repeats the columns with their counts in short form, so that a script which
    // keeps only standard error still learns what is wrong.
    EXPECT_EQ(check.err,
              "appdetail-host: the catalogue 'odd.db' holds values the module cannot read (they show as "
              "absent): Table_1000_Detail.OrderIndex (1 row), Table_1000_Detail.Price (1 row), "
              "Table_1001_Detail_Ext.Size (2 rows), Table_1001_Detail_Ext.InstallSize (2 rows)\n");
}

TEST_F(Safety, CheckWarnsOfEveryMissingIndexButPassesTheFile) {
    Catalogue("plain.db", "",
              "CREATE TABLE Table_1000_Detail (ApplicationID, Name, Company, Version, IconURL, "
              "ReleaseDate, OrderIndex, Description, PriceUnit, Price, DetailURL);"
              "CREATE INDEX ByName ON Table_1000_Detail (Name, ApplicationID);"
              "CREATE TABLE Table_1002_Detail (StringID, Language, String);"
              "CREATE INDEX ByLanguage ON Table_1002_Detail (Language, StringID);"
              "CREATE TABLE Table_1001_Detail_Ext (ApplicationID, Language, Size, InstallMethod, PackageURL, "
              "InstallSize, ConfigString);");
    // The two indexes in this file do name the columns looked up, but behind another one: Name
    // comes before ApplicationID, and Language before StringID. The check must warn all the same,
    // so it has to look at the order of an index's columns and not only at their presence. A slow
    // file is still a valid one, hence exit code 0.
    const ProgramRun check = Run({"catalogue", "check", "plain.db"});
    EXPECT_EQ(check.exitCode, 0) << check.err;
    for (const char* table : {"Table_1000_Detail (ApplicationID)", "Table_1002_Detail (StringID, Language)",
                              "Table_1001_Detail_Ext (ApplicationID)"})
        EXPECT_NE(check.out.find(std::string("    warning: no index on ") + table +
                                 ": every query reads the whole table, so a query costs IDs x rows\n"),
                  std::string::npos)
            << table << "\n"
            << check.out;
}

// --- 4. Numbers on the command line ----------------------------------------

TEST_F(Safety, NumbersAreDecimalEverywhereWithOneMessage) {
    // Leading zeros must not switch to octal, where 01000 would be 512 and 010 would be 8. 9999 is
    // asked for as well because missingData, and the client tag in it, needs something missing.
    const json table =
        json::parse(Run({"query", "--json", "--table", "01000", "--client-tag", "010", "3001", "9999"}).out);
    EXPECT_EQ(table["catalogue"]["detailTable"], "Table_1000_Detail");
    EXPECT_EQ(table["clientTag"], 10);
    EXPECT_EQ(table["missingData"]["clientTag"], 10);
    // The rows cover hexadecimal, exponent, fraction, sign and empty text across options and IDs.
    // Each message names the option and its own range, so the ranges differ: --client-tag goes up
    // to 4294967295, --table only to 2147483647.
    const struct {
        std::vector<std::string> arguments;
        const char* message;
    } cases[] = {
        {{"query", "0x10"}, "application ID '0x10' is not a decimal integer from -2147483648 to 2147483647"},
        {{"query", "--table", "0x10", "3001"}, "--table '0x10' is not a decimal integer from 0 to 2147483647\n"},
        {{"query", "--client-tag", "0x10", "3001"},
         "--client-tag '0x10' is not a decimal integer from 0 to 4294967295"},
        {{"query", "--table", "", "3001"}, "--table '' is not a decimal integer"},
        {{"query", "--client-tag", "", "3001"}, "--client-tag '' is not a decimal integer"},
        {{"query", "--timeout", "1.5", "3001"}, "--timeout '1.5' is not a decimal integer from 0 to 86400"},
        {{"query", "--busy-timeout", "-1", "3001"}, "--busy-timeout '-1' is not a decimal integer"},
        {{"query", ""}, "application ID '' is not a decimal integer"},
        {{"catalogue", "check", "--table", "1e3", "x.db"},
         "--table '1e3' is not a decimal integer from 0 to 2147483647"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        const ProgramRun run = Run(c.arguments);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.out, "");
        // Compares the start of the message only, because some rows leave out its end.
        EXPECT_EQ(run.err.rfind(std::string("appdetail-host: ") + c.message, 0), 0u) << run.err;
    }
    // The general help and the help of query must both state the common rules, as a user may read
    // only one of them.
    for (const std::vector<std::string>& help : {std::vector<std::string>{"--help"}, {"query", "--help"}}) {
        const ProgramRun run = Run(help);
        EXPECT_EQ(run.exitCode, 0);
        for (const char* text : {"Numbers are decimal only", "--force", "must be valid UTF-8", "regular file",
                                 "Exit codes: 0 success: every ID answered", "1 runtime failure: an ID left",
                                 "2 usage error", "closed pipe"})
            EXPECT_NE(run.out.find(text), std::string::npos) << text << "\n" << run.out;
    }
    const ProgramRun version = Run({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out.rfind("appdetail-host ", 0), 0u) << version.out;
    EXPECT_EQ(version.out.back(), '\n');
}

TEST_F(Safety, ADashMeansStandardInputForIdsAndReports) {
    // The input starts with a UTF-8 byte order mark, which has to be skipped or the first line
    // would be no number. The literal is split after it because a hex escape takes in all hex
    // digits that follow, and 3001 would become part of the last one.
    const ProgramRun ids = Run({"query", "--ids", "-", "--save-report", "r.bin"},
                               "\xEF\xBB\xBF"
                               "3001\n9999\n");
    EXPECT_EQ(ids.exitCode, 0) << ids.err;
    EXPECT_NE(ids.out.find("Found: 1 of 2"), std::string::npos) << ids.out;
    // The report just saved is passed back through standard input, which joins both uses of the
    // dash and shows that the binary bytes arrive unchanged: one message of 56 bytes for the ID
    // 9999.
    const ProgramRun decoded = Run({"report", "decode", "-"}, folder_.Read("r.bin"));
    EXPECT_EQ(decoded.exitCode, 0) << decoded.err;
    EXPECT_NE(decoded.out.find("Report file -: 1 message, 56 bytes"), std::string::npos) << decoded.out;
}

// --- 5. Text -----------------------------------------------------------------

TEST_F(Safety, AnArgumentThatIsNotUtf8StopsTheRunBeforeAnything) {
    // Arguments are counted from 1 after the program name, so the byte after --lang is number 6.
    // It is shown as \x{FF}, never raw, as the error line must itself be valid text.
    const ProgramRun run = Run({"query", "--json", "--save-report", "r.bin", "--lang", "\xff", "3001"});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "appdetail-host: argument 6 is not valid UTF-8: '\\x{FF}'\n");
    EXPECT_FALSE(Exists("r.bin")) << "no query ran, no file was written";
}

TEST_F(Safety, CatalogueTextCannotForgeALineAndJsonTellsInfinityFromAbsence) {
    Catalogue("text.db",
              "INSERT INTO Table_1000_Detail VALUES (1, 5, 0, 'v1' || char(10) || 'Result: S_OK', "
              "char(27) || '[2J', 9e999, 1, 0, 'EUR', 9e999, char(8233)), "
              "(2, 0, 0, 'v', 'u', NULL, 1, 0, 'EUR', NULL, 'd');"
              "INSERT INTO Table_1002_Detail VALUES (5, 'en-US', 'Name' || char(13) || 'x');");
    // Row 1 carries a line feed in Version, a terminal's clear-screen sequence in IconURL, the
    // paragraph separator U+2029 (8233) in DetailURL and a carriage return in its Name. Each could
    // start a new line or change what the terminal shows.
    const ProgramRun text = Run({"query", "--db", "text.db", "1"});
    ASSERT_EQ(text.exitCode, 0) << text.err;
    // With the line feed written as a backslash and n, the forged result stays inside the Version
    // line and cannot pass for one printed by the program.
    EXPECT_NE(text.out.find("  Version       v1\\nResult: S_OK\n"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("  Icon URL      \\e[2J\n"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("  Detail URL    \\u{2029}\n"), std::string::npos) << text.out;
    // Looks through the whole output and not only the known fields, so a raw control character is
    // found wherever it was printed.
    EXPECT_EQ(text.out.find('\x1b'), std::string::npos);
    EXPECT_EQ(text.out.find('\r'), std::string::npos);
    EXPECT_NE(text.out.find("  Name          Name\\rx\n"), std::string::npos) << text.out;

    const ProgramRun run = Run({"query", "--json", "--db", "text.db", "1", "2"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const json document = json::parse(run.out);
    // JSON has no number for infinity, and the library writes it as null, which here already means
    // absent. A string keeps the two apart, and the second record shows the null.
    EXPECT_EQ(document["records"][0]["ReleaseDateValue"], "Infinity");
    EXPECT_EQ(document["records"][0]["Price"], "Infinity");
    EXPECT_TRUE(document["records"][1]["ReleaseDateValue"].is_null()) << "absent";
    EXPECT_TRUE(document["records"][1]["Price"].is_null()) << "absent";
    // JSON escapes control characters by its own rules, so the parsed text equals the stored one
    // and needs no second escaping.
    EXPECT_EQ(document["records"][0]["Version"], "v1\nResult: S_OK") << "JSON keeps the text as it is";
    EXPECT_EQ(document["records"][0]["Name"], "Name\rx");
}

// --- 6. Bounded time, 7. Messages --------------------------------------------

TEST_F(Safety, OnlyARegularFileIsACatalogue) {
    // Opening a FIFO that nobody writes to blocks, so the kind of file has to be found out before
    // the open, or the run would never end.
    ASSERT_EQ(mkfifo(folder_.File("fifo").c_str(), 0600), 0);
    ASSERT_EQ(mkdir(folder_.File("dir").c_str(), 0700), 0);
    const struct {
        const char* path;
        const char* kind;
    } cases[] = {{"fifo", "a FIFO"}, {"dir", "a folder"}, {"/dev/null", "a device"}};
    // Query and check are both tried on each path and must give the same message, so neither
    // command can open a file in a way of its own.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        for (const char* command : {"query", "check"}) {
            const ProgramRun run = std::string(command) == "query" ? Run({"query", "--db", c.path, "3001"})
                                                                   : Run({"catalogue", "check", c.path});
            EXPECT_EQ(run.exitCode, 1);
            EXPECT_EQ(run.err, std::string("appdetail-host: cannot open catalogue '") + c.path + "': it is " + c.kind +
                                   ", not a regular file\n");
        }
    }
}

TEST_F(Safety, IdListErrorsNameTheFileAndLineAndShowTheLineSafely) {
    // The length is given because a plain literal would end at the NUL. It stops after the digits
    // 01, so the faulty line is also a last line without a line feed. The literal is split because
    // \0 followed by 01 would be read as one octal escape.
    folder_.Write("nul.txt", std::string("3001\n30\0"
                                         "01\n",
                                         10));
    // A line of ten million digits must be refused with a short message: 40 characters are shown,
    // then three dots.
    folder_.Write("long.txt", std::string(10'000'000, '7') + "x\n");
    // Little-endian UTF-16 with its byte order mark: ten bytes, split so that no escape runs into
    // the digit after it. The error is about the encoding and has no line number, as a complaint
    // about a strange first ID would not help the user.
    folder_.Write("utf16.txt", std::string("\xFF\xFE"
                                           "3\0"
                                           "0\0"
                                           "0\0"
                                           "1\0",
                                           10));
    const struct {
        const char* file;
        std::string line;
    } cases[] = {
        {"nul.txt",
         "appdetail-host: 'nul.txt':2: application ID '30\\u{0000}01' is not a decimal integer from "
         "-2147483648 to 2147483647"},
        {"long.txt", "appdetail-host: 'long.txt':1: application ID '" + std::string(40, '7') +
                         "...' is not a decimal integer from -2147483648 to 2147483647"},
        {"utf16.txt",
         "appdetail-host: 'utf16.txt': the ID list is UTF-16 text; save it as UTF-8 (or ASCII), one ID "
         "per line"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const ProgramRun run = Run({"query", "--ids", c.file});
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.err, c.line + "\n");
    }
    // Opening a folder for reading can succeed, so the error shows only at the read. It must not
    // be taken for an empty list or an empty report.
    const ProgramRun folder = Run({"query", "--ids", "."});
    EXPECT_EQ(folder.err, "appdetail-host: cannot read the ID list '.': Is a directory\n");
    const ProgramRun decode = Run({"report", "decode", "."});
    EXPECT_EQ(decode.err, "appdetail-host: cannot read the report file '.': Is a directory\n");
}

}  // namespace
