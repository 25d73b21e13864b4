// SqliteRecordset: every reader on every storage class, NULLs, ranges, the
// date forms, the GetString protocol, column lookup, walking the rows, and
// the raw slots.
#include "appdetail/hostkit/sqlite_recordset.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <ios>
#include <string>
#include <vector>

#include "kit_test_support.h"
#include "support/raw_slots.h"

namespace {

using appdetail::hostkit::E_HOSTKIT_NOCOLUMN;
using appdetail::hostkit::E_HOSTKIT_NOROW;
using appdetail::hostkit::E_HOSTKIT_RANGE;
using appdetail::hostkit::E_HOSTKIT_SQL;
using appdetail::hostkit::E_HOSTKIT_TYPE;
using appdetail::hostkit::ToUtf16;
using hostkit_test::OpenMemory;
using hostkit_test::Query;
using hostkit_test::RefPtr;
using hostkit_test::SqliteDatabase;
using hostkit_test::WideText;
using testing_support::CallSlot;

// Put into an output before a call, so that a failing read which still writes something shows up
// as a changed value.
constexpr uint32_t kSentinel32 = 0xdeadbeefu;
constexpr uint64_t kSentinel64 = 0xdeadbeefdeadbeefull;

// One value selected as column "x", the reader's result and, on success, the
// value it delivers.
template <class T>
struct ReadCase {
    // An SQL expression, pasted into the query as it stands: a text needs its own quotes, as in
    // '42' against 42. It also labels the case when a check fails.
    const char* expression;
    HRESULT result;
    // Compared when result is S_OK. The zeros in the failing cases are fillers that no check looks
    // at.
    T value;
};

// Each case selects one value as column "x": the SQL expression fixes its
// storage class exactly.
class Readers : public ::testing::Test {
protected:
    // The queries of this fixture mostly select literals, so the database needs no table. Tests
    // that need one open a second database of their own and leave this one alone.
    void SetUp() override { database_ = OpenMemory("SELECT 1", hostkit_test::OpenMode::ReadOnly); }

    // The alias fixes the column name the readers ask for. Without it SQLite would name the column
    // after the expression, and each case would need its own name.
    RefPtr<IHostRecordset> Select(const std::string& expression) {
        return Query(database_.get(), "SELECT " + expression + " AS x");
    }

    // Reads column "x" of each case's value with `read`: the value on
    // success, otherwise the sentinel bytes stay as they were.
    template <class T, class Read, size_t N>
    void ExpectReads(Read read, const ReadCase<T> (&cases)[N]) {
        for (const ReadCase<T>& c : cases) {
            SCOPED_TRACE(c.expression);
            RefPtr<IHostRecordset> row = Select(c.expression);
            T value;
            // Filling each byte rather than assigning one number works for any of the value types,
            // and a write of zero or of half the value is noticed.
            std::memset(&value, 0xA5, sizeof value);
            const T sentinel = value;
            // The reader comes in as a pointer to a member function, so one loop serves all the
            // numeric and date readers, and the call goes through the interface as a host's would.
            // The database's last error is printed beside a wrong result.
            EXPECT_EQ((row.get()->*read)(AD_TEXT("x"), &value), c.result) << database_->LastError();
            if (c.result == S_OK) {
                // Doubles are compared exactly, without a tolerance: the expected values are
                // chosen so that the right answer is a definite double.
                EXPECT_EQ(value, c.value);
            } else {
                // Comparing bytes is stricter than ==, which would take 0.0 and -0.0 for the same
                // value.
                EXPECT_EQ(std::memcmp(&value, &sentinel, sizeof value), 0) << "nothing written";
            }
        }
    }

