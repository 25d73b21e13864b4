// A usage error points at the help of the command it came from, and a word
// that names no command at the one it most likely meant.
#include "cli/command_help.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using appdetail::host::CommandPath;
using appdetail::host::HelpPointer;
using appdetail::host::NearestCommand;
using appdetail::host::ReachedCommand;

// The program's commands, without their options.
struct Commands {
    // CLI11 takes the description first and the name second. The name is what every help pointer
    // and command path below starts with.
    CLI::App program{"test", "appdetail-host"};
    // Two levels of commands, so the tests cover both a command of the program itself and one
    // nested in another. The program owns the subcommands, so pointers to them are good only while
    // this object lives.
    Commands() {
        program.add_subcommand("query");
        CLI::App* catalogue = program.add_subcommand("catalogue");
        for (const char* name : {"create", "import", "export", "check"}) catalogue->add_subcommand(name);
        program.add_subcommand("report")->add_subcommand("decode");
    }
};

// A nested command is found by its own word alone but is answered with its full path, so "chek"
// gives "catalogue check". Swapped, doubled and dropped letters still match, even the two that
// "catalog" lacks. A word too far from every command gives an empty string, as does an empty word.
TEST(CommandHelp, NearestCommandOfAWord) {
    const struct {
        const char* word;
        const char* nearest;
    } cases[] = {
        {"import", "catalogue import"},
        {"decode", "report decode"},
        {"qurey", "query"},
        {"querry", "query"},
        {"catalog", "catalogue"},
        {"chek", "catalogue check"},
        {"frobnicate", ""},
        {"x", ""},
        {"", ""},
        {"repot", "report"},
    };
    Commands commands;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        EXPECT_EQ(NearestCommand(&commands.program, c.word), c.nearest);
    }
}

TEST(CommandHelp, PointsAtTheCommandTheParserReached) {
    const struct {
        std::vector<std::string> words;  // last first, as CLI11 takes them
        const char* pointer;
    } cases[] = {
        {{}, "(see: appdetail-host --help)"},
        {{"query"}, "(see: appdetail-host query --help)"},
        {{"catalogue"}, "(see: appdetail-host catalogue --help)"},
        {{"x.db", "import", "catalogue"}, "(see: appdetail-host catalogue import --help)"},
    };
    for (const auto& c : cases) {
        // A new tree for each case, so that no case sees the subcommands an earlier parse reached.
        Commands commands;
        commands.program.allow_extras();
        // Given a filter, get_subcommands returns the direct subcommands that pass it, here all of
        // them; without one it would return only those already parsed. Nested commands such as
        // import are not among them.
        for (CLI::App* sub : commands.program.get_subcommands([](CLI::App*) { return true; })) sub->allow_extras();
        // The parser consumes the vector it is given, and the case is const, so it works on a
        // copy.
        std::vector<std::string> words = c.words;
        try {
            // A parse error is no failure here: the command reached before it is what the pointer
            // must name.
            commands.program.parse(words);
        } catch (const CLI::ParseError&) {
        }
        EXPECT_EQ(HelpPointer(ReachedCommand(&commands.program)), c.pointer);
    }
    Commands commands;
    // CommandPath needs no parse, since the path follows from where the command sits in the tree.
    EXPECT_EQ(CommandPath(commands.program.get_subcommand("report")->get_subcommand("decode")),
              "appdetail-host report decode");
}

}  // namespace
