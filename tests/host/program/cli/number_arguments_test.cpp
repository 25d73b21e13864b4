// Every number on the command line and in ID lists is read one way.
#include "cli/number_arguments.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cli/errors.h"

namespace {

using appdetail::host::ParseDecimal;
using appdetail::host::ParseDetailTableNumber;
using appdetail::host::UsageError;

TEST(ParseDecimal, ReadsDecimalDigitsOnly) {
    const struct {
        const char* text;
        bool taken;
        int64_t value;
    } cases[] = {
        {"1000", true, 1000},
        {"01000", true, 1000},
        {"09", true, 9},
        {"010", true, 10},
        {"+5", true, 5},
        {"-0", true, 0},
        {" 7\t", true, 7},
        {"2147483647", true, INT32_MAX},
        {"-2147483648", true, INT32_MIN},
        {"0x10", false, 0},
        {"1e3", false, 0},
        {"", false, 0},
        {" ", false, 0},
        {"12abc", false, 0},
        {"1.0", false, 0},
        {"+-1", false, 0},
        {"--1", false, 0},
        {"- 1", false, 0},
        {"2147483648", false, 0},
        {"-2147483649", false, 0},
        {"99999999999999999999", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("'") + c.text + "'");
        if (c.taken) {
            EXPECT_EQ(ParseDecimal(c.text, "--n", INT32_MIN, INT32_MAX), c.value);
        } else {
            EXPECT_THROW(ParseDecimal(c.text, "--n", INT32_MIN, INT32_MAX), UsageError);
        }
    }
}

TEST(ParseDecimal, OneMessageFormatNamesTheValueVisiblyAndCut) {
    // "-1" is a well-formed decimal and fails only because the lower limit here is 0, yet it gets
    // the same message as "0x10". The line break in "1\n2" is shown as a backslash and an n, so
    // the message stays on one line.
    const struct {
        std::string text;
        const char* message;
    } cases[] = {
        {"0x10", "--client-tag '0x10' is not a decimal integer from 0 to 4294967295"},
        {"", "--client-tag '' is not a decimal integer from 0 to 4294967295"},
        {"-1", "--client-tag '-1' is not a decimal integer from 0 to 4294967295"},
        {"1\n2", "--client-tag '1\\n2' is not a decimal integer from 0 to 4294967295"},
        {std::string(1000, '9'), nullptr},
    };
    for (const auto& c : cases) {
        try {
            // The option name and both limits are the caller's arguments, and the message is put
            // together from them.
            ParseDecimal(c.text, "--client-tag", 0, UINT32_MAX);
            ADD_FAILURE() << "accepted " << c.text;
        } catch (const UsageError& e) {
            if (c.message != nullptr) {
                EXPECT_EQ(std::string(e.what()), c.message);
            } else {
                // Of the 1000 nines the message keeps 40 and marks the cut with "...".
                EXPECT_EQ(std::string(e.what()), "--client-tag '" + std::string(40, '9') +
                                                     "...' is not a decimal integer from 0 to 4294967295");
            }
        }
    }
}

TEST(ParseDetailTableNumber, RefusesNegativeNumbersSayingWhy) {
    EXPECT_EQ(ParseDetailTableNumber("01000"), 1000);
    EXPECT_EQ(ParseDetailTableNumber("0"), 0);
    try {
        ParseDetailTableNumber("-5");
        ADD_FAILURE() << "accepted";
    } catch (const UsageError& e) {
        // A negative number gets its own message, because its minus sign would end up inside an
        // unquoted table name, where SQLite reads it as an operator. The number is shown without
        // quotes here, unlike in the range message.
        EXPECT_EQ(std::string(e.what()),
                  "--table -5: SQLite cannot name the table Table_-5_Detail in the statements the module forms "
                  "(the name is not quoted there); use 0 or more");
    }
}

TEST(ParseDetailTableNumber, StatesTheRangeItAccepts) {
    // -2147483649 is negative too, but it lies below the int32_t range and so gets the range
    // message, not the one about the table name.
    for (const char* text : {"0x10", "", "-2147483649", "2147483648", "1e3"}) {
        SCOPED_TRACE(text);
        try {
            ParseDetailTableNumber(text);
            ADD_FAILURE() << "accepted";
        } catch (const UsageError& e) {
            // The range given starts at 0, although a negative number such as -5 is turned down
            // with a different text.
            EXPECT_EQ(std::string(e.what()),
                      "--table '" + std::string(text) + "' is not a decimal integer from 0 to 2147483647");
        }
    }
}

}  // namespace

namespace number_options {

using appdetail::host::AddNumberOption;
using appdetail::host::NumberRules;

// A command with a table number and two numbers of different types, parsed
// as the program parses its command line.
struct Command {
    CLI::App app{"test", "test"};
    NumberRules rules;
    int32_t table = 1000;
    uint32_t tag = 0;
    int64_t big = 7;

    Command() {
        app.add_option("--table", table)->transform(rules.DetailTable());
        AddNumberOption(&app, rules, "--tag", tag, "a tag", "N");
        AddNumberOption(&app, rules, "--big", big, "a big one", "N", 1, 10);
        app.add_flag("--other", "an option that exists");
    }
    // What the program says: the parser's error, else the first number refused.
    std::string Parse(std::vector<std::string> words) {
        std::reverse(words.begin(), words.end());  // CLI11 takes them last first
        try {
            app.parse(words);
            rules.Check();
        } catch (const CLI::ParseError& e) {
            return std::string("parser: ") + e.what();
        } catch (const UsageError& e) {
            return e.what();
        }
        return "ok";
    }
};

TEST(NumberOptions, TypedValuesByTheRuleAndItsMessages) {
    const struct {
        std::vector<std::string> words;
        const char* said;
        int32_t table;
        uint32_t tag;
        int64_t big;
    } cases[] = {
        {{}, "ok", 1000, 0, 7},
        {{"--table", " +01000 ", "--tag", "4294967295", "--big", "010"}, "ok", 1000, 4294967295u, 10},
        {{"--tag", "0x10"}, "--tag '0x10' is not a decimal integer from 0 to 4294967295", 1000, 0, 7},
        {{"--tag", "-1"}, "--tag '-1' is not a decimal integer from 0 to 4294967295", 1000, 0, 7},
        {{"--big", ""}, "--big '' is not a decimal integer from 1 to 10", 1000, 0, 7},
        {{"--table", "-5"},
         "--table -5: SQLite cannot name the table Table_-5_Detail in the statements the module forms (the name is "
         "not quoted there); use 0 or more",
         1000,
         0,
         7},
        // The first refused in the options' order, as the numbers were read before.
        {{"--big", "11", "--tag", "x"}, "--tag 'x' is not a decimal integer from 0 to 4294967295", 1000, 0, 7},
        // The parser's own errors come first.
        {{"--tag", "x", "--colour"}, "parser: The following argument was not expected: --colour", 1000, 0, 7},
    };
    for (const auto& c : cases) {
        Command command;
        const std::string said = command.Parse(c.words);
        SCOPED_TRACE(said);
        EXPECT_EQ(said, c.said);
        if (said != "ok") continue;
        EXPECT_EQ(command.table, c.table);
        EXPECT_EQ(command.tag, c.tag);
        EXPECT_EQ(command.big, c.big);
    }
}

TEST(NumberOptions, TheHelpShowsTheDefaultTheValueHolds) {
    Command command;
    EXPECT_NE(command.app.help().find("--tag N=0"), std::string::npos) << command.app.help();
}

}  // namespace number_options