    RefPtr<SqliteDatabase> database_;
};

TEST_F(Readers, GetInt32TakesWholeNumbersWithinRange) {
    // Both limits are tried together with the first number past each. A REAL passes if it is whole
    // and in range: 3.0 gives 3, while 3.5 is a range error and is not rounded. A text or BLOB is
    // a type error whatever it spells, so '42' is refused although SQLite itself would convert it.
    const ReadCase<int32_t> cases[] = {
        {"42", S_OK, 42},
        {"-2147483648", S_OK, INT32_MIN},
        {"2147483647", S_OK, INT32_MAX},
        {"2147483648", E_HOSTKIT_RANGE, 0},
        {"-2147483649", E_HOSTKIT_RANGE, 0},
        {"3.0", S_OK, 3},
        {"-0.0", S_OK, 0},
        {"-2147483648.0", S_OK, INT32_MIN},
        {"3.5", E_HOSTKIT_RANGE, 0},
        {"1e10", E_HOSTKIT_RANGE, 0},
        {"9e999", E_HOSTKIT_RANGE, 0},  // infinity
        {"-9e999", E_HOSTKIT_RANGE, 0},
        {"'42'", E_HOSTKIT_TYPE, 0},
        {"x'2A'", E_HOSTKIT_TYPE, 0},
        {"NULL", E_HOSTDB_NULLVALUE, 0},
    };
    ExpectReads(&IHostRecordset::GetInt32, cases);
}

TEST_F(Readers, GetUInt32TakesWholeNumbersFromZeroToTheTop) {
    // The negative cases matter most here: a plain cast would turn -1 into 4294967295, a
    // believable value, where the reader has to answer with a range error. The same holds for the
    // REAL -1.0.
    const ReadCase<uint32_t> cases[] = {
        {"0", S_OK, 0},
        {"4294967295", S_OK, UINT32_MAX},
        {"4294967296", E_HOSTKIT_RANGE, 0},
        {"-1", E_HOSTKIT_RANGE, 0},
        {"7.0", S_OK, 7},
        {"-1.0", E_HOSTKIT_RANGE, 0},
        {"7.25", E_HOSTKIT_RANGE, 0},
        {"'7'", E_HOSTKIT_TYPE, 0},
        {"NULL", E_HOSTDB_NULLVALUE, 0},
    };
    ExpectReads(&IHostRecordset::GetUInt32, cases);
}

// No value is read as a number it is not: SQLite's own conversion would
// give 12 for '12abc', 0 for 'abc' and INT64_MAX for 1e300 or infinity.
TEST_F(Readers, GetInt64TakesWholeNumbersOnly) {
    // 5368709120 is 5 * 2^30, so a reader that went through 32 bits would lose its upper part. The
    // limits for a REAL are not symmetric: -2^63 is a double and fits, but the double nearest to
    // INT64_MAX is 2^63, one too many. A check of the double against the upper limit therefore has
    // to exclude 2^63 itself.
    const ReadCase<int64_t> cases[] = {
        {"9223372036854775807", S_OK, INT64_MAX},
        {"-9223372036854775808", S_OK, INT64_MIN},
        {"5368709120", S_OK, 5368709120},
        {"5368709120.0", S_OK, 5368709120},
        {"-9223372036854775808.0", S_OK, INT64_MIN},
        {"9223372036854775807.0", E_HOSTKIT_RANGE, 0},  // the double is 2^63
        {"3.9", E_HOSTKIT_RANGE, 0},
        {"-3.9", E_HOSTKIT_RANGE, 0},
        {"1e300", E_HOSTKIT_RANGE, 0},
        {"9e999", E_HOSTKIT_RANGE, 0},
        {"-9e999", E_HOSTKIT_RANGE, 0},
        {"'12abc'", E_HOSTKIT_TYPE, 0},
        {"'12'", E_HOSTKIT_TYPE, 0},
        {"'abc'", E_HOSTKIT_TYPE, 0},
        {"x'3132'", E_HOSTKIT_TYPE, 0},
        {"NULL", E_HOSTDB_NULLVALUE, 0},
    };
    ExpectReads(&IHostRecordset::GetInt64, cases);
}

TEST_F(Readers, GetDoubleTakesRealsAndIntegersOnly) {
    // 9007199254740993 is 2^53 + 1, which no double can hold; it lies halfway between two doubles
    // and goes to the even one, 2^53. Infinity is accepted here, although the integer readers
    // refuse it as out of range, because a double can carry it.
    const ReadCase<double> cases[] = {
        {"2.5", S_OK, 2.5},
        {"-0.125", S_OK, -0.125},
        {"7", S_OK, 7.0},
        {"9007199254740993", S_OK, 9007199254740992.0},  // nearest double
        {"9e999", S_OK, HUGE_VAL},
        {"'2.5'", E_HOSTKIT_TYPE, 0},
        {"'free'", E_HOSTKIT_TYPE, 0},
        {"x'00'", E_HOSTKIT_TYPE, 0},
        {"NULL", E_HOSTDB_NULLVALUE, 0},
    };
    ExpectReads(&IHostRecordset::GetDouble, cases);
}

// 2023-01-01 is OLE date 44927; 2000-01-01 is 36526.
TEST_F(Readers, GetDateReadsRealsIntegersAndIsoTexts) {
    // The storage class picks the meaning. A REAL is already an OLE date and comes back unchanged.
    // An INTEGER is Unix seconds, seconds / 86400 + 25569: 1688169600 is 19539 days, which gives
    // 45108. A text must be one of the ISO forms from its first to its last character; an offset
    // is taken off, so 14:00+02:00 is noon, and a time alone counts from 2000-01-01, so 06:00:00
    // is 36526.25. Day 0 is 1899-12-30, and earlier days are negative.
    const ReadCase<double> cases[] = {
        {"44927.5", S_OK, 44927.5},
        {"-1.25", S_OK, -1.25},
        {"0", S_OK, 25569.0},
        {"1688169600", S_OK, 45108.0},
        {"-86400", S_OK, 25568.0},
        {"43200", S_OK, 25569.5},
        {"'2023-01-01'", S_OK, 44927.0},
        {"'2023-01-01 12:00'", S_OK, 44927.5},
        {"'2023-01-01T12:00'", S_OK, 44927.5},
        {"'2023-01-01 12:00:00'", S_OK, 44927.5},
        {"'2023-01-01T18:00:00.000'", S_OK, 44927.75},
        {"'2023-01-01T12:00:00Z'", S_OK, 44927.5},
        {"'2023-01-01T14:00:00+02:00'", S_OK, 44927.5},
        {"'12:00'", S_OK, 36526.5},
        {"'06:00:00'", S_OK, 36526.25},
        {"'1899-12-30'", S_OK, 0.0},
        {"'1899-12-29'", S_OK, -1.0},
        {"'2024-02-29'", S_OK, 45351.0},
        {"'2023-02-28 18:00'", S_OK, 44985.75},
        {"'2023-02-29'", E_HOSTKIT_TYPE, 0},  // SQLite would move it to March 1
        {"'2023-04-31'", E_HOSTKIT_TYPE, 0},
        {"'2023-01-01 24:00'", E_HOSTKIT_TYPE, 0},  // to January 2
        {"'24:00'", E_HOSTKIT_TYPE, 0},
        {"'2023-01-01' || char(0) || 'x'", E_HOSTKIT_TYPE, 0},
        {"'now'", E_HOSTKIT_TYPE, 0},
        {"'2459945.5'", E_HOSTKIT_TYPE, 0},  // a Julian day number to julianday()
        {"'yesterday'", E_HOSTKIT_TYPE, 0},
        {"'2023-1-1'", E_HOSTKIT_TYPE, 0},
        {"' 2023-01-01'", E_HOSTKIT_TYPE, 0},
        {"'2023-01-01x'", E_HOSTKIT_TYPE, 0},
        {"'2023-13-01'", E_HOSTKIT_TYPE, 0},
        {"''", E_HOSTKIT_TYPE, 0},
        {"x'00'", E_HOSTKIT_TYPE, 0},
        {"NULL", E_HOSTDB_NULLVALUE, 0},
    };
    ExpectReads(&IHostRecordset::GetDate, cases);
}

// Unix seconds whose OLE date, rounded once to a double as on x86-64, differs
// in its last bit when the division and the sum are first rounded to the
// x87 unit's 64-bit mantissa (plain i686 code): every build must hand the
// host these exact bytes.
TEST_F(Readers, GetDateFromUnixSecondsGivesTheSameBytesEverywhere) {
    // The expected value is given as bits because a decimal literal would hide which last bit is
    // meant.
    const struct {
        const char* seconds;
        uint64_t bits;  // the IEEE-754 double, written out
    } cases[] = {
        {"1600000007", 0x40e586f0985e0e6aull},  // 2020-09-13 12:26:47, 44087.518599537041
        {"1600000009", 0x40e586f0988e99faull},  // 12:26:49
        {"1600000010", 0x40e586f098a6dfc4ull},  // 12:26:50
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        RefPtr<IHostRecordset> row = Select(c.seconds);
        double date = 0;
        ASSERT_EQ(row->GetDate(AD_TEXT("x"), &date), S_OK);
        uint64_t bits = 0;
        // Copying the bytes into an integer lets the check compare them exactly and print both
        // sides in hexadecimal, where a one-bit difference can be seen.
        std::memcpy(&bits, &date, sizeof bits);
        EXPECT_EQ(bits, c.bits) << std::hex << "got 0x" << bits << ", want 0x" << c.bits;
    }
}

TEST_F(Readers, GetStringGivesAnyValueAsItsText) {
    // Numbers are read as SQLite writes them, and a BLOB's bytes are taken as UTF-8, so x'616263'
    // is abc. The last case holds a character beyond U+FFFF, which takes two UTF-16 units: the
    // box, the space and three letters make 6 units, 7 with the terminator.
    struct Case {
        const char* expression;
        WideText text;
    } cases[] = {
        {"'abc'", AD_TEXT("abc")},
        {"''", AD_TEXT("")},
        {"42", AD_TEXT("42")},
        {"-2.5", AD_TEXT("-2.5")},
        {"x'616263'", AD_TEXT("abc")},
        {"x''", AD_TEXT("")},
        {"'Grüße, café'", AD_TEXT("Grüße, café")},
        {"'\xF0\x9F\x93\xA6 box'", AD_TEXT("\U0001F4E6 box")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression);
        RefPtr<IHostRecordset> row = Select(c.expression);
        uint32_t length = kSentinel32;
        // With a null buffer the call just reports the size needed, and the sentinel passed in as
        // the length plays no part. For 'abc' it answers 4.
        ASSERT_EQ(row->GetString(AD_TEXT("x"), nullptr, &length), S_OK);
        EXPECT_EQ(length, c.text.size() + 1) << "units with the terminator";
        // The buffer is two units longer than needed and filled with a marker, so writing too far
        // is seen. For 'abc' the length is 4, the terminator belongs at index 3 and the marker
        // must still stand at index 4. The second call takes the length as the capacity.
        WideText buffer(length + 2, static_cast<wchar16>(0x7777));
        EXPECT_EQ(row->GetString(AD_TEXT("x"), &buffer[0], &length), S_OK);
        EXPECT_EQ(length, c.text.size() + 1) << "the length is left at the size";
        EXPECT_EQ(buffer.substr(0, c.text.size()), c.text);
        EXPECT_EQ(buffer[c.text.size()], 0);
        EXPECT_EQ(buffer[c.text.size() + 1], 0x7777) << "nothing past the terminator";
    }
}

// The kit converts well-formed UTF-8 to UTF-16 itself: its units must be
// the ones SQLite's own UTF-16 reader gives for the same value, U+FFFE and
// U+FFFF becoming U+FFFD as there, at every length around the blocks the
// conversion takes at a time and with a non-ASCII character at every place.
TEST_F(Readers, GetStringGivesTheUnitsOfSqlitesOwnUtf16Reader) {
    // These cover UTF-8 sequences of two, three and four bytes, the highest code point U+10FFFF,
    // the two code points that get replaced, the replacement character itself, which must pass
    // unchanged, and 7F, the last code that still fits in one byte.
    const std::string characters[] = {"\xC3\xA9",     "\xE2\x82\xAC", "\xF0\x9F\x93\xA6", "\xF4\x8F\xBF\xBF",
                                      "\xEF\xBF\xBE", "\xEF\xBF\xBF", "\xEF\xBF\xBD",     "\x7F"};
    std::vector<std::string> texts;
    // The ASCII text by itself is tried at each length, then with one character put in at places
    // three apart. The index (length + at) % 8 moves on by three as well, and since 3 and 8 share
    // no factor, eight places in a row use all eight characters. At length 5, place 0 takes
    // character 5 and place 3 takes character 0.
    for (size_t length = 0; length <= 40; ++length) {
        std::string ascii;
        for (size_t i = 0; i < length; ++i) ascii += static_cast<char>('a' + i % 26);
        texts.push_back(ascii);
        for (size_t at = 0; at <= length; at += 3)
            texts.push_back(ascii.substr(0, at) + characters[(length + at) % std::size(characters)] + ascii.substr(at));
    }
    for (const std::string& text : texts) {
        std::string hex;
        // The byte has to be unsigned: where char is signed, C3 would be negative and the shift
        // would give an index before the start of the digits. Writing the text in hexadecimal also
        // spares any quoting in the SQL.
        for (unsigned char byte : text) {
            const char digits[] = "0123456789ABCDEF";
            hex += digits[byte >> 4];
            hex += digits[byte & 15];
        }
        // The same bytes are read once as TEXT and once as a BLOB, since GetString must give the
        // same units for both.
        for (const std::string& expression : {"CAST(x'" + hex + "' AS TEXT)", "x'" + hex + "'"}) {
            SCOPED_TRACE(expression);
            const std::string sql = "SELECT " + expression + " AS x";
            // The expected text comes from a statement of the test's own, so SQLite's conversion
            // to UTF-16 happens there and cannot change the value the recordset reads.
            sqlite3_stmt* raw = nullptr;
            ASSERT_EQ(sqlite3_prepare_v2(database_->handle(), sql.c_str(), -1, &raw, nullptr), SQLITE_OK);
            ASSERT_EQ(sqlite3_step(raw), SQLITE_ROW);
            // The text is asked for before its size, because that first call makes the conversion
            // and the size is then that of the UTF-16 form. SQLite answers an empty BLOB with a
            // null pointer, which a string cannot be built from, even with a count of zero.
            const auto* units = static_cast<const wchar16*>(sqlite3_column_text16(raw, 0));
            const WideText expected(units == nullptr ? AD_TEXT("") : units,
                                    static_cast<size_t>(sqlite3_column_bytes16(raw, 0)) / sizeof(wchar16));
            // The units belong to the statement and go with it, so this has to come after they
            // were copied into the expected text.
            sqlite3_finalize(raw);
            // Starting from a failure code means that S_OK below was really set by the read. The
            // recordset is a temporary that lives to the end of the whole expression, so the bare
            // pointer taken from it stays valid during the read.
            HRESULT hr = E_FAIL;
            EXPECT_EQ(hostkit_test::ReadText(Select(expression).get(), "x", &hr), expected);
            EXPECT_EQ(hr, S_OK);
        }
    }
}

// A UTF-16 database stores its texts as UTF-16: they are read as UTF-8 and
// converted back, and come out as SQLite's own UTF-16 reader gives them; a
// BLOB's bytes are still taken for UTF-8.
TEST(Utf16Database, GetStringGivesItsTextsAsSqlitesOwnUtf16Reader) {
    // The encoding has to be set before the first table, as SQLite fixes it once the database has
    // content. Column x has no type, so the BLOB stays a BLOB. The literal is split before the
    // letter e because e is a hexadecimal digit and would otherwise be read as part of the escape
    // in front of it.
    RefPtr<SqliteDatabase> database = OpenMemory(
        "PRAGMA encoding = 'UTF-16le'; CREATE TABLE t (x); INSERT INTO t VALUES ('plain ASCII text of some length'), "
        "('Gr\xC3\xBC\xC3\x9F"
        "e, caf\xC3\xA9'), ('\xF0\x9F\x93\xA6 box'), (''), ('\xEF\xBF\xBE'), (x'616263');");
    // Checked first, because in a UTF-8 database the rest could pass without testing any
    // conversion from UTF-16.
    ASSERT_EQ(hostkit_test::Utf8(hostkit_test::ReadText(Query(database.get(), "PRAGMA encoding").get(), "encoding")),
              "UTF-16le");
    sqlite3_stmt* raw = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(database->handle(), "SELECT x FROM t", -1, &raw, nullptr), SQLITE_OK);
    RefPtr<IHostRecordset> rows = Query(database.get(), "SELECT x FROM t");
    // The raw statement and the recordset run the same SQL and move in step, so row n of one is
    // compared with row n of the other.
    for (int row = 0; sqlite3_step(raw) == SQLITE_ROW; ++row, rows->MoveNext()) {
        SCOPED_TRACE(row);
        ASSERT_EQ(rows->IsEOF(), 0);
        WideText expected;
        // For a BLOB, SQLite's UTF-16 reader would take the bytes as UTF-16 in this database, so
        // the expected text is written out instead. The type has to be asked before any text is
        // read, since a conversion may change what SQLite reports.
        if (sqlite3_column_type(raw, 0) == SQLITE_BLOB) {
            expected = AD_TEXT("abc");
        } else {
            const auto* units = static_cast<const wchar16*>(sqlite3_column_text16(raw, 0));
            expected.assign(units, static_cast<size_t>(sqlite3_column_bytes16(raw, 0)) / sizeof(wchar16));
        }
        HRESULT hr = E_FAIL;
        EXPECT_EQ(hostkit_test::ReadText(rows.get(), "x", &hr), expected);
        EXPECT_EQ(hr, S_OK);
    }
    sqlite3_finalize(raw);
    // The raw statement has run out here, so the recordset must have too. A recordset with extra
    // rows would otherwise go unnoticed.
    EXPECT_NE(rows->IsEOF(), 0);
}

