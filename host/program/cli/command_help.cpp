#include "cli/command_help.h"

#include <algorithm>
#include <functional>
#include <vector>

#include "cli/visible_text.h"

namespace appdetail::host {
namespace {

// Enough of the parser's text to say what it refuses.
constexpr size_t kShownParserCharacters = 300;

std::vector<const CLI::App*> Commands(const CLI::App* command) {
    const std::function<bool(const CLI::App*)> every = [](const CLI::App*) { return true; };
    return command->get_subcommands(every);
}

// Edits (insert, delete, replace, swap two neighbours) from `a` to `b`.
size_t Edits(const std::string& a, const std::string& b) {
    std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
    for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (size_t i = 1; i <= a.size(); ++i)
        for (size_t j = 1; j <= b.size(); ++j) {
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] != b[j - 1] ? 1 : 0)});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    return d[a.size()][b.size()];
}

void Nearest(const CLI::App* command, const std::string& words, const std::string& word, size_t* best,
             std::string* found) {
    for (const CLI::App* sub : Commands(command)) {
        const std::string path = words.empty() ? sub->get_name() : words + " " + sub->get_name();
        const size_t edits = Edits(word, sub->get_name());
        if (edits < *best) {
            *best = edits;
            *found = path;
        }
        Nearest(sub, path, word, best, found);
    }
}

}  // namespace

std::string CommandPath(const CLI::App* command) {
    std::string path = command->get_name();
    for (const CLI::App* up = command->get_parent(); up != nullptr; up = up->get_parent())
        path = up->get_name() + " " + path;
    return path;
}

std::string HelpPointer(const CLI::App* command) {
    return "(see: " + CommandPath(command) + " --help)";
}

const CLI::App* ReachedCommand(const CLI::App* program) {
    const CLI::App* at = program;
    for (bool deeper = true; deeper;) {
        deeper = false;
        for (const CLI::App* sub : Commands(at))
            if (sub->parsed()) {
                at = sub;
                deeper = true;
                break;
            }
    }
    return at;
}

std::string NearestCommand(const CLI::App* program, const std::string& word) {
    // Two edits at most, and fewer than half the word: "qurey" is query,
    // "frobnicate" is nothing.
    size_t best = std::min<size_t>(3, (word.size() + 1) / 2);
    std::string found;
    Nearest(program, std::string(), word, &best, &found);
    return found;
}

std::string ParserFailureText(const CLI::App* program, const CLI::Error& error) {
    // CLI11's text quotes the arguments it refuses (made visible when
    // shown), cut so that a 10 MB argument stays out of stderr.
    return VisibleText(error.what(), kShownParserCharacters) + " " + HelpPointer(ReachedCommand(program));
}

}  // namespace appdetail::host
