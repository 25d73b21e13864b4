// Every message that quotes something from outside (a path, an argument, a
// language, a statement, a report's content, the command-line parser's
// error) stays one visible line: hostile text can neither forge a line nor
// send an escape sequence, on both platforms.
#include "cli/messages.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "cli/visible_text.h"
#include "program_runner.h"

namespace {

using appdetail::host::VisibleText;
using appdetail::host::WriteMessage;
using appdetail::host::WriteVisibleLine;
using appdetail::host::WriteVisibleLines;
using host_program_test::ProgramRun;
using host_program_test::RunProgram;
using host_program_test::ScratchFolder;

// Each tries to end the line and start a forged one, or to change how the
// rest shows on a terminal.
struct Hostile {
    const char* label;
    std::string text;
    const char* shown;
};
const std::vector<Hostile> kHostile = {
    {"newline", "evil\nappdetail-host: forged", "evil\\nappdetail-host: forged"},
    {"escape sequence", "evil\x1b[31mred\x1b]0;title\x07", "evil\\e[31mred\\e]0;title\\u{0007}"},
    {"carriage return", "evil\rappdetail-host: forged", "evil\\rappdetail-host: forged"},
    {"other C0 controls and DEL", "evil\x01\x08\x0b\x0c\x7f", "evil\\u{0001}\\u{0008}\\u{000B}\\u{000C}\\u{007F}"},
    {"C1 controls",
     "evil\xc2\x9b"
     "31m\xc2\x85"
     "forged",
     "evil\\u{009B}31m\\u{0085}forged"},
    {"line and paragraph separators",
     "evil\xe2\x80\xa8"
     "forged\xe2\x80\xa9",
     "evil\\u{2028}forged\\u{2029}"},
    {"bidirectional overrides",
     "evil\xe2\x80\xae"
     "txt.exe\xe2\x81\xa6",
     "evil\\u{202E}txt.exe\\u{2066}"},
};

// True when `line` is shown as it stands: nothing in it that the visible
// rule would escape.
bool Visible(const std::string& line) {
    return VisibleText(line) == line;
}

TEST(Messages, AMessageIsOneVisibleLineWhateverItQuotes) {
    for (const Hostile& hostile : kHostile) {
        SCOPED_TRACE(hostile.label);
        std::ostringstream err;
        WriteMessage(err, "cannot open '" + hostile.text + "'");
        EXPECT_EQ(err.str(), "appdetail-host: cannot open '" + std::string(hostile.shown) + "'\n");
        std::ostringstream trace;
        WriteVisibleLine(trace, "sql: " + hostile.text);
        EXPECT_EQ(trace.str(), "sql: " + std::string(hostile.shown) + "\n");
    }
    std::ostringstream err;
    WriteMessage(err, "bad byte \xff\xc3");
    EXPECT_EQ(err.str(), "appdetail-host: bad byte \\x{FF}\\x{C3}\n");
}

TEST(Messages, TextOfSeveralLinesKeepsItsLinesAndShowsTheRest) {
    std::ostringstream out;
    WriteVisibleLines(out, "Usage: x\n\n  --lang TAG=\x1b[31m\r\nlast");
    EXPECT_EQ(out.str(), "Usage: x\n\n  --lang TAG=\\e[31m\\r\nlast\n");
}

// The kinds of message, each quoting `text` where a user or a file can put
// it. Failures write exactly one line; a --trace-sql run one line per
// statement.
struct Kind {
    const char* label;
    std::function<std::vector<std::string>(const ScratchFolder&, const std::string&)> arguments;
    bool showsAll;  // the message quotes the whole text (not cut, not split into lines)
};

std::vector<Kind> Kinds() {
    using Args = std::vector<std::string>;
    using F = const ScratchFolder&;
    using T = const std::string&;
    return {
        {"catalogue path",
         [](F, T t) {
             return Args{"query", "--db", t, "3001"};
         },
         true},
        {"module path",
         [](F, T t) {
             return Args{"query", "--module", t, "3001"};
         },
         true},
        {"ID list path",
         [](F, T t) {
             return Args{"query", "--ids", t};
         },
         true},
        {"ID list line",
         [](F f, T t) {
             f.Write("ids.txt", "3001\n" + t + "\n");
             return Args{"query", "--ids", "ids.txt"};
         },
         false},
        {"report path",
         [](F, T t) {
             return Args{"query", "--save-report", "no-such-folder/" + t, "3001"};
         },
         true},
        {"catalogue create path",
         [](F, T t) {
             return Args{"catalogue", "create", "no-such-folder/" + t};
         },
         true},
        {"catalogue check path",
         [](F, T t) {
             return Args{"catalogue", "check", t};
         },
         true},
        {"report decode path",
         [](F, T t) {
             return Args{"report", "decode", t};
         },
         true},
        {"language",
         [](F, T t) {
             return Args{"query", "--lang", t + std::string(40, 'x'), "3001"};
         },
         true},
        {"application ID",
         [](F, T t) {
             return Args{"query", "3001", t};
         },
         true},
        {"number option",
         [](F, T t) {
             return Args{"query", "--client-tag", t, "3001"};
         },
         true},
        {"parser: unknown option",
         [](F, T t) {
             return Args{"query", "--" + t, "3001"};
         },
         true},
        {"parser: extra argument",
         [](F, T t) {
             return Args{"catalogue", "check", "c.db", t};
         },
         true},
        {"unknown command",
         [](F, T t) {
             return Args{t, "3001"};
         },
         true},
    };
}

TEST(Messages, EveryKindOfFailureStaysOneVisibleLine) {
    for (const Kind& kind : Kinds()) {
        for (const Hostile& hostile : kHostile) {
            SCOPED_TRACE(std::string(kind.label) + ", " + hostile.label);
            ScratchFolder folder;
            const ProgramRun run = RunProgram(folder, kind.arguments(folder, hostile.text));
            EXPECT_NE(run.exitCode, 0);
            const std::vector<std::string> lines = run.ErrLines();
            if (lines.size() != 1) {
                ADD_FAILURE() << "not one line: " << run.err;
                continue;
            }
            EXPECT_EQ(lines[0].rfind("appdetail-host: ", 0), 0u) << lines[0];
            EXPECT_TRUE(Visible(lines[0])) << lines[0];
            if (kind.showsAll) {
                EXPECT_NE(lines[0].find(hostile.shown), std::string::npos) << lines[0];
            }
        }
    }
}

// A quoted argument is cut to what recognises it: a huge one stays out of
// stderr (a Windows command line holds at most 32767 characters).
TEST(Messages, AHugeArgumentIsCutInTheMessageThatQuotesIt) {
    const std::string huge(20000, 'x');
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"query", "--" + huge, "3001"}, {"query", huge}, {huge}}) {
        ScratchFolder folder;
        const ProgramRun run = RunProgram(folder, arguments);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.ErrLines().size(), 1u);
        EXPECT_LT(run.err.size(), 400u) << run.err;
        EXPECT_NE(run.err.find("xxxxxxxxxx..."), std::string::npos) << run.err;
    }
}

