// Text conversions a host program needs around the module's UTF-16 texts.
//
// Like every C++ helper of the kit (as opposed to interface methods), these
// may throw std::bad_alloc and nothing else.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "appdetail/base_types.h"

namespace appdetail::hostkit {

// Owned UTF-16 text in the unit type of the interfaces.
using WideText = std::basic_string<wchar16>;

// UTF-16 to UTF-8. An unpaired surrogate becomes U+FFFD. A null text gives
// the empty string; the second form reads up to the first zero unit.
std::string ToUtf8(const wchar16* text, size_t units);
std::string ToUtf8(const wchar16* text);
inline std::string ToUtf8(const WideText& text) {
    return ToUtf8(text.data(), text.size());
}

// The most bytes the UTF-8 of `units` UTF-16 units takes: three a unit (a
// surrogate pair, two units, takes four).
constexpr size_t MostUtf8Bytes(size_t units) noexcept {
    return 3 * units;
}

// UTF-16 to UTF-8 as ToUtf8 converts, written at `out`, which has room for
// MostUtf8Bytes(units) bytes; answers the end of what it wrote. For a caller
// that keeps its room from one text to the next.
char* WriteUtf8(const wchar16* text, size_t units, char* out) noexcept;

// UTF-8 to UTF-16. Every byte that does not start or continue a well-formed
// sequence (overlong forms, surrogates and values above U+10FFFF included)
// becomes one U+FFFD.
WideText ToUtf16(const std::string& text);

// The one UTF-8 decoder of the host side (ToUtf16 and the host program's
// visible-text rule use it): the code point of the well-formed sequence
// starting at text[at] (at < text.size()) and its length in bytes, or 0 when
// the bytes there start none (a stray continuation byte, an overlong form, a
// surrogate, a value above U+10FFFF, a sequence cut short). *point is written
// only on success.
size_t DecodeUtf8(std::string_view text, size_t at, char32_t* point) noexcept;

// Length of a NUL-terminated UTF-16 text in units; 0 for null.
size_t WideLength(const wchar16* text) noexcept;

// True when two names are the same but for the case of ASCII letters, as
// SQLite compares table and column names; other units compare as they are.
// For UTF-8 (char) and UTF-16 (wchar16) names alike.
template <class Unit>
bool SameAsciiName(std::basic_string_view<Unit> a, std::basic_string_view<Unit> b) noexcept {
    if (a.size() != b.size()) return false;
    const auto fold = [](Unit u) { return u >= 'A' && u <= 'Z' ? static_cast<Unit>(u + ('a' - 'A')) : u; };
    for (size_t i = 0; i < a.size(); ++i)
        if (fold(a[i]) != fold(b[i])) return false;
    return true;
}

}  // namespace appdetail::hostkit
