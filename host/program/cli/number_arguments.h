// Numbers on the command line and in ID lists, all read one way: decimal
// digits with an optional sign, surrounding blanks ignored; "01000" is 1000,
// and "0x10", "1e3", "" and "12abc" are refused alike, with one message
// format: "<what> '<text>' is not a decimal integer from <least> to <most>".
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace appdetail::host {

// The number in `text`; throws UsageError naming `what` and the text (cut
// and made visible) when it is none or lies outside [least, most].
int64_t ParseDecimal(const std::string& text, const std::string& what, int64_t least, int64_t most);

// `text` without the blanks (space, tab, CR, LF) around it.
std::string TrimBlanks(const std::string& text);

// The number in `text` read that way, whatever its size within 64 bits;
// none when `text` is no decimal integer.
std::optional<int64_t> ReadDecimal(const std::string& text);

// The message ParseDecimal throws.
std::string NumberError(const std::string& text, const std::string& what, int64_t least, int64_t most);

// A detail table number for the module: 0 or more. SQLite cannot name a
// negative one in the statements the module forms (Table_-5_Detail is not
// quoted there), so such a number is a usage error.
int32_t ParseDetailTableNumber(const std::string& text);
void RefuseNegativeTableNumber(int32_t number);

}  // namespace appdetail::host
