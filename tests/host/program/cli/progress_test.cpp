// The progress line: what it says, how often it is redrawn (by an injected
// clock, no timing), and that it leaves nothing behind.
#include "cli/progress.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

using appdetail::host::ProgressLine;

TEST(ProgressLine, TextSaysDoneOfTotalTheRateAndTheTime) {
    const struct {
        uint64_t done, total, elapsed;
        const char* text;
    } cases[] = {
        {0, 10, 0, "0 of 10 IDs answered, 0.0 s"},
        {5, 10, 99, "5 of 10 IDs answered, 0.0 s"},  // no rate before a tenth of a second
        {5, 10, 100, "5 of 10 IDs answered, 50/s, 0.1 s"},
        {120000, 1000000, 12345, "120000 of 1000000 IDs answered, 9720/s, 12.3 s"},
        {7, 0, 2000, "7 IDs answered, 3/s, 2.0 s"},  // no total known
        {1, 2, 125000, "1 of 2 IDs answered, 0/s, 2 min 05 s"},
    };
    for (const auto& c : cases) EXPECT_EQ(ProgressLine::Text("IDs answered", c.done, c.total, c.elapsed), c.text);
}

TEST(ProgressLine, RedrawsAtMostTenTimesASecondAndErasesItself) {
    std::ostringstream terminal;
    uint64_t now = 1000;
    {
        ProgressLine line(terminal, "rows", 100, [&] { return now; });
        line.Count(1);  // the first count draws at once
        EXPECT_EQ(terminal.str(), "\r1 of 100 rows, 0.0 s");
        now += 99;
        line.Count(2);
        EXPECT_EQ(terminal.str(), "\r1 of 100 rows, 0.0 s") << "redrawn within a tenth of a second";
        now += 1;
        line.Count(50);
        EXPECT_EQ(terminal.str(), "\r1 of 100 rows, 0.0 s\r50 of 100 rows, 500/s, 0.1 s");
        terminal.str("");
        now += 100;
        line.Restart("records", 3);
        line.Count(3);  // a shorter line covers the longer one's end with blanks
        EXPECT_EQ(terminal.str(), "\r3 of 3 records, 15/s, 0.2 s ");
        terminal.str("");
    }
    // Erased over the widest line shown, the cursor back at the start.
    EXPECT_EQ(terminal.str(), "\r" + std::string(std::string("50 of 100 rows, 500/s, 0.1 s").size(), ' ') + "\r");
}

TEST(ProgressLine, NothingWhenNothingWasDrawn) {
    std::ostringstream terminal;
    {
        ProgressLine line(terminal, "rows", 0, [] { return uint64_t{0}; });
    }
    EXPECT_EQ(terminal.str(), "");
}

}  // namespace