// Texts of a walk that grow and shrink from row to row, and a recordset
// object kept with its statement after a long text, are read whole.
TEST_F(Readers, GetStringReadsTextsOfEveryLengthRowAfterRow) {
    // The hexadecimal form of n zero bytes is n pairs of 00, and each pair becomes three
    // characters, so the text repeats them n times with n = i * 7919 % 9000. Row 0 is empty, row 1
    // has 7919 repeats, row 8 has 352 and row 9 has 8271: a buffer sized for the row before would
    // be too small or hold old text.
    const std::string sql =
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 12) "
        "SELECT i, replace(hex(zeroblob((i * 7919) % 9000)), '00', 'ab\xC3\xA9') AS t FROM n";
    // The second pass runs the same SQL and so can take up the kept statement. The first pass
    // ended on a long text, of 5028 repeats, and the second starts with an empty one, so anything
    // left over would show.
    for (int pass = 0; pass < 2; ++pass) {
        RefPtr<IHostRecordset> rows = Query(database_.get(), sql);
        for (int row = 0; rows->IsEOF() == 0; ++row, rows->MoveNext()) {
            SCOPED_TRACE(row);
            WideText expected;
            // The row number equals i, which lets the test work out the number of repeats again
            // without reading that column.
            for (int i = 0; i < (row * 7919) % 9000; ++i) expected += AD_TEXT("ab\u00E9");
            EXPECT_EQ(hostkit_test::ReadText(rows.get(), "t"), expected);
        }
    }
}

