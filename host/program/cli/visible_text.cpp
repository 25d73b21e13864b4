/*
 * Decodes text one UTF-8 character at a time, copying displayable characters and rewriting the
 * others as backslash escapes. Validation uses the same decoder, where a length of 0 marks a
 * malformed byte.
 */
#include "cli/visible_text.h"

#include <cstdint>
#include <cstdio>

#include "appdetail/hostkit/text.h"

namespace appdetail::host {
namespace {

bool Invisible(char32_t point) {
    return point < 0x20 || (point >= 0x7F && point <= 0x9F) || point == 0x2028 || point == 0x2029 || point == 0xFEFF ||
           (point >= 0x202A && point <= 0x202E) || (point >= 0x2066 && point <= 0x2069) || point == 0x200E ||
           point == 0x200F;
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
        const size_t length = appdetail::hostkit::DecodeUtf8(text, i, &point);
        if (length == 0) return false;
        i += length;
    }
    return true;
}

std::string VisibleText(const std::string& text, size_t maxCharacters) {
    std::string shown;
    size_t characters = 0;
    for (size_t i = 0; i < text.size(); ++characters) {
        // Tested only while text remains: with a limit of 3, "abc" stays whole and "abcd" becomes
        // "abc...". An escape counts as one character.
        if (characters == maxCharacters) return shown + "...";
        char32_t point = 0;
        const size_t length = appdetail::hostkit::DecodeUtf8(text, i, &point);
        if (length == 0) {
            char escaped[8];
            // Without the uint8_t step a signed char 0xFF would widen to FFFFFFFF and be cut off
            // by the buffer.
            std::snprintf(escaped, sizeof escaped, "\\x{%02X}", static_cast<unsigned>(static_cast<uint8_t>(text[i])));
            shown += escaped;
            // Skipping one byte guarantees progress and lets decoding resume at the next.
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
    // The cut mark falls inside the quotes.
    return "'" + VisibleText(text, maxCharacters) + "'";
}

}  // namespace appdetail::host
