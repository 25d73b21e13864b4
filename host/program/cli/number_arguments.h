// Numbers on the command line and in ID lists, all read one way: decimal
// digits with an optional sign, surrounding blanks ignored; "01000" is 1000,
// and "0x10", "1e3", "" and "12abc" are refused alike, with one message
// format: "<what> '<text>' is not a decimal integer from <least> to <most>".
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>

#include <CLI/CLI.hpp>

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

// The rule as CLI11 validators of the program's number options: a text the
// rule takes within [least, most] becomes its plain digits, which CLI11
// converts to the option's type. The first text refused is kept, with
// NumberError's message, and Check throws it as a UsageError once the parse
// is done: the parser's own errors (an unknown option, a missing one) and
// --help come first, and the numbers are judged in the options' order.
class NumberRules {
public:
    CLI::Validator Decimal(const std::string& what, int64_t least, int64_t most);
    // A detail table number: ParseDetailTableNumber's rule and messages.
    CLI::Validator DetailTable();
    // Throws UsageError for the first number refused.
    void Check() const;

private:
    CLI::Validator Rule(std::function<int64_t(const std::string&)> read);
    std::optional<std::string> refused_;
};

// A number option bound to `value` of its own integer type, read by the
// rule within [least, most] (by default the type's range), its default the
// value it holds, shown in the help.
template <class Number>
CLI::Option* AddNumberOption(CLI::App* app, NumberRules& rules, const std::string& name, Number& value,
                             const std::string& description, const std::string& typeName,
                             int64_t least = std::numeric_limits<Number>::min(),
                             int64_t most = std::numeric_limits<Number>::max()) {
    return app->add_option(name, value, description)
        ->type_name(typeName)
        ->capture_default_str()
        ->transform(rules.Decimal(name, least, most));
}

}  // namespace appdetail::host