// GetString's text waits between its two calls; a date read of another
// column in between must not take its place.
TEST_F(Readers, GetStringBetweenItsCallsSurvivesADateReadOfAnotherColumn) {
    RefPtr<IHostRecordset> row = Query(database_.get(), "SELECT 'a name of some length' AS x, '2023-01-01' AS d");
    uint32_t length = 0;
    ASSERT_EQ(row->GetString(AD_TEXT("x"), nullptr, &length), S_OK);
    double date = 0;
    EXPECT_EQ(row->GetDate(AD_TEXT("d"), &date), S_OK);
    EXPECT_EQ(date, 44927.0);
    // The buffer has just the size the first call gave, 22 units for 21 letters and spaces. The
    // second call must still find that same text after the date read.
    WideText buffer(length, static_cast<wchar16>(0x7777));
    EXPECT_EQ(row->GetString(AD_TEXT("x"), &buffer[0], &length), S_OK);
    // The count makes the expected string include the terminator. Built without one, it would end
    // before the zero, and the two would differ in length.
    EXPECT_EQ(buffer, WideText(AD_TEXT("a name of some length\0"), length));
}

// A text a caller would take for another: cut at a NUL (the module's texts
// end at the first zero), or with SQLite's replacement for bytes that are
// no UTF-8 (41 C2 9B 9B 42 became A, U+26DB, B). Neither call hands it out.
TEST_F(Readers, GetStringRefusesATextWithANulOrInvalidUtf8) {
    // In 41 C2 9B 9B 42 the first two bytes after A form a valid character, and the second 9B is a
    // continuation byte with nothing before it to continue. ED A0 80 would encode U+D800, half of
    // a surrogate pair, which UTF-8 does not allow. TEXT and BLOB are both tried, as the bytes are
    // checked for either.
    const char* cases[] = {
        "'Quill' || char(0) || ' (withdrawn: malware)'",
        "CAST(x'41C29B9B42' AS TEXT)",
        "x'41C29B9B42'",
        "x'610062'",
        "CAST(x'EDA080' AS TEXT)",
    };
    for (const char* expression : cases) {
        SCOPED_TRACE(expression);
        RefPtr<IHostRecordset> row = Select(expression);
        uint32_t length = kSentinel32;
        EXPECT_EQ(row->GetString(AD_TEXT("x"), nullptr, &length), E_HOSTKIT_TYPE);
        EXPECT_EQ(length, kSentinel32);
        // With 64 units there is ample room, so a refusal cannot be put down to the capacity. The
        // initializer marks the first unit, which is the one checked.
        wchar16 buffer[64] = {0x7777};
        length = 64;
        EXPECT_EQ(row->GetString(AD_TEXT("x"), buffer, &length), E_HOSTKIT_TYPE);
        EXPECT_EQ(buffer[0], 0x7777) << "nothing written";
        EXPECT_EQ(length, 64u);
    }
}

// GetString keeps the column's UTF-16 text between its two calls; a date
// read of the same column in between must not spoil it (when SQLite held
// that text, the date's UTF-8 read freed it: AddressSanitizer saw a read of
// freed memory).
TEST_F(Readers, GetStringBetweenItsCallsSurvivesADateReadOfTheSameColumn) {
    RefPtr<IHostRecordset> row = Select("'2023-01-01 12:00'");
    uint32_t length = 0;
    ASSERT_EQ(row->GetString(AD_TEXT("x"), nullptr, &length), S_OK);
    // Sixteen characters and the terminator. The test stops here if the size is wrong, because the
    // buffer and the comparison below rely on it.
    ASSERT_EQ(length, 17u);
    double date = 0;
    EXPECT_EQ(row->GetDate(AD_TEXT("x"), &date), S_OK);
    EXPECT_EQ(date, 44927.5);
    WideText buffer(length, static_cast<wchar16>(0x7777));
    EXPECT_EQ(row->GetString(AD_TEXT("x"), &buffer[0], &length), S_OK);
    EXPECT_EQ(buffer, WideText(AD_TEXT("2023-01-01 12:00\0"), 17));
}

