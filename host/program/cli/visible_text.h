// Text from outside (catalogue strings, ID-list lines, file names) made safe
// to show on a terminal or in one stderr line: no byte of it can end a line,
// move the cursor or start an escape sequence.
#pragma once

#include <cstddef>
#include <string>

namespace appdetail::host {

// True when `text` is well-formed UTF-8 (no overlong forms, surrogates or
// values above U+10FFFF).
bool IsUtf8(const std::string& text);

// `text` with every control character shown as an escape: \t \n \r \e,
// NUL, the other C0 and C1 controls, DEL, the line and paragraph separators, the
// byte order mark and the bidirectional controls as \u{XXXX}, and a byte
// that is not UTF-8 as \x{XX}. Everything else stays as it is. With
// `maxCharacters`, at most that many characters of `text` are shown, and
// "..." marks the cut.
std::string VisibleText(const std::string& text, size_t maxCharacters = std::string::npos);

// `text` as a message quotes it: made visible, between single quotes
// ('evil\nname'), so that whatever it holds stays inside the quotes and on
// the message's one line.
std::string Quoted(const std::string& text, size_t maxCharacters = std::string::npos);

}  // namespace appdetail::host
