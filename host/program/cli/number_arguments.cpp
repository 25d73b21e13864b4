/*
 * Reads decimal integers strictly and words the refusal. ReadDecimal parses, ParseDecimal adds the
 * range and the message, and ParseDetailTableNumber adds a reason for negative numbers.
 * NumberRules wraps these as CLI11 transforms that hold a refusal back instead of throwing it, so
 * Check has to run after the parse and before the values are used. The validators capture `this`:
 * the NumberRules object must stay in place and outlive the parse.
 */
#include "cli/number_arguments.h"

#include <charconv>
#include <optional>

#include "appdetail/hostkit/module_protocol.h"
#include "cli/errors.h"
#include "cli/visible_text.h"

namespace appdetail::host {
namespace {

// Enough of a bad value to recognise it; a 10 MB line stays out of stderr.
constexpr size_t kShownCharacters = 40;

}  // namespace

std::string TrimBlanks(const std::string& text) {
    const char* blanks = " \t\r\n";
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos) return std::string();
    // Both positions are inclusive, hence the + 1: for " 42 " they are 1 and 2, which gives length
    // 2.
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

std::string NumberError(const std::string& text, const std::string& what, int64_t least, int64_t most) {
    return what + " " + Quoted(text, kShownCharacters) + " is not a decimal integer from " + std::to_string(least) +
           " to " + std::to_string(most);
}

std::optional<int64_t> ReadDecimal(const std::string& text) {
    const std::string digits = TrimBlanks(text);
    const char* begin = digits.data();
    const char* end = begin + digits.size();
    if (begin != end && *begin == '+') ++begin;  // from_chars takes a '-' only
    int64_t value = 0;
    // from_chars in base 10 reads no prefix, exponent or fraction.
    const auto [stop, error] = std::from_chars(begin, end, value);
    // A '-' counts only as the very first character: in "+-5" begin has moved past the '+', so the
    // text is refused although from_chars would read -5. A lone "+" leaves nothing to read and is
    // refused too.
    const bool whole = begin != end && (*begin != '-' || begin == digits.data());
    // "12abc" stops before the end, and a number beyond 64 bits sets the error; both give none.
    if (!whole || error != std::errc() || stop != end) return std::nullopt;
    return value;
}

int64_t ParseDecimal(const std::string& text, const std::string& what, int64_t least, int64_t most) {
    const std::optional<int64_t> value = ReadDecimal(text);
    if (!value || *value < least || *value > most) throw UsageError(NumberError(text, what, least, most));
    return *value;
}

void RefuseNegativeTableNumber(int32_t number) {
    if (hostkit::IsNameableTableNumber(number)) return;
    const std::string table = hostkit::DetailTableName(number);
    throw UsageError("--table " + std::to_string(number) + ": SQLite cannot name the table " + table +
                     " in the statements the module forms (the name is not quoted there); use 0 or more");
}

int32_t ParseDetailTableNumber(const std::string& text) {
    // A negative 32-bit number gets the reason it is refused; anything else
    // that is no table number, the range accepted.
    const std::optional<int64_t> value = ReadDecimal(text);
    // -5 is handled here, while -3000000000 lies below INT32_MIN and falls through to
    // ParseDecimal's range message.
    if (value && *value >= INT32_MIN && *value < 0) RefuseNegativeTableNumber(static_cast<int32_t>(*value));
    return static_cast<int32_t>(ParseDecimal(text, "--table", 0, INT32_MAX));
}

CLI::Validator NumberRules::Rule(std::function<int64_t(const std::string&)> read) {
    return CLI::Validator(
        [this, read](std::string& text) {
            try {
                // The text is rewritten in place for CLI11 to convert: "+007" becomes "7".
                text = std::to_string(read(text));
            } catch (const UsageError& e) {
                if (!refused_) refused_ = e.what();
                text = "0";  // converted, never used: Check throws first
            }
            // An empty string tells CLI11 that the value passed, so the parse goes on even after a
            // refusal.
            return std::string();
        },
        std::string());
}

CLI::Validator NumberRules::Decimal(const std::string& what, int64_t least, int64_t most) {
    return Rule([what, least, most](const std::string& text) { return ParseDecimal(text, what, least, most); });
}

CLI::Validator NumberRules::DetailTable() {
    return Rule([](const std::string& text) { return ParseDetailTableNumber(text); });
}

void NumberRules::Check() const {
    if (refused_) throw UsageError(*refused_);
}

}  // namespace appdetail::host
