// Where a usage error sends the user: the help of the command it came from,
// and for a word that names no command, the command it most likely meant.
#pragma once

#include <string>

#include <CLI/CLI.hpp>

namespace appdetail::host {

// "appdetail-host catalogue import": the command's words from the program's.
std::string CommandPath(const CLI::App* command);

// "(see: appdetail-host catalogue import --help)".
std::string HelpPointer(const CLI::App* command);

// The deepest command of the command line that the parser reached (the
// program itself when none).
const CLI::App* ReachedCommand(const CLI::App* program);

// The command, as its words after the program's ("catalogue import"), that
// `word` most likely meant: one whose last word is `word` or one or two
// edits from it; empty when none is that near.
std::string NearestCommand(const CLI::App* program, const std::string& word);

// CLI11's failure message for a parser's error: its text, cut and made
// visible, and the pointer at the help of the command it came from.
std::string ParserFailureText(const CLI::App* program, const CLI::Error& error);

}  // namespace appdetail::host