// A statement that --trace-sql shows quotes the language as given; the
// report decoded later shows the language the module put into it (its
// first 10 characters, which still hold the hostile ones).
TEST(Messages, TracedStatementsAndDecodedReportsShowTheLanguageVisibly) {
    for (const Hostile& hostile : kHostile) {
        SCOPED_TRACE(hostile.label);
        ScratchFolder folder;
        const ProgramRun query =
            RunProgram(folder, {"query", "--trace-sql", "--lang", hostile.text, "--save-report", "r.bin", "3001"});
        EXPECT_EQ(query.exitCode, 0) << query.err;
        std::vector<std::string> lines = query.ErrLines();
        ASSERT_FALSE(lines.empty());
        // The last says which file was written.
        EXPECT_EQ(lines.back(), "Wrote the missing-data report to r.bin (1 message, 64 bytes)");
        lines.pop_back();
        bool quoted = false;
        for (const std::string& line : lines) {
            EXPECT_EQ(line.rfind("sql: ", 0), 0u) << line;
            EXPECT_TRUE(Visible(line)) << line;
            quoted = quoted || line.find(hostile.shown) != std::string::npos;
        }
        EXPECT_TRUE(quoted) << query.err;
        const ProgramRun report = RunProgram(folder, {"report", "decode", "r.bin"});
        EXPECT_EQ(report.exitCode, 0) << report.err;
        EXPECT_NE(query.out.find(hostile.shown), std::string::npos) << query.out;
        EXPECT_NE(report.out.find("\n  Language      evil\\"), std::string::npos) << report.out;
        for (const std::string& out : {query.out, report.out}) {
            std::istringstream lines(out);
            for (std::string line; std::getline(lines, line);) EXPECT_TRUE(Visible(line)) << line;
        }
    }
}

// The help is the program's own text; it passes the same rule, line by
// line, should the parser ever echo what it was given.
TEST(Messages, TheHelpIsVisibleLineByLine) {
    ScratchFolder folder;
    for (const Hostile& hostile : kHostile) {
        SCOPED_TRACE(hostile.label);
        const ProgramRun run = RunProgram(folder, {"query", "--lang", hostile.text, "--help"});
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_NE(run.out.find("Usage: appdetail-host query [OPTIONS] [ID...]\n"), std::string::npos) << run.out;
        std::istringstream lines(run.out);
        for (std::string line; std::getline(lines, line);) EXPECT_TRUE(Visible(line)) << line;
    }
}

#if !defined(_WIN32)
// Windows hands the program UTF-16, which has no invalid UTF-8 to give.
TEST(Messages, AnArgumentThatIsNotUtf8IsQuotedVisibly) {
    ScratchFolder folder;
    const ProgramRun run = RunProgram(folder, {"query", "--db", "evil\xff\nappdetail-host: forged", "3001"});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.err, "appdetail-host: argument 3 is not valid UTF-8: 'evil\\x{FF}\\nappdetail-host: forged'\n");
}
#endif

}  // namespace
