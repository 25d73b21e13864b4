/*
 * Turns ID arguments and ID files into one vector of 32-bit integers. CollectIds parses the
 * arguments first, then lets ReadIdLines append the IDs of the file or of standard input. Both
 * ways end in ParseApplicationId, so a number is judged alike wherever it stands. The first bad ID
 * throws and ends the whole read; duplicates are kept.
 */
#include "cli/id_list.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>

#include "cli/errors.h"
#include "cli/number_arguments.h"
#include "files/file_system.h"
#include "files/input_file.h"

namespace appdetail::host {
namespace {

constexpr char kUtf8Bom[] = "\xEF\xBB\xBF";

// UTF-16 text shows as a byte order mark FF FE or FE FF, or, without one,
// as a NUL byte beside every ASCII digit.
bool LooksLikeUtf16(const std::string& firstLine) {
    if (firstLine.size() >= 2) {
        const auto b0 = static_cast<unsigned char>(firstLine[0]);
        const auto b1 = static_cast<unsigned char>(firstLine[1]);
        if ((b0 == 0xFF && b1 == 0xFE) || (b0 == 0xFE && b1 == 0xFF)) return true;
    }
    // Counts NULs at even and odd offsets apart. "12" in little-endian UTF-16 is 31 00 32 00: half
    // is 2 and nuls[1] is 2, so it matches. An empty or one-byte line has half 0 and never does.
    size_t nuls[2] = {0, 0};
    for (size_t i = 0; i < firstLine.size(); ++i)
        if (firstLine[i] == 0) ++nuls[i % 2];
    const size_t half = firstLine.size() / 2;
    return half > 0 && (nuls[0] >= half || nuls[1] >= half);
}

}  // namespace

int32_t ParseApplicationId(const std::string& text) {
    return static_cast<int32_t>(ParseDecimal(text, "application ID", INT32_MIN, INT32_MAX));
}

void ReadIdLines(std::istream& in, const std::string& source, std::vector<int32_t>* ids) {
    std::string line;
    for (uint64_t number = 1; std::getline(in, line); ++number) {
        if (number == 1) {
            if (LooksLikeUtf16(line))
                throw UsageError(source + ": the ID list is UTF-16 text; save it as UTF-8 (or ASCII), one ID per line");
            // sizeof counts the terminating NUL, hence the - 1. A mark left in place would make
            // the first ID unreadable, as TrimBlanks does not remove it.
            if (line.rfind(kUtf8Bom, 0) == 0) line.erase(0, sizeof kUtf8Bom - 1);
        }
        const std::string text = TrimBlanks(line);
        if (text.empty() || text[0] == '#') continue;
        try {
            ids->push_back(ParseApplicationId(text));
        } catch (const UsageError& e) {
            // Blank and comment lines are counted too, so the number is the one an editor shows.
            throw UsageError(source + ":" + std::to_string(number) + ": " + e.what());
        }
    }
    // getline ends the loop alike at the end of the list and on a read error; bad() keeps a list
    // cut short from passing as complete.
    if (in.bad()) throw RuntimeFailure("cannot read the ID list " + source + ": " + std::strerror(errno));
}

std::vector<int32_t> CollectIds(const std::vector<std::string>& arguments, const std::string& file) {
    std::vector<int32_t> ids;
    ids.reserve(arguments.size());
    for (const std::string& argument : arguments) ids.push_back(ParseApplicationId(argument));
    if (file.empty()) return ids;
    const InputName input{InputRole::IdList, file};
    CheckInput(input);
    if (IsStandardInput(input)) {
        ReadIdLines(std::cin, "standard input", &ids);
        // std::cin shows a failed read as the end of the list; the stream
        // under it keeps the error.
        if (std::ferror(stdin))
            throw RuntimeFailure("cannot read " + DescribeInput(input) + ": " + std::strerror(errno));
        return ids;
    }
    std::ifstream in(PathFromUtf8(file), std::ios::binary);  // read as on Linux: no CRLF or Ctrl-Z rules
    if (!in) throw RuntimeFailure("cannot open " + DescribeInput(input) + ": " + std::strerror(errno));
    ReadIdLines(in, InputNameText(input), &ids);
    return ids;
}

}  // namespace appdetail::host
