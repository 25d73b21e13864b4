// A catalogue's sidecars (-journal, -wal, -shm) are part of it: no output
// file overwrites the sidecar of a catalogue the run reads (by name or by
// identity), and no database is put beside another file's sidecar, which
// SQLite would take for the new file's own (a hot journal rolled into it).
#include <gtest/gtest.h>

#if defined(_WIN32)
#include <windows.h>

#include "appdetail/hostkit/text.h"
#else
#include <unistd.h>
#endif

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "appdetail/hostkit/sqlite_database.h"
#include "cli/errors.h"
#include "files/output_file.h"
#include "program_runner.h"

namespace {

using appdetail::host::InputRole;
using appdetail::host::OutputFile;
using appdetail::host::OutputKind;
using appdetail::host::UsageError;
using appdetail::hostkit::OpenMode;
using appdetail::hostkit::SqliteDatabase;
using host_program_test::ProgramRun;
using host_program_test::RunProgram;

bool HardLink(const std::string& from, const std::string& to) {
#if defined(_WIN32)
    return CreateHardLinkW(appdetail::hostkit::ToUtf16(to).c_str(), appdetail::hostkit::ToUtf16(from).c_str(),
                           nullptr) != 0;
#else
    return link(from.c_str(), to.c_str()) == 0;
#endif
}

class CatalogueSidecars : public ::testing::Test {
protected:
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::u8path(folder_.path()))) {
            const std::string name = entry.path().filename().u8string();
            // Not the program runner's own files.
            if (name != ".stdin" && name != ".stdout" && name != ".stderr") names.push_back(name);
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    static std::string Message(const std::function<void()>& call) {
        try {
            call();
        } catch (const std::exception& e) {
            return e.what();
        }
        return "no failure";
    }

    // A database written by the policy with the bytes `content`.
    static void Fill(const OutputFile& output, const std::string& content) {
        output.Fill([&](const std::string& temporary) {
            std::ofstream(std::filesystem::u8path(temporary), std::ios::binary) << content;
        });
    }

    host_program_test::ScratchFolder folder_;
};

TEST_F(CatalogueSidecars, NoOutputOverwritesASidecarOfTheCatalogueRead) {
    const std::string catalogue = folder_.Write("c.db", "catalogue");
    const std::string wal = folder_.Write("c.db-wal", "committed pages");
    ASSERT_TRUE(HardLink(wal, folder_.File("other.bin")));
    const struct {
        const char* label;
        std::string path;
        bool replace;
        const char* message;
    } cases[] = {
        {"its WAL, with --force", wal, true, "is the write-ahead log of the catalogue '"},
        {"its WAL, without", wal, false, "is the write-ahead log of the catalogue '"},
        {"its journal, which is not there yet", folder_.File("c.db-journal"), false,
         "is the rollback journal of the catalogue '"},
        {"its shared-memory file, by a longer path", folder_.path() + "/./c.db-shm", false,
         "is the shared-memory file of the catalogue '"},
        {"another name of its WAL", folder_.File("other.bin"), true, "is the write-ahead log of the catalogue '"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        bool usage = false;
        std::string message;
        try {
            OutputFile(c.path, "report file", c.replace, {{InputRole::Catalogue, catalogue}});
            message = "no failure";
        } catch (const UsageError& e) {
            usage = true;
            message = e.what();
        }
        EXPECT_TRUE(usage) << message;
        EXPECT_NE(message.find(c.message + catalogue + "' that this run reads; it is never overwritten"),
                  std::string::npos)
            << message;
    }
    EXPECT_EQ(folder_.Read("c.db-wal"), "committed pages");
    EXPECT_EQ(Names(), (std::vector<std::string>{"c.db", "c.db-wal", "other.bin"}));
    // The same ending beside a file that is not read is an ordinary name.
    folder_.Write("else.db", "another file");
    EXPECT_EQ(Message([&] {
                  OutputFile(folder_.File("else.db-wal"), "report file", false, {{InputRole::Catalogue, catalogue}});
              }),
              "no failure");
}

TEST_F(CatalogueSidecars, TheProgramRefusesToWriteOverTheCataloguesWal) {
    ASSERT_EQ(RunProgram(folder_, {"catalogue", "create", "wal.db"}).exitCode, 0);
    folder_.Write("wal.db-wal", "committed pages");
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"query", "--db", "wal.db", "--save-report", "wal.db-wal", "--force", "3001"},
          {"catalogue", "export", "wal.db", "--to", "wal.db-wal", "--force"}}) {
        SCOPED_TRACE(arguments[0]);
        const ProgramRun run = RunProgram(folder_, arguments);
        EXPECT_EQ(run.exitCode, 2) << run.err;
        EXPECT_NE(run.err.find("'wal.db-wal' is the write-ahead log of the catalogue 'wal.db' that this run reads"),
                  std::string::npos)
            << run.err;
        EXPECT_EQ(folder_.Read("wal.db-wal"), "committed pages");
    }
}

