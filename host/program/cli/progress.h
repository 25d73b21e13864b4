// A progress line on a terminal: "<done> of <total> <what>, <rate>/s,
// <elapsed>", redrawn in place at most ten times a second and erased when the
// work ends, so that the terminal keeps only the program's usual lines. Long
// work counts through it (the query its IDs answered; a catalogue loop its
// rows, with a total of 0 when it does not know one). It is made only when
// the line is wanted (ProgressWanted): a run without it costs one test of a
// null pointer per count.
#pragma once

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>

namespace appdetail::host {

// Whether to show progress: --progress (Force), --no-progress (Never), or
// neither (Auto: when standard error is a terminal).
enum class ProgressChoice : uint8_t { Auto, Force, Never };
bool ProgressWanted(ProgressChoice choice);

// True when the descriptor (1 standard output, 2 standard error) is a
// terminal: natively isatty, on Windows a console (not the NUL device).
bool IsTerminal(int fd);

// Milliseconds from any fixed start; injected so that tests need no timing.
using ProgressClock = std::function<uint64_t()>;
// The steady clock.
ProgressClock SteadyProgressClock();

class ProgressLine {
public:
    // `what`: the plural noun counted ("IDs answered"); `total` 0: unknown.
    ProgressLine(std::ostream& terminal, std::string what, uint64_t total, ProgressClock clock);
    ~ProgressLine();  // erases the line
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    // `done` so far; redraws when a tenth of a second has passed since the
    // last drawing (the first count draws at once).
    void Count(uint64_t done);
    // Counts from here on are of `what` out of `total`, drawn at the next count.
    void Restart(std::string what, uint64_t total);
    // Takes the line off the terminal (until the next drawing), so that
    // another line can be written there.
    void Erase();

    // The text of the line for `done` after `elapsedMilliseconds`.
    static std::string Text(const std::string& what, uint64_t done, uint64_t total, uint64_t elapsedMilliseconds);

private:
    void Draw(uint64_t done, uint64_t now);

    std::ostream& terminal_;
    std::string what_;
    uint64_t total_;
    ProgressClock clock_;
    uint64_t start_;
    uint64_t lastDrawn_ = 0;
    bool drawn_ = false;     // a drawing happened since the start
    size_t shownWidth_ = 0;  // of the line on the terminal now, 0 when none
};

}  // namespace appdetail::host
