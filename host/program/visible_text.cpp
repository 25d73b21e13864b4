/*
 * Makes arbitrary bytes fit to show in a message by escaping malformed UTF-8 and characters that
 * would be unseen or disturb the display. DecodeAt does the strict decoding for both IsUtf8, which
 * stops at the first bad byte, and VisibleText, which escapes that byte and goes on.
 */
#include "visible_text.h"

#include <cstdint>
#include <cstdio>

namespace appdetail::host {
namespace {

// The code point of the well-formed sequence at text[i], and its length in
// bytes; a length of 0 when the byte there starts none.
size_t DecodeAt(const std::string& text, size_t i, char32_t* point) {
    const auto byte = [&](size_t k) { return static_cast<uint8_t>(text[k]); };
    const uint8_t lead = byte(i);
    if (lead < 0x80) {
        *point = lead;
        return 1;
    }
    size_t length = 0;
    char32_t least = 0;
    // C0 and C1 could only start overlong forms, and F5 and above would pass U+10FFFF, so no range
    // includes them.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, least = 0x80, *point = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, least = 0x800, *point = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, least = 0x10000, *point = lead & 0x07;
    } else {
        return 0;
    }
    if (i + length > text.size()) return 0;
    // Each continuation byte adds six bits: E2 82 AC gives 0x2, then 0x82, then 0x20AC.
    for (size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
        *point = *point << 6 | (byte(i + k) & 0x3F);
    }
    // Refuses overlong forms (E0 80 80), surrogates (ED A0 80) and values past the Unicode range
    // (F4 90 80 80).
    if (*point < least || *point > 0x10FFFF || (*point >= 0xD800 && *point <= 0xDFFF)) return 0;
    return length;
}

// Besides control characters, this covers line separators, the byte order mark and the direction
// marks that can reorder the text around them.
bool Invisible(char32_t point) {
    return point < 0x20 || (point >= 0x7F && point <= 0x9F) || point == 0x2028 || point == 0x2029 ||
           point == 0xFEFF || (point >= 0x202A && point <= 0x202E) || (point >= 0x2066 && point <= 0x2069) ||
           point == 0x200E || point == 0x200F;
}

std::string Escape(char32_t point) {
    switch (point) {
        case '\t': return "\\t";
        case '\n': return "\\n";
        case '\r': return "\\r";
        case 0x1B: return "\\e";
        default: break;
    }
    char text[16];
    std::snprintf(text, sizeof text, "\\u{%04X}", static_cast<unsigned>(point));
    return text;
}

}  // namespace

bool IsUtf8(const std::string& text) {
    char32_t point = 0;
    for (size_t i = 0; i < text.size();) {
        const size_t length = DecodeAt(text, i, &point);
        if (length == 0) return false;
        i += length;
    }
    return true;
}

std::string VisibleText(const std::string& text, size_t maxCharacters) {
    std::string shown;
    size_t characters = 0;
    for (size_t i = 0; i < text.size(); ++characters) {
        // Tested only while text remains, so with a limit of 3 "abc" stays whole and "abcd"
        // becomes "abc...". An escape counts as one character, however long it prints.
        if (characters == maxCharacters) return shown + "...";
        char32_t point = 0;
        const size_t length = DecodeAt(text, i, &point);
        if (length == 0) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x{%02X}", static_cast<unsigned>(static_cast<uint8_t>(text[i])));
            shown += escaped;
            // Skips just the bad byte, so C3 41 shows as \x{C3} followed by A.
            ++i;
            continue;
        }
        if (Invisible(point)) {
            shown += Escape(point);
        } else {
            shown.append(text, i, length);
        }
        i += length;
    }
    return shown;
}

std::string Quoted(const std::string& text, size_t maxCharacters) {
    return "'" + VisibleText(text, maxCharacters) + "'";
}

}  // namespace appdetail::host