TEST_F(CatalogueSidecars, ADatabaseIsNeverPutBesideAnotherFilesSidecar) {
    const std::string path = folder_.File("x.db");
    folder_.Write("x.db-journal", "old pages");
    // Only the journal was left: refused without leave, naming it.
    bool usage = false;
    std::string message;
    try {
        OutputFile(path, "catalogue", false, {}, OutputKind::Database);
    } catch (const UsageError& e) {
        usage = true;
        message = e.what();
    }
    EXPECT_TRUE(usage);
    EXPECT_EQ(message, "the catalogue '" + path + "' has a rollback journal '" + path +
                           "-journal' beside it, left by an earlier file of that name, which SQLite would take for "
                           "the new catalogue's own; remove it (or --force removes it)");
    EXPECT_EQ(folder_.Read("x.db-journal"), "old pages");
    // A plain file there is no database: the journal is none of its business.
    EXPECT_EQ(Message([&] { OutputFile(path, "report file", false, {}); }), "no failure");

    // With leave, the sidecars go with what is replaced, whether the file is
    // there or not.
    Fill(OutputFile(path, "catalogue", true, {}, OutputKind::Database), "new");
    EXPECT_EQ(folder_.Read("x.db"), "new");
    EXPECT_EQ(Names(), std::vector<std::string>{"x.db"});
    folder_.Write("x.db-journal", "old pages");
    folder_.Write("x.db-wal", "old log");
    folder_.Write("x.db-shm", "old index");
    Fill(OutputFile(path, "catalogue", true, {}, OutputKind::Database), "newer");
    EXPECT_EQ(folder_.Read("x.db"), "newer");
    EXPECT_EQ(Names(), std::vector<std::string>{"x.db"});

    // A journal that appears while the run works, or while the new file is
    // written, stops it.
    const std::string fresh = folder_.File("y.db");
    const OutputFile early(fresh, "catalogue", false, {}, OutputKind::Database);
    folder_.Write("y.db-journal", "old pages");
    message = Message([&] { Fill(early, "new"); });
    EXPECT_NE(message.find("has a rollback journal '" + fresh + "-journal' beside it"), std::string::npos) << message;
    EXPECT_NE(message.find("(it changed during the run)"), std::string::npos) << message;
    const std::string late = folder_.File("z.db");
    message = Message([&] {
        OutputFile(late, "catalogue", false, {}, OutputKind::Database).Fill([&](const std::string& temporary) {
            std::ofstream(std::filesystem::u8path(temporary), std::ios::binary) << "new";
            folder_.Write("z.db-wal", "old log");
        });
    });
    EXPECT_NE(message.find("has a write-ahead log '" + late + "-wal' beside it"), std::string::npos) << message;
    EXPECT_NE(message.find("(it appeared during the run); nothing was written"), std::string::npos) << message;
    EXPECT_EQ(Names(), (std::vector<std::string>{"x.db", "y.db-journal", "z.db-wal"}));

    // What is no regular file is never removed.
    std::filesystem::create_directory(std::filesystem::u8path(folder_.File("x.db-wal")));
    message = Message([&] { OutputFile(path, "catalogue", true, {}, OutputKind::Database); });
    EXPECT_EQ(message, "the catalogue '" + path + "' has a write-ahead log '" + path +
                           "-wal' beside it that is a folder; it is never removed, and no catalogue is written beside "
                           "it");
    EXPECT_EQ(folder_.Read("x.db"), "newer");
}

// A write that fails after SQLite made the temporary file's journal (a
// rollback that could not finish, as on a full disk, leaves it): the journal
// goes with the temporary file, so that nothing of the run stays behind.
TEST_F(CatalogueSidecars, AFailedWriteLeavesNoJournalOfItsTemporaryFile) {
    const std::string message = Message([&] {
        OutputFile(folder_.File("x.db"), "catalogue", false, {}, OutputKind::Database)
            .Fill([&](const std::string& temporary) {
                std::ofstream(std::filesystem::u8path(temporary), std::ios::binary) << "new";
                std::ofstream(std::filesystem::u8path(temporary + "-journal"), std::ios::binary) << "pages";
                throw appdetail::host::RuntimeFailure("database or disk is full");
            });
    });
    EXPECT_EQ(message, "database or disk is full");
    EXPECT_EQ(Names(), std::vector<std::string>{});
}