TEST_F(Readers, GetStringCutsToTheCapacityAndAlwaysTerminates) {
    RefPtr<IHostRecordset> row = Select("'abcdef'");
    // The text needs 7 units. With room for 6, five letters and the terminator are written and the
    // answer is S_FALSE; with room for 1 it is the terminator alone. S_FALSE counts as success for
    // the SUCCEEDED macro, so a caller that must have the whole text has to compare with S_OK.
    struct Case {
        uint32_t capacity;
        HRESULT result;
        WideText written;  // terminator included
    } cases[] = {
        {7, S_OK, WideText(AD_TEXT("abcdef\0"), 7)},
        {100, S_OK, WideText(AD_TEXT("abcdef\0"), 7)},
        {6, S_FALSE, WideText(AD_TEXT("abcde\0"), 6)},
        {1, S_FALSE, WideText(AD_TEXT("\0"), 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.capacity);
        // The buffer has 8 units even in the case that claims 100: the reader may write the text
        // and its terminator but must not fill up the rest of the stated capacity.
        WideText buffer(8, static_cast<wchar16>(0x7777));
        uint32_t length = c.capacity;
        EXPECT_EQ(row->GetString(AD_TEXT("x"), &buffer[0], &length), c.result);
        // The full size is reported even when the text was cut, so a caller can get a larger
        // buffer and ask again.
        EXPECT_EQ(length, 7u);
        EXPECT_EQ(buffer.substr(0, c.written.size()), c.written);
        EXPECT_EQ(buffer[c.written.size()], 0x7777) << "nothing past the terminator";
    }
    // A buffer with a capacity of zero has no room even for the terminator, so it is an invalid
    // argument and is left alone. A null buffer with a length of zero is different: that is the
    // question for the size.
    WideText buffer(2, static_cast<wchar16>(0x7777));
    uint32_t length = 0;
    EXPECT_EQ(row->GetString(AD_TEXT("x"), &buffer[0], &length), E_INVALIDARG);
    EXPECT_EQ(buffer, WideText(2, static_cast<wchar16>(0x7777)));
}

TEST_F(Readers, NullAnswersNullValueInEveryReaderAndWritesNothing) {
    // All readers are asked on the same row, so none of them may change what the next one finds.
    RefPtr<IHostRecordset> row = Select("NULL");
    // Held as an integer and passed as a double, so that the check sees the bits and not a rounded
    // or specially compared number.
    uint64_t bits = kSentinel64;
    int32_t i32 = static_cast<int32_t>(kSentinel32);
    uint32_t u32 = kSentinel32;
    int64_t i64 = static_cast<int64_t>(kSentinel64);
    uint32_t length = kSentinel32;
    wchar16 buffer[4] = {0x7777, 0x7777, 0x7777, 0x7777};
    EXPECT_EQ(row->GetDate(AD_TEXT("x"), reinterpret_cast<double*>(&bits)), E_HOSTDB_NULLVALUE);
    EXPECT_EQ(row->GetDouble(AD_TEXT("x"), reinterpret_cast<double*>(&bits)), E_HOSTDB_NULLVALUE);
    EXPECT_EQ(row->GetInt64(AD_TEXT("x"), &i64), E_HOSTDB_NULLVALUE);
    EXPECT_EQ(row->GetInt32(AD_TEXT("x"), &i32), E_HOSTDB_NULLVALUE);
    EXPECT_EQ(row->GetUInt32(AD_TEXT("x"), &u32), E_HOSTDB_NULLVALUE);
    EXPECT_EQ(row->GetString(AD_TEXT("x"), nullptr, &length), E_HOSTDB_NULLVALUE);
    EXPECT_EQ(length, kSentinel32);
    // Asked again with a real buffer, as the call for the size and the call for the text each have
    // to notice the NULL by themselves.
    length = 4;
    EXPECT_EQ(row->GetString(AD_TEXT("x"), buffer, &length), E_HOSTDB_NULLVALUE);
    EXPECT_EQ(bits, kSentinel64);
    EXPECT_EQ(i32, static_cast<int32_t>(kSentinel32));
    EXPECT_EQ(u32, kSentinel32);
    EXPECT_EQ(i64, static_cast<int64_t>(kSentinel64));
    EXPECT_EQ(length, 4u);
    EXPECT_EQ(buffer[0], 0x7777);
    EXPECT_EQ(database_->LastError(), "") << "a NULL is no failure";
}

// A read that converts the value (an integer read as text) must not change
// what later readers see.
TEST_F(Readers, ATextReadLeavesTheStorageClassForLaterReads) {
    // Each storage class gives a result the text could not. As a text, 42 would be refused by both
    // GetInt32 and GetDate; as an INTEGER it is 42 seconds after the start of 1970. Likewise
    // '44927.5' is no ISO date, while the REAL is a date as it stands.
    RefPtr<IHostRecordset> row = Query(database_.get(), "SELECT 42 AS i, 44927.5 AS r");
    EXPECT_EQ(hostkit_test::Utf8(hostkit_test::ReadText(row.get(), "i")), "42");
    EXPECT_EQ(hostkit_test::Utf8(hostkit_test::ReadText(row.get(), "r")), "44927.5");
    int32_t i = 0;
    double date = 0;
    EXPECT_EQ(row->GetInt32(AD_TEXT("i"), &i), S_OK);
    EXPECT_EQ(i, 42);
    EXPECT_EQ(row->GetDate(AD_TEXT("r"), &date), S_OK);
    EXPECT_EQ(date, 44927.5) << "still a REAL, not a text to parse";
    EXPECT_EQ(row->GetDate(AD_TEXT("i"), &date), S_OK);
    EXPECT_EQ(date, 25569.0 + 42.0 / 86400.0) << "still an INTEGER";
}

// The storage classes of a row wider than the recordset keeps in itself, and
// a second row whose classes differ from the first's: each read goes by its
// own row.
TEST_F(Readers, EachRowOfAWideResultIsReadByItsOwnStorageClasses) {
    RefPtr<SqliteDatabase> database = OpenMemory("SELECT 1");
    std::string columns;
    // The columns have no type, so each value keeps the storage class it is inserted with.
    for (int c = 0; c < 40; ++c) columns += std::string(c == 0 ? "" : ", ") + "c" + std::to_string(c);
    std::string script = "CREATE TABLE w (" + columns + ");";
    std::string first, second;
    // Column n holds the number n in the first row. In the second row the even columns are NULL
    // and the odd ones texts, such as 't1' in c1, so no column has the same class in both rows.
    for (int c = 0; c < 40; ++c) {
        first += std::string(c == 0 ? "" : ", ") + std::to_string(c);
        second += std::string(c == 0 ? "" : ", ") + (c % 2 == 0 ? "NULL" : "'t" + std::to_string(c) + "'");
    }
    script += "INSERT INTO w VALUES (" + first + "); INSERT INTO w VALUES (" + second + ");";
    ASSERT_EQ(database->ExecuteScript(script.c_str()), S_OK) << database->LastError();
    // Without the ORDER BY the order of the rows would not be promised, and the checks below
    // depend on the integer row coming first.
    RefPtr<IHostRecordset> rows = Query(database.get(), "SELECT * FROM w ORDER BY rowid");
    ASSERT_TRUE(rows);
    for (int row = 0; row < 2; ++row) {
        SCOPED_TRACE(row);
        for (int c = 0; c < 40; ++c) {
            const WideText name = ToUtf16("c" + std::to_string(c));
            int32_t value = -1;
            const HRESULT hr = rows->GetInt32(name.c_str(), &value);
            if (row == 0) {
                EXPECT_EQ(hr, S_OK) << c;
                EXPECT_EQ(value, c);
            } else {
                // A class remembered from the first row would make these reads succeed, or give
                // the wrong one of the two errors.
                EXPECT_EQ(hr, c % 2 == 0 ? E_HOSTDB_NULLVALUE : E_HOSTKIT_TYPE) << c;
            }
        }
        rows->MoveNext();
    }
    EXPECT_NE(rows->IsEOF(), 0);
}

TEST_F(Readers, ColumnsAreFoundByTheirResultNameIgnoringAsciiCase) {
    // A column goes by its alias, so count(*) is not found under its own expression. The lookup
    // wants the whole name: coun and counts both fail next to count. The name with umlauts shows
    // that folding stops at ASCII, as ß and ö have to match exactly.
    RefPtr<IHostRecordset> row =
        Query(database_.get(), "SELECT count(*) AS count, 7 AS ApplicationID, 1 AS dup, 2 AS dup, 3 AS \"Größe\"");
    struct Case {
        const wchar16* name;
        HRESULT result;
        int32_t value;
    } cases[] = {
        {AD_TEXT("count"), S_OK, 1},
        {AD_TEXT("COUNT"), S_OK, 1},
        {AD_TEXT("applicationid"), S_OK, 7},
        {AD_TEXT("APPLICATIONID"), S_OK, 7},
        {AD_TEXT("dup"), S_OK, 1},  // the first of two
        {AD_TEXT("Größe"), S_OK, 3},
        {AD_TEXT("gRößE"), S_OK, 3},                // ASCII letters fold
        {AD_TEXT("GRÖßE"), E_HOSTKIT_NOCOLUMN, 0},  // other letters do not
        {AD_TEXT("GRÖSSE"), E_HOSTKIT_NOCOLUMN, 0},
        {AD_TEXT("coun"), E_HOSTKIT_NOCOLUMN, 0},
        {AD_TEXT("counts"), E_HOSTKIT_NOCOLUMN, 0},
        {AD_TEXT(""), E_HOSTKIT_NOCOLUMN, 0},
        {AD_TEXT("count(*)"), E_HOSTKIT_NOCOLUMN, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(hostkit_test::Utf8(c.name));
        int32_t value = static_cast<int32_t>(kSentinel32);
        EXPECT_EQ(row->GetInt32(c.name, &value), c.result);
        EXPECT_EQ(value, c.result == S_OK ? c.value : static_cast<int32_t>(kSentinel32));
    }
}

// Lookups are remembered by the address of the name asked for: one buffer
// that holds one name after another, on one row and on the next, still
// finds each by what it holds now, and a row of a reused statement too.
TEST_F(Readers, ANameBufferReusedForOtherNamesFindsWhatItHoldsNow) {
    RefPtr<SqliteDatabase> database = OpenMemory(
        "CREATE TABLE t (a INTEGER, b INTEGER, ab INTEGER, c INTEGER); INSERT INTO t VALUES (1, 2, 3, 4), (5, 6, 7, "
        "8);");
    for (int use = 0; use < 2; ++use) {  // the second use takes the kept statement
        RefPtr<IHostRecordset> row = Query(database.get(), "SELECT * FROM t WHERE a > 0");
        // The first column holds 1 and then 5, and the others follow on from it, so each expected
        // value is first plus the column's position. An answer from the wrong row or the wrong
        // column gives a different number.
        for (const int32_t first : {1, 5}) {
            wchar16 name[4] = {};
            const struct {
                const char* name;
                HRESULT result;
                int32_t value;
            } cases[] = {{"a", S_OK, first},
                         {"b", S_OK, first + 1},
                         {"ab", S_OK, first + 2},
                         {"A", S_OK, first},
                         {"d", E_HOSTKIT_NOCOLUMN, 0},
                         {"c", S_OK, first + 3},
                         {"abc", E_HOSTKIT_NOCOLUMN, 0},
                         {"a", S_OK, first}};
            // The order is part of the test: each name replaces the one before it in the same
            // buffer. The failed lookup of d is followed by c, so a miss must not stick to the
            // address any more than a hit may.
            for (const auto& c : cases) {
                SCOPED_TRACE(c.name);
                const WideText units = ToUtf16(c.name);
                std::copy(units.begin(), units.end(), name);
                // The terminator has to be set by hand, because a shorter name leaves the end of
                // the last one behind: A written over ab would read as Ab and find column ab.
                name[units.size()] = 0;
                int32_t value = static_cast<int32_t>(kSentinel32);
                EXPECT_EQ(row->GetInt32(name, &value), c.result);
                EXPECT_EQ(value, c.result == S_OK ? c.value : static_cast<int32_t>(kSentinel32));
            }
            row->MoveNext();
        }
    }
}

// The look-up of the row before compares a reused buffer's name with the
// column's in steps of four units: a name that differs at any unit, ends
// early or runs on is searched, and found where it is a column's.
TEST_F(Readers, ALongNameBufferReusedForOtherNamesFindsWhatItHoldsNow) {
    struct Variant {
        std::string name;
        // The position in the table made below: 0 is PackageURL, 1 is PackageURLs and 2 is
        // Package.
        int column;  // -1: no such column
    };
    const std::string known = "PackageURL";
    std::vector<Variant> variants = {{"PackageURLs", 1}, {"PackageURLx", -1}, {"packageurl", 0},
                                     {"Package", 2},     {known, 0},          {"PackageURL\xC3\xA9", -1}};
    // For each position, one variant has that letter changed to X, which the name does not
    // contain, and one is cut off there. The cut at 7 leaves Package, a real column; the cut at 0
    // leaves the empty name, which finds nothing.
    for (size_t at = 0; at < known.size(); ++at) {
        std::string changed = known;
        changed[at] = 'X';
        variants.push_back({changed, -1});
        variants.push_back({known.substr(0, at), at == 7 ? 2 : -1});
    }
    std::string rows;
    // Each variant uses two rows. Column PackageURL holds the row number and the other two hold 1
    // and 2, their own positions, so the value read tells which column was found.
    for (size_t i = 0; i < 2 * variants.size(); ++i) rows += (i == 0 ? "(" : ", (") + std::to_string(i) + ", 1, 2)";
    RefPtr<SqliteDatabase> database =
        OpenMemory(("CREATE TABLE t (PackageURL INTEGER, PackageURLs INTEGER, Package INTEGER); INSERT INTO t VALUES " +
                    rows + ";")
                       .c_str());
    RefPtr<IHostRecordset> row = Query(database.get(), "SELECT * FROM t");
    wchar16 name[24] = {};
    const auto ask = [&](const std::string& text, int32_t* value) {
        const WideText units = ToUtf16(text);
        // Filling the whole buffer first puts non-zero units behind the terminator. A comparison
        // in steps that counted the units past the end of a short name would then go wrong here,
        // where zeros might have hidden it.
        std::fill(std::begin(name), std::end(name), static_cast<wchar16>(0x7777));
        std::copy(units.begin(), units.end(), name);
        name[units.size()] = 0;
        return row->GetInt32(name, value);
    };
    int32_t number = 0;  // the row's own, column PackageURL's value
    for (const Variant& v : variants) {
        SCOPED_TRACE(v.name);
        int32_t value = -1;
        // Sets the state under test: after this the lookup knows the buffer as PackageURL, and the
        // next question comes from the same address, one row on, with other content.
        ASSERT_EQ(ask(known, &value), S_OK);  // the row's first ask: the look-up remembers the buffer
        ASSERT_EQ(row->MoveNext(), S_OK);
        ++number;
        value = static_cast<int32_t>(kSentinel32);
        const HRESULT hr = ask(v.name, &value);
        if (v.column < 0) {
            EXPECT_EQ(hr, E_HOSTKIT_NOCOLUMN);
        } else {
            EXPECT_EQ(hr, S_OK);
            EXPECT_EQ(value, v.column == 0 ? number : v.column) << "column " << v.column;
        }
        // The result is not checked because the last variant uses up the last row, where the
        // answer is S_FALSE.
        row->MoveNext();
        ++number;
    }
}

TEST_F(Readers, SelectStarGivesTheTablesColumnNames) {
    // No column has an alias here, so the names come from the table's definition, and language in
    // lower case still finds Language.
    RefPtr<SqliteDatabase> database = OpenMemory(
        "CREATE TABLE Table_1002_Detail (StringID INTEGER, Language TEXT, String TEXT);"
        "INSERT INTO Table_1002_Detail VALUES (5, 'en-US', 'Hello');");
    RefPtr<IHostRecordset> row = Query(database.get(), "SELECT * FROM Table_1002_Detail");
    int32_t id = 0;
    EXPECT_EQ(row->GetInt32(AD_TEXT("StringID"), &id), S_OK);
    EXPECT_EQ(id, 5);
    EXPECT_EQ(hostkit_test::Utf8(hostkit_test::ReadText(row.get(), "language")), "en-US");
    EXPECT_EQ(hostkit_test::Utf8(hostkit_test::ReadText(row.get(), "String")), "Hello");
}

TEST_F(Readers, AnUnknownColumnFailsEveryReaderAndSaysWhich) {
    // The row has a value, in column x, so the missing name is the sole reason to fail. Three
    // readers share bits and three share length, as none of them may write.
    RefPtr<IHostRecordset> row = Select("1");
    uint64_t bits = kSentinel64;
    uint32_t length = kSentinel32;
    EXPECT_EQ(row->GetDate(AD_TEXT("Price"), reinterpret_cast<double*>(&bits)), E_HOSTKIT_NOCOLUMN);
    EXPECT_EQ(row->GetDouble(AD_TEXT("Price"), reinterpret_cast<double*>(&bits)), E_HOSTKIT_NOCOLUMN);
    EXPECT_EQ(row->GetInt64(AD_TEXT("Price"), reinterpret_cast<int64_t*>(&bits)), E_HOSTKIT_NOCOLUMN);
    EXPECT_EQ(row->GetInt32(AD_TEXT("Price"), reinterpret_cast<int32_t*>(&length)), E_HOSTKIT_NOCOLUMN);
    EXPECT_EQ(row->GetUInt32(AD_TEXT("Price"), &length), E_HOSTKIT_NOCOLUMN);
    EXPECT_EQ(row->GetString(AD_TEXT("Price"), nullptr, &length), E_HOSTKIT_NOCOLUMN);
    EXPECT_EQ(bits, kSentinel64);
    EXPECT_EQ(length, kSentinel32);
    // The message quotes the name as the caller gave it, which tells a misspelt column from a
    // missing row or a wrong type.
    EXPECT_EQ(database_->LastError(), "column 'Price': no result column has this name");
}

TEST_F(Readers, NullArgumentsAnswerEPointer) {
    RefPtr<IHostRecordset> row = Select("1");
    // Left without a value on purpose: each call has to be refused before it reads or writes
    // through the other pointer.
    double d;
    int64_t i64;
    int32_t i32;
    uint32_t u32;
    wchar16 buffer[4];
    EXPECT_EQ(row->GetDate(nullptr, &d), E_POINTER);
    EXPECT_EQ(row->GetDate(AD_TEXT("x"), nullptr), E_POINTER);
    EXPECT_EQ(row->GetDouble(nullptr, &d), E_POINTER);
    EXPECT_EQ(row->GetDouble(AD_TEXT("x"), nullptr), E_POINTER);
    EXPECT_EQ(row->GetInt64(nullptr, &i64), E_POINTER);
    EXPECT_EQ(row->GetInt64(AD_TEXT("x"), nullptr), E_POINTER);
    EXPECT_EQ(row->GetInt32(nullptr, &i32), E_POINTER);
    EXPECT_EQ(row->GetInt32(AD_TEXT("x"), nullptr), E_POINTER);
    EXPECT_EQ(row->GetUInt32(nullptr, &u32), E_POINTER);
    EXPECT_EQ(row->GetUInt32(AD_TEXT("x"), nullptr), E_POINTER);
    // A null buffer is allowed, being the question for the size, so GetString is tried with the
    // name missing and with the length missing instead.
    EXPECT_EQ(row->GetString(nullptr, nullptr, &u32), E_POINTER);
    EXPECT_EQ(row->GetString(AD_TEXT("x"), buffer, nullptr), E_POINTER);
}

// Walking a result and counting references, on a table with the ids 1 to 3.
class Rows : public ::testing::Test {
protected:
    void SetUp() override {
        database_ = OpenMemory("CREATE TABLE t (id INTEGER PRIMARY KEY); INSERT INTO t VALUES (1), (2), (3);",
                               hostkit_test::OpenMode::ReadOnly);
    }
    RefPtr<SqliteDatabase> database_;
};

TEST_F(Rows, MoveNextWalksEveryRowThenStaysAtTheEnd) {
    RefPtr<IHostRecordset> rows = Query(database_.get(), "SELECT id FROM t ORDER BY id");
    // A new recordset already stands on its first row, so the loop reads before it moves. MoveNext
    // answers S_OK if there is a next row and S_FALSE when it steps off the last one, here at id
    // 3.
    for (int32_t expected = 1; expected <= 3; ++expected) {
        ASSERT_EQ(rows->IsEOF(), 0);
        int32_t id = 0;
        EXPECT_EQ(rows->GetInt32(AD_TEXT("id"), &id), S_OK);
        EXPECT_EQ(id, expected);
        EXPECT_EQ(rows->MoveNext(), expected < 3 ? S_OK : S_FALSE);
    }
    // SQLite may begin a finished statement again when it is stepped once more, which would bring
    // row 1 back. The recordset therefore has to remember that it has ended.
    for (int again = 0; again < 3; ++again) {
        EXPECT_EQ(rows->IsEOF(), 1);
        EXPECT_EQ(rows->MoveNext(), S_FALSE) << "the statement is never started over";
    }
    int32_t id = static_cast<int32_t>(kSentinel32);
    EXPECT_EQ(rows->GetInt32(AD_TEXT("id"), &id), E_HOSTKIT_NOROW);
    EXPECT_EQ(id, static_cast<int32_t>(kSentinel32));
}

TEST_F(Rows, AnEmptyResultStartsAtTheEnd) {
    // The end is known at once, before any MoveNext, so a caller's usual loop on IsEOF reads
    // nothing.
    RefPtr<IHostRecordset> rows = Query(database_.get(), "SELECT id FROM t WHERE id > 3");
    EXPECT_EQ(rows->IsEOF(), 1);
    EXPECT_EQ(rows->MoveNext(), S_FALSE);
    uint32_t length = kSentinel32;
    EXPECT_EQ(rows->GetString(AD_TEXT("id"), nullptr, &length), E_HOSTKIT_NOROW);
    EXPECT_EQ(length, kSentinel32);
    EXPECT_EQ(database_->LastError(), "column 'id': the recordset stands on no row");
}

TEST_F(Rows, AStepThatFailsEndsTheRecordsetAndSaysWhy) {
    // The smallest 64-bit integer has no positive counterpart, so abs() fails in SQLite at id 2.
    // The rows come in primary key order without a sort, so the value is worked out when its row
    // is reached: the query opens normally on id 1 and the failure comes from MoveNext.
    RefPtr<IHostRecordset> rows = Query(
        database_.get(), "SELECT CASE id WHEN 2 THEN abs(-9223372036854775808) ELSE id END AS v FROM t ORDER BY id");
    EXPECT_EQ(rows->IsEOF(), 0);
    EXPECT_EQ(rows->MoveNext(), E_HOSTKIT_SQL);
    EXPECT_EQ(rows->IsEOF(), 1);
    EXPECT_NE(database_->LastError().find("integer overflow"), std::string::npos) << database_->LastError();
    // The error is reported once. After that the recordset is simply at its end.
    EXPECT_EQ(rows->MoveNext(), S_FALSE);
}

TEST_F(Rows, ReferencesAreCountedOnTheRecordset) {
    // A bare pointer, as a RefPtr would hold and release references of its own and blur the
    // counts.
    IHostRecordset* rows = nullptr;
    ASSERT_EQ(database_->ExecuteQuery(AD_TEXT("SELECT id FROM t"), &rows), S_OK);
    // One reference is the fixture's and the other the recordset's, which keeps the database alive
    // while it is open. It is given back when the recordset's own count reaches zero.
    EXPECT_REF(database_.get(), 2u);
    EXPECT_EQ(rows->AddRef(), 2u);
    EXPECT_EQ(rows->Release(), 1u);
    EXPECT_REF(database_.get(), 2u) << "the recordset's own count, not the database's";
    EXPECT_EQ(rows->Release(), 0u);
    EXPECT_REF(database_.get(), 1u);
}

// The recordset as a host built by another compiler reaches it.
TEST_F(Rows, EverySlotAnswersAtItsPosition) {
    IHostRecordset* rows = nullptr;
    ASSERT_EQ(database_->ExecuteQuery(AD_TEXT("SELECT id, 'x' || id AS s, 44927.5 AS d FROM t ORDER BY id"), &rows),
              S_OK);
    const void* raw = rows;
    // Together with the slots called below, these make up positions 0 to 20 without a gap, so a
    // method added, removed or moved would shift an answer and fail here.
    for (int slot : {2, 3, 4, 6, 7, 8, 10, 12, 14, 16, 18})
        EXPECT_EQ(CallSlot<HRESULT>(raw, slot), E_NOTIMPL) << "slot " << slot;
    const wchar16* id = AD_TEXT("id");
    double real = 0;
    int64_t i64 = 0;
    int32_t i32 = 0;
    uint32_t u32 = 0;
    // Slot 0 is AddRef and leaves the count at 2, which is why the test ends with two calls to
    // slot 1, Release.
    EXPECT_EQ(CallSlot<ULONG>(raw, 0), 2u);
    EXPECT_EQ(CallSlot<int32_t>(raw, 20), 0);
    // Slot 9 is GetDate and slot 13 GetDouble. The id tells them apart: as a double it is 1.0, but
    // as a date it would be one second after the start of 1970, a little over 25569.
    EXPECT_EQ(CallSlot<HRESULT>(raw, 9, static_cast<const wchar16*>(AD_TEXT("d")), &real), S_OK);
    EXPECT_EQ(real, 44927.5);
    EXPECT_EQ(CallSlot<HRESULT>(raw, 13, id, &real), S_OK);
    EXPECT_EQ(real, 1.0);
    EXPECT_EQ(CallSlot<HRESULT>(raw, 15, id, &i64), S_OK);
    EXPECT_EQ(i64, 1);
    EXPECT_EQ(CallSlot<HRESULT>(raw, 17, id, &i32), S_OK);
    EXPECT_EQ(i32, 1);
    EXPECT_EQ(CallSlot<HRESULT>(raw, 19, id, &u32), S_OK);
    EXPECT_EQ(u32, 1u);
    wchar16 text[3] = {};
    uint32_t length = 0;
    // The casts give the arguments the pointer types the slot expects; a bare nullptr has a type
    // of its own.
    EXPECT_EQ(
        CallSlot<HRESULT>(raw, 11, static_cast<const wchar16*>(AD_TEXT("s")), static_cast<wchar16*>(nullptr), &length),
        S_OK);
    EXPECT_EQ(length, 3u);
    EXPECT_EQ(CallSlot<HRESULT>(raw, 11, static_cast<const wchar16*>(AD_TEXT("s")), text, &length), S_OK);
    EXPECT_EQ(WideText(text), AD_TEXT("x1"));
    // Slot 5 is MoveNext. Reading id 2 through slot 17 afterwards shows that it really moved to
    // the next row.
    EXPECT_EQ(CallSlot<HRESULT>(raw, 5), S_OK);
    EXPECT_EQ(CallSlot<HRESULT>(raw, 17, id, &i32), S_OK);
    EXPECT_EQ(i32, 2);
    EXPECT_EQ(CallSlot<ULONG>(raw, 1), 1u);
    EXPECT_EQ(CallSlot<ULONG>(raw, 1), 0u);
}

}  // namespace
