/*
 * Turns command-line words and the lines of a list into 32-bit application IDs. Both routes trim
 * the text and share one strict parser, and a bad ID throws UsageError, while a list that cannot
 * be opened or read throws RuntimeFailure.
 */
#include "id_list.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <iostream>

#include "errors.h"

namespace appdetail::host {
namespace {

// The '\r' matters for lists with CRLF line ends, as getline strips the '\n' alone.
std::string Trimmed(const std::string& text) {
    const char* blanks = " \t\r\n";
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos) return std::string();
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// The ID in `text`, or false when the whole text is not one.
bool ParseId(const std::string& text, int32_t* id) {
    const char* begin = text.data();
    const char* end = begin + text.size();
    if (begin != end && *begin == '+') {  // from_chars takes a '-' only
        ++begin;
        // Without this, "+-5" would be read as -5 once the plus is skipped.
        if (begin != end && *begin == '-') return false;
    }
    auto [stop, error] = std::from_chars(begin, end, *id);
    // "3001x" stops early, 2147483648 is out of range and empty text has no digits: all are
    // refused.
    return error == std::errc() && stop == end;
}

}  // namespace

int32_t ParseApplicationId(const std::string& text) {
    int32_t id = 0;
    if (!ParseId(Trimmed(text), &id))
        throw UsageError("'" + text + "' is not an application ID (a 32-bit integer such as 3001)");
    return id;
}

void ReadIdLines(std::istream& in, const std::string& source, std::vector<int32_t>* ids) {
    std::string line;
    // Blank and '#' lines are counted too, so the number in an error is the line's place in the
    // source.
    for (uint64_t number = 1; std::getline(in, line); ++number) {
        const std::string text = Trimmed(line);
        if (text.empty() || text[0] == '#') continue;
        int32_t id = 0;
        if (!ParseId(text, &id))
            throw UsageError(source + ":" + std::to_string(number) + ": '" + text +
                             "' is not an application ID (a 32-bit integer such as 3001)");
        ids->push_back(id);
    }
    // The loop ends alike at the end of input and on a read error; bad() tells them apart, so a
    // list cut short is not taken as whole.
    if (in.bad()) throw RuntimeFailure("cannot read the ID list " + source);
}

// IDs from arguments come first, then the list's, in order and with duplicates kept.
std::vector<int32_t> CollectIds(const std::vector<std::string>& arguments, const std::string& file) {
    std::vector<int32_t> ids;
    ids.reserve(arguments.size());
    for (const std::string& argument : arguments) ids.push_back(ParseApplicationId(argument));
    if (file.empty()) return ids;
    if (file == "-") {
        ReadIdLines(std::cin, "standard input", &ids);
        return ids;
    }
    std::ifstream in(file);
    if (!in) throw RuntimeFailure("cannot open the ID list '" + file + "': " + std::strerror(errno));
    ReadIdLines(in, file, &ids);
    return ids;
}

}  // namespace appdetail::host
