/*
 * Writes lines after VisibleText has treated whatever they quote. WriteMessage and WriteWrote add
 * only their wording and go through WriteVisibleLine, while WriteVisibleLines splits a longer text
 * first.
 */
#include "cli/messages.h"

#include "cli/visible_text.h"

namespace appdetail::host {

void WriteMessage(std::ostream& err, const std::string& text) {
    WriteVisibleLine(err, "appdetail-host: " + text);
}

void WriteWrote(std::ostream& err, const std::string& what, const std::string& path, const std::string& detail) {
    WriteVisibleLine(err, "Wrote " + what + " to " + path + detail);
}

void WriteVisibleLine(std::ostream& err, const std::string& line) {
    // One write per line, so that lines of two writers never interleave.
    err << VisibleText(line) + "\n";
    err.flush();
}

void WriteVisibleLines(std::ostream& out, const std::string& text) {
    std::string shown;
    // A final newline adds no empty line: "a\nb\n" and "a\nb" both give two lines. Empty text
    // writes nothing.
    for (size_t start = 0; start < text.size();) {
        const size_t end = text.find('\n', start);
        const size_t stop = end == std::string::npos ? text.size() : end;
        shown += VisibleText(text.substr(start, stop - start)) + "\n";
        start = stop + 1;
    }
    out << shown;
}

}  // namespace appdetail::host
