// Dates, sizes and numbers as the program writes them.
#include "query/value_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using appdetail::host::HumanSize;
using appdetail::host::IsoDateFromOleDate;
using appdetail::host::ShortestNumber;

// The whole part picks the day and the fraction the time, rounded to seconds; a time of midnight
// is left out. For -1.25 the day is 1899-12-29 and the quarter adds six hours, where plain
// arithmetic would land on the day before.
TEST(IsoDateFromOleDate, CountsDaysFrom1899_12_30) {
    const struct {
        double date;
        const char* iso;
    } cases[] = {
        {0.0, "1899-12-30"},
        {1.0, "1899-12-31"},
        {2.0, "1900-01-01"},
        {60.0, "1900-02-28"},  // OLE dates have no 1900-02-29
        {61.0, "1900-03-01"},
        {25569.0, "1970-01-01"},
        {45034.0, "2023-04-18"},
        {45351.0, "2024-02-29"},
        {44927.5, "2023-01-01T12:00:00"},
        {45108.0 + 1.0 / 86400, "2023-07-01T00:00:01"},
        {45108.0 + 86399.6 / 86400, "2023-07-02"},  // rounds to the next midnight
        {-1.0, "1899-12-29"},
        {-1.25, "1899-12-29T06:00:00"},  // the fraction counts forward on negative dates too
        {-0.5, "1899-12-30T12:00:00"},
        {-657434.0, "0100-01-01"},
        {2958465.0, "9999-12-31"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.date);
        EXPECT_EQ(IsoDateFromOleDate(c.date), std::optional<std::string>(c.iso));
    }
}

TEST(IsoDateFromOleDate, RefusesWhatIsNoDate) {
    // The last value falls on the last valid day, but 86399.9 seconds round up to midnight of a
    // day past year 9999, so the range has to hold after rounding too.
    for (double date : {std::nan(""), std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                        -657435.0, 2958466.0, 1e300, 2958465.0 + 86399.9 / 86400}) {
        SCOPED_TRACE(date);
        EXPECT_EQ(IsoDateFromOleDate(date), std::nullopt);
    }
}

// The unit depends on the rounded figure: 1048575 bytes are 1023.999 KiB, which one decimal would
// turn into 1024.0, so the next unit is used. A negative size is scaled by its magnitude and keeps
// its sign.
TEST(HumanSize, UsesBinaryUnitsWithOneDecimal) {
    const struct {
        int64_t bytes;
        const char* text;
    } cases[] = {
        {0, "0 bytes"},
        {1, "1 byte"},
        {1023, "1023 bytes"},
        {1024, "1.0 KiB"},
        {1536, "1.5 KiB"},
        {1048575, "1.0 MiB"},  // not "1024.0 KiB"
        {48234496, "46.0 MiB"},
        {5368709120, "5.0 GiB"},
        {int64_t{1} << 40, "1.0 TiB"},
        {std::numeric_limits<int64_t>::max(), "8.0 EiB"},
        {-2048, "-2.0 KiB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(HumanSize(c.bytes), c.text);
    }
}

TEST(ShortestNumber, ReadsBackAsTheSameDouble) {
    EXPECT_EQ(ShortestNumber(4.99), "4.99");
    EXPECT_EQ(ShortestNumber(29.0), "29");
    // Fewer digits would read back as a different double, so this sum cannot be shortened to 0.3,
    // while 29.0 needs no decimal point.
    EXPECT_EQ(ShortestNumber(0.1 + 0.2), "0.30000000000000004");
    EXPECT_EQ(ShortestNumber(-12.5), "-12.5");
}

}  // namespace
