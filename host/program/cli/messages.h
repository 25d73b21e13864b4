// The one way appdetail-host writes a line to stderr. Each line goes out
// whole and made visible (visible_text.h): whatever a message quotes (a path,
// an argument, a statement, a parser's error, a system's reason) can neither
// end the line, forge another one, nor start an escape sequence.
#pragma once

#include <ostream>
#include <string>

namespace appdetail::host {

// "appdetail-host: <text>\n", the text made visible.
void WriteMessage(std::ostream& err, const std::string& text);

// "Wrote <what> to <path><detail>\n", made visible: the one line every
// command that writes a file ends with, on stderr, so that it never mixes
// with the output (`detail` starts with its own separator, " (...)" or ": ...").
void WriteWrote(std::ostream& err, const std::string& what, const std::string& path,
                const std::string& detail = std::string());

// "<line>\n", the line made visible: a line that is not a message of the
// program's own, such as a statement --trace-sql shows.
void WriteVisibleLine(std::ostream& err, const std::string& line);

// `text` line by line, each line made visible, each ended with "\n": text of
// several lines that is the program's own but may echo what it was given
// (the command-line parser's help).
void WriteVisibleLines(std::ostream& out, const std::string& text);

}  // namespace appdetail::host
