// ASCII conversions of the toolkit's UTF-16 strings for tests: enough for
// our fixtures, and failure messages that never hold raw bytes.
#pragma once

#include <string>

#include "appdetail/base_types.h"
#include "appdetail/hostkit/text.h"

namespace testing_support {

using appdetail::hostkit::WideText;

inline WideText Wide(const std::string& ascii) {
    return WideText(ascii.begin(), ascii.end());
}

inline std::string Narrow(const WideText& text) {
    std::string out;
    for (wchar16 unit : text) out += unit < 0x80 ? static_cast<char>(unit) : '?';
    return out;
}

inline std::string Narrow(const wchar16* text) {
    return text == nullptr ? std::string("(null)") : Narrow(WideText(text));
}

}  // namespace testing_support
