// UTF-16 strings and conversions for tests (ASCII only is enough for our
// fixtures and failure messages).
#pragma once

#include <string>

#include "appdetail/base_types.h"

namespace testing_support {

using Text16 = std::basic_string<wchar16>;

inline Text16 Wide(const std::string& ascii) {
    return Text16(ascii.begin(), ascii.end());
}

inline std::string Narrow(const Text16& text) {
    std::string out;
    for (wchar16 unit : text) out += unit < 0x80 ? static_cast<char>(unit) : '?';
    return out;
}

inline std::string Narrow(const wchar16* text) {
    return text == nullptr ? std::string("(null)") : Narrow(Text16(text));
}

}  // namespace testing_support
