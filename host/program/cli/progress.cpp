#include "cli/progress.h"

#include <chrono>
#include <cstdio>
#include <utility>

#if defined(_WIN32)
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace appdetail::host {
namespace {

constexpr uint64_t kRedrawMilliseconds = 100;  // ten times a second at most

// "12.3 s" under a minute, "4 min 05 s" from there.
std::string Elapsed(uint64_t milliseconds) {
    char text[32];
    const uint64_t seconds = milliseconds / 1000;
    if (seconds < 60)
        std::snprintf(text, sizeof text, "%llu.%llu s", static_cast<unsigned long long>(seconds),
                      static_cast<unsigned long long>(milliseconds % 1000 / 100));
    else
        std::snprintf(text, sizeof text, "%llu min %02llu s", static_cast<unsigned long long>(seconds / 60),
                      static_cast<unsigned long long>(seconds % 60));
    return text;
}

}  // namespace

bool IsTerminal(int fd) {
#if defined(_WIN32)
    // _isatty is true for any character device, the NUL device among them.
    const HANDLE handle = GetStdHandle(fd == 1 ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
    DWORD mode = 0;
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
#else
    return isatty(fd) == 1;
#endif
}

bool ProgressWanted(ProgressChoice choice) {
    if (choice == ProgressChoice::Auto) return IsTerminal(2);
    return choice == ProgressChoice::Force;
}

ProgressClock SteadyProgressClock() {
    return [] {
        const auto now = std::chrono::steady_clock::now().time_since_epoch();
        return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
    };
}

ProgressLine::ProgressLine(std::ostream& terminal, std::string what, uint64_t total, ProgressClock clock)
    : terminal_(terminal), what_(std::move(what)), total_(total), clock_(std::move(clock)), start_(clock_()) {}

ProgressLine::~ProgressLine() {
    Erase();
}

std::string ProgressLine::Text(const std::string& what, uint64_t done, uint64_t total, uint64_t elapsedMilliseconds) {
    std::string text = std::to_string(done);
    if (total != 0) text += " of " + std::to_string(total);
    text += " " + what;
    // No rate before a tenth of a second: it would say nothing true.
    if (elapsedMilliseconds >= kRedrawMilliseconds)
        text += ", " + std::to_string(done * 1000 / elapsedMilliseconds) + "/s";
    return text + ", " + Elapsed(elapsedMilliseconds);
}

void ProgressLine::Count(uint64_t done) {
    const uint64_t now = clock_();
    if (drawn_ && now - lastDrawn_ < kRedrawMilliseconds) return;
    Draw(done, now);
}

void ProgressLine::Restart(std::string what, uint64_t total) {
    what_ = std::move(what);
    total_ = total;
    drawn_ = false;
}

void ProgressLine::Draw(uint64_t done, uint64_t now) {
    const std::string text = Text(what_, done, total_, now - start_);
    // Over the line shown before: a shorter text pads the rest with blanks.
    // Blanks and a carriage return work on every terminal and console.
    std::string line = "\r" + text;
    if (text.size() < shownWidth_) line.append(shownWidth_ - text.size(), ' ');
    terminal_ << line;
    terminal_.flush();
    shownWidth_ = text.size() > shownWidth_ ? text.size() : shownWidth_;
    lastDrawn_ = now;
    drawn_ = true;
}

void ProgressLine::Erase() {
    if (shownWidth_ == 0) return;
    terminal_ << "\r" + std::string(shownWidth_, ' ') + "\r";
    terminal_.flush();
    shownWidth_ = 0;
}

}  // namespace appdetail::host
