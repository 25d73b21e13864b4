// Bounded UTF-16 formatting of the two directives the module's SQL and table
// names use: %d (signed 32-bit decimal) and %s (a UTF-16 text); %% writes a
// percent sign. On Windows the text is produced by wsprintfW; elsewhere by
// our own writer. Either way the length is measured first: a text that does
// not fit its buffer (terminator included) is a failure, never cut short.
#pragma once

#include <cstddef>
#include <cstdint>

#include "appdetail/base_types.h"

namespace appdetail {

struct FormatArg {
    enum class Kind { Number, Text };
    Kind kind;
    int32_t number;
    const wchar16* text;

    FormatArg(int32_t value) noexcept : kind(Kind::Number), number(value), text(nullptr) {}  // NOLINT
    FormatArg(const wchar16* value) noexcept : kind(Kind::Text), number(0), text(value) {}   // NOLINT
};

// The signed decimal digits of `value` into digits[], '-' first when it is
// negative, as %d writes them; answers the count. No terminator.
size_t DecimalDigits(int32_t value, wchar16 (&digits)[11]) noexcept;

// Formats into out[capacity], never writing past it. Answers true with the
// terminated text on success. Answers false, with out holding the empty text
// when capacity > 0 (units after the first may have been written),
// when the result does not fit, a directive is not one of %d %s %%, the
// arguments do not match the directives in number or kind, or a text is null.
bool FormatText(wchar16* out, size_t capacity, const wchar16* format, const FormatArg* args, size_t count) noexcept;

template <class... Args>
bool FormatTextInto(wchar16* out, size_t capacity, const wchar16* format, Args... args) noexcept {
    const FormatArg list[] = {FormatArg(args)..., FormatArg(static_cast<const wchar16*>(nullptr))};
    return FormatText(out, capacity, format, list, sizeof...(Args));
}

template <size_t Capacity, class... Args>
bool FormatText(wchar16 (&out)[Capacity], const wchar16* format, Args... args) noexcept {
    return FormatTextInto(out, Capacity, format, args...);
}

}  // namespace appdetail