// `catalogue create x.db` with a journal left by a writer that crashed:
// refused, and with --force made without it, so that no query rolls the old
// file's pages into the new catalogue.
TEST_F(CatalogueSidecars, CreateAndImportDealWithALeftJournal) {
    ASSERT_EQ(RunProgram(folder_, {"catalogue", "create", "old.db"}).exitCode, 0);
    folder_.Write("new.db-journal", "old pages");
    ProgramRun run = RunProgram(folder_, {"catalogue", "create", "new.db"});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.err,
              "appdetail-host: the catalogue 'new.db' has a rollback journal 'new.db-journal' beside it, left "
              "by an earlier file of that name, which SQLite would take for the new catalogue's own; remove "
              "it (or --force removes it)\n");
    EXPECT_EQ(folder_.Read("new.db-journal"), "old pages");
    ASSERT_EQ(RunProgram(folder_, {"catalogue", "export", "old.db", "--to", "doc.json"}).exitCode, 0);
    run = RunProgram(folder_, {"catalogue", "import", "new.db", "--from", "doc.json"});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find("has a rollback journal 'new.db-journal' beside it"), std::string::npos) << run.err;

    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"catalogue", "create", "--force", "old.db"},
          {"catalogue", "import", "--force", "new.db", "--from", "doc.json"}}) {
        SCOPED_TRACE(arguments[1]);
        folder_.Write(arguments[3] + "-journal", "old pages");
        run = RunProgram(folder_, arguments);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::u8path(folder_.File(arguments[3] + "-journal"))));
        EXPECT_EQ(RunProgram(folder_, {"query", "--db", arguments[3], "3001"}).exitCode, 0);
    }
}

// The document an import reads, named as the new catalogue's sidecar: never
// removed with the sidecars --force takes away, whether the catalogue is
// there or not.
TEST_F(CatalogueSidecars, TheDocumentReadIsNeverRemovedAsASidecar) {
    ASSERT_EQ(RunProgram(folder_, {"catalogue", "create", "old.db"}).exitCode, 0);
    ASSERT_EQ(RunProgram(folder_, {"catalogue", "export", "old.db", "--to", "doc.json"}).exitCode, 0);
    const std::string document = folder_.Read("doc.json");
    for (const char* target : {"old.db", "new.db"})
        for (const char* suffix : {"-journal", "-wal"}) {
            const std::string sidecar = std::string(target) + suffix;
            SCOPED_TRACE(sidecar);
            folder_.Write(sidecar, document);
            const ProgramRun run = RunProgram(folder_, {"catalogue", "import", "--force", target, "--from", sidecar});
            EXPECT_EQ(run.exitCode, 2);
            EXPECT_EQ(run.err, "appdetail-host: the catalogue '" + std::string(target) + "' has a " +
                                   (std::string(suffix) == "-wal" ? "write-ahead log" : "rollback journal") + " '" +
                                   sidecar + "' beside it that is the import document '" + sidecar +
                                   "' that this run reads; it is never removed, and no catalogue is written beside "
                                   "it\n");
            EXPECT_TRUE(folder_.Read(sidecar) == document) << "the document left as it was";
            std::filesystem::remove(std::filesystem::u8path(folder_.File(sidecar)));
        }
}

// Another program reading the catalogue that --force replaces (its SQLite
// connection in a read): refused, the file and its sidecars left as they are.
TEST_F(CatalogueSidecars, ACatalogueInUseIsNotReplaced) {
    ASSERT_EQ(RunProgram(folder_, {"catalogue", "create", "x.db"}).exitCode, 0);
    const std::string before = folder_.Read("x.db");
    SqliteDatabase* raw = nullptr;
    ASSERT_EQ(SqliteDatabase::OpenFile(folder_.File("x.db").c_str(), OpenMode::ReadWrite, &raw, nullptr), S_OK);
    ASSERT_GE(raw->BeginReadTransaction(), 0);
    ASSERT_GE(raw->ExecuteScript("SELECT count(*) FROM Table_1000_Detail;"), 0);
    const ProgramRun run = RunProgram(folder_, {"catalogue", "create", "--force", "--empty", "x.db"});
    raw->EndReadTransaction();
    raw->Release();
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err,
              "appdetail-host: the catalogue 'x.db' is in use by another program; it is left as it is, and "
              "nothing was written\n");
    EXPECT_EQ(folder_.Read("x.db"), before);
    EXPECT_EQ(Names(), std::vector<std::string>{"x.db"});
}

}  // namespace
