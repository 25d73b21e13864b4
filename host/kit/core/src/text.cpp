#include "appdetail/hostkit/text.h"

#include <cstdint>

namespace appdetail::hostkit {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

void AppendUtf16(WideText& out, char32_t c) {
    if (c < 0x10000) {
        out += static_cast<wchar16>(c);
    } else {
        c -= 0x10000;
        out += static_cast<wchar16>(0xD800 | (c >> 10));
        out += static_cast<wchar16>(0xDC00 | (c & 0x3FF));
    }
}

bool IsHighSurrogate(char32_t u) {
    return u >= 0xD800 && u <= 0xDBFF;
}
bool IsLowSurrogate(char32_t u) {
    return u >= 0xDC00 && u <= 0xDFFF;
}

}  // namespace

size_t DecodeUtf8(std::string_view text, size_t at, char32_t* point) noexcept {
    const auto byte = [&](size_t k) { return static_cast<uint8_t>(text[k]); };
    const uint8_t lead = byte(at);
    if (lead < 0x80) {
        *point = lead;
        return 1;
    }
    size_t length = 0;
    char32_t least = 0;
    char32_t c = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2, least = 0x80, c = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, least = 0x800, c = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, least = 0x10000, c = lead & 0x07;
    } else {
        return 0;
    }
    if (text.size() - at < length) return 0;
    for (size_t k = 1; k < length; ++k) {
        if ((byte(at + k) & 0xC0) != 0x80) return 0;
        c = c << 6 | (byte(at + k) & 0x3F);
    }
    if (c < least || c > 0x10FFFF || IsHighSurrogate(c) || IsLowSurrogate(c)) return 0;
    *point = c;
    return length;
}

size_t WideLength(const wchar16* text) noexcept {
    size_t n = 0;
    if (text != nullptr)
        while (text[n] != 0) ++n;
    return n;
}

std::string ToUtf8(const wchar16* text, size_t units) {
    std::string out;
    if (text == nullptr) return out;
    // The ASCII head (all of most catalogue texts) a unit per byte, in one
    // loop the compiler widens; the rest unit by unit.
    size_t ascii = 0;
    while (ascii < units && text[ascii] < 0x80) ++ascii;
    out.resize(ascii);
    for (size_t i = 0; i < ascii; ++i) out[i] = static_cast<char>(text[i]);
    if (ascii == units) return out;
    out.reserve(units);
    for (size_t i = ascii; i < units; ++i) {
        char32_t u = text[i];
        if (IsHighSurrogate(u) && i + 1 < units && IsLowSurrogate(text[i + 1])) {
            u = 0x10000 + ((u - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (IsHighSurrogate(u) || IsLowSurrogate(u)) {
            u = kReplacement;
        }
        AppendUtf8(out, u);
    }
    return out;
}

std::string ToUtf8(const wchar16* text) {
    return ToUtf8(text, WideLength(text));
}

WideText ToUtf16(const std::string& text) {
    WideText out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        // A byte that starts no well-formed sequence becomes one U+FFFD.
        char32_t point = kReplacement;
        const size_t length = DecodeUtf8(text, i, &point);
        AppendUtf16(out, length == 0 ? kReplacement : point);
        i += length == 0 ? 1 : length;
    }
    return out;
}

}  // namespace appdetail::hostkit
