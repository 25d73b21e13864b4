/*
 * Turns a Windows error code into one line of UTF-8 that always carries the number, even when the
 * system has no text for it.
 */
#include "appdetail/hostkit/system_error.h"

#if defined(_WIN32)
#include <windows.h>

#include "appdetail/hostkit/text.h"

namespace appdetail::hostkit {

std::string WindowsErrorText(unsigned long code) {
    wchar_t* text = nullptr;
    // The system allocates the buffer and stores its address in text, hence the cast and the
    // LocalFree. On failure text stays null, which LocalFree accepts.
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    const std::string raw = length > 0 ? ToUtf8(text, length) : std::string();
    LocalFree(text);
    // Inserts are left as %1, %2...: the caller's message names the file.
    std::string reason;
    // Error 193, "%1 is not a valid Win32 application." plus a line break, ends as "the file is
    // not a valid Win32 application (error 193)".
    for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '%' && i + 1 < raw.size() && raw[i + 1] >= '1' && raw[i + 1] <= '9') {
            reason += "the file";
            while (i + 1 < raw.size() && raw[i + 1] >= '0' && raw[i + 1] <= '9') ++i;
        } else if (raw[i] == '\r' || raw[i] == '\n') {
            reason += ' ';
        } else {
            reason += raw[i];
        }
    }
    while (!reason.empty() && (reason.back() == ' ' || reason.back() == '.')) reason.pop_back();
    const std::string number = "error " + std::to_string(code);
    return reason.empty() ? number : reason + " (" + number + ")";
}

}  // namespace appdetail::hostkit
#endif
