// The catalogue query helpers against the scriptable host database: the probe
// and its retries, the two probe texts, the NULL rule and the read into the
// announced units of a reused staging area, the search for the first zero
// unit, and the localized lookup with its quoted language.
#include "data/query_helpers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/memory.h"
#include "support/fake_host_database.h"
#include "support/test_allocator.h"

namespace {

using appdetail::kQueryTextUnits;
using testing_support::AllocationScope;
using testing_support::FakeDatabase;
using testing_support::HostCall;
using testing_support::Match;
using testing_support::Narrow;
using testing_support::Reply;
using testing_support::Row;
using testing_support::WideText;
using testing_support::Value;
using testing_support::Wide;

// A read failure that is not the NULL answer: ReadStringColumn answers false for it, but true with
// the empty text for NULL.
constexpr HRESULT kOtherFailure = static_cast<HRESULT>(0x80040E14u);

// The replies answer the queries in this order; after them the database's
// default reply (a failure without a recordset) answers.
void Script(FakeDatabase& db, const std::vector<Reply>& replies) {
    // Added from last to first because the host database prefers the rule added latest. The final
    // 1 uses each rule up after one query, which uncovers the next reply.
    for (auto reply = replies.rbegin(); reply != replies.rend(); ++reply) db.Respond(Match::Any(), *reply, 1);
}

// A failed attempt whose recordset still reads a count.
Reply FailedWithCount(uint32_t count) {
    // Start from a readable count and overwrite the result alone, so the recordset stays in place
    // although the query reports failure.
    Reply reply = Reply::Count(count);
    reply.result = E_FAIL;
    return reply;
}

// A row with the one column that LookupLocalizedString reads.
Row StringRow(const Value& value) {
    return {{AD_TEXT("String"), value}};
}

// ---- Probe texts

const WideText kProbePrefix = Wide("SELECT count(*) as count FROM sqlite_master WHERE type='table' AND name = '");

// The two forms differ only in what follows the name, and the tests compare the whole statement,
// so even the final semicolon counts.
TEST(ProbeText, DetailFormEndsWithTheClosingQuotePackageFormWithQuoteAndSemicolon) {
    wchar16 text[kQueryTextUnits];
    ASSERT_TRUE(appdetail::FormDetailProbeText(text, AD_TEXT("Table_7_Detail")));
    EXPECT_EQ(Narrow(text), Narrow(kProbePrefix + Wide("Table_7_Detail'")));

    ASSERT_TRUE(appdetail::FormPackageProbeText(text, AD_TEXT("Table_1001_Detail_Ext")));
    EXPECT_EQ(Narrow(text), Narrow(kProbePrefix + Wide("Table_1001_Detail_Ext';")));
}

TEST(ProbeText, ANameThatDoesNotFitIsRefusedNeverCut) {
    // The detail form adds one unit after the name, the package form two.
    const size_t room = kQueryTextUnits - 1 - kProbePrefix.size();
    struct Case {
        const char* label;
        bool (*form)(wchar16 (&)[kQueryTextUnits], const wchar16*);
        // The longest name that still leaves room for the closing units and the terminator; one
        // unit more has to be refused.
        size_t longestName;
    } cases[] = {
        {"detail form", appdetail::FormDetailProbeText, room - 1},
        {"package form", appdetail::FormPackageProbeText, room - 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        wchar16 text[kQueryTextUnits];
        const WideText fits(c.longestName, u'n');
        ASSERT_TRUE(c.form(text, fits.c_str()));
        // The longest name fills the buffer completely: every unit but the last is text, and the
        // last is the terminator.
        EXPECT_EQ(WideText(text).size(), kQueryTextUnits - 1);

        const WideText tooLong(c.longestName + 1, u'n');
        // A marker that is not zero, so the zero checked below must have been written by the
        // refused call and cannot be left from earlier.
        text[0] = 0x7777;
        EXPECT_FALSE(c.form(text, tooLong.c_str()));
        EXPECT_EQ(text[0], 0) << "a refused text is left empty, so it cannot be sent by mistake";
        EXPECT_FALSE(c.form(text, nullptr));
    }
}

// ---- Row query and two-step query texts

TEST(RowQuery, OneTextPerApplicationAfterTheSameHead) {
    appdetail::RowQuery query(AD_TEXT("Table_7_Detail"));
    // One RowQuery forms all the texts in turn. The 7 comes straight after the ten digits of
    // INT32_MAX, so digits left over from the longer number would show.
    for (const auto& [id, digits] : std::vector<std::pair<int32_t, std::string>>{
             {42, "42"}, {0, "0"}, {-1, "-1"}, {INT32_MIN, "-2147483648"}, {INT32_MAX, "2147483647"}, {7, "7"}}) {
        const wchar16* text = query.For(id);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(Narrow(text), "SELECT * FROM Table_7_Detail where ApplicationID = " + digits);
    }
    // Without a table name there is no head, so For has nothing to append the ID to and answers
    // null.
    EXPECT_EQ(appdetail::RowQuery(nullptr).For(1), nullptr);
}

// A copy starts from the head alone: its texts are the original's, and
// neither's later texts change the other's.
TEST(RowQuery, ACopyFormsTheSameTextsAndLeavesTheOriginalAsItWas) {
    appdetail::RowQuery original(AD_TEXT("Table_1001_Detail_Ext"));
    ASSERT_NE(original.For(2147483647), nullptr);  // a long rest, which the copy must not keep
    appdetail::RowQuery copy(original);
    EXPECT_EQ(Narrow(copy.For(5)), "SELECT * FROM Table_1001_Detail_Ext where ApplicationID = 5");
    EXPECT_EQ(Narrow(original.For(-3)), "SELECT * FROM Table_1001_Detail_Ext where ApplicationID = -3");
    EXPECT_EQ(Narrow(copy.For(12)), "SELECT * FROM Table_1001_Detail_Ext where ApplicationID = 12");
    const appdetail::RowQuery unformed(nullptr);
    appdetail::RowQuery unformedCopy(unformed);
    EXPECT_EQ(unformedCopy.For(1), nullptr);
}

TEST(QueryText, ARestThatDoesNotFitIsRefusedAndTheHeadStays) {
    const WideText head(kQueryTextUnits - 4, u'h');  // room for 3 more units
    const WideText tail = Wide("xy");
    appdetail::QueryText text;
    ASSERT_TRUE(text.FormHead(AD_TEXT("%s"), head.c_str()));
    struct Case {
        int32_t number;
        size_t tailUnits;
        const char* rest;  // null: refused
    } cases[] = {
        {1234, 0, nullptr}, {123, 0, "123"},  {-12, 0, "-12"}, {-123, 0, nullptr},
        {1, 2, "1xy"},      {12, 2, nullptr}, {0, 2, "0xy"},   {7, 1, "7x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.number) + " and " + std::to_string(c.tailUnits) + " tail units");
        const wchar16* formed = text.WithNumber(c.number, tail.c_str(), c.tailUnits);
        if (c.rest == nullptr) {
            EXPECT_EQ(formed, nullptr) << "never cut short";
        } else {
            ASSERT_NE(formed, nullptr);
            EXPECT_EQ(WideText(formed), head + Wide(c.rest));
        }
    }

    const WideText tooLong(kQueryTextUnits, u'h');
    EXPECT_FALSE(text.FormHead(AD_TEXT("%s"), tooLong.c_str()));
    EXPECT_EQ(text.WithNumber(1), nullptr) << "no head, no text";
}

// ---- ProbeTable

const wchar16* const kProbe = AD_TEXT("SELECT count(*) as count FROM sqlite_master WHERE type='table' AND name = 'T'");

TEST(ProbeTable, RetriesFailedQueriesUpToElevenAttemptsUnderTheCountRule) {
    const std::vector<Reply> tenFailures(10, Reply::Fail(E_FAIL, false));
    std::vector<Reply> tenFailuresThenCount = tenFailures;
    tenFailuresThenCount.push_back(Reply::Count(5));
    std::vector<Reply> elevenFailuresThenCount = tenFailuresThenCount;
    elevenFailuresThenCount.insert(elevenFailuresThenCount.begin(), Reply::Fail(E_FAIL, false));
    Reply successWithoutRecordset = Reply::NoRecordset(S_OK);
    Reply positiveResult = Reply::Count(2);
    positiveResult.result = S_FALSE;

    struct Case {
        const char* label;
        std::vector<Reply> replies;
        int calls;
        uint32_t count;
    } cases[] = {
        {"always failing, no recordset", {}, 11, 0},
        {"answers at once", {Reply::Count(3)}, 1, 3},
        {"fails twice with a recordset, then a count",
         {Reply::Fail(E_FAIL, true), Reply::Fail(E_FAIL, true), Reply::Count(1)},
         3,
         1},
        {"a count from a failed attempt survives", {FailedWithCount(1)}, 11, 1},
        {"a later failed attempt's count replaces it", {FailedWithCount(1), FailedWithCount(4)}, 11, 4},
        {"a later count of 0 replaces it", {FailedWithCount(1), Reply::Count(0)}, 2, 0},
        {"a later failed read keeps it", {FailedWithCount(2), Reply::Fail(E_FAIL, true), Reply::Empty()}, 3, 2},
        {"success without a recordset", {successWithoutRecordset}, 1, 0},
        {"any non-negative result stops", {positiveResult}, 1, 2},
        {"a count that cannot be read", {Reply::Rows({{{AD_TEXT("count"), Value::Text(AD_TEXT("7"))}}})}, 1, 0},
        {"a count on the 11th attempt", tenFailuresThenCount, 11, 5},
        {"no 12th attempt", elevenFailuresThenCount, 11, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        FakeDatabase db;
        Script(db, c.replies);
        EXPECT_EQ(appdetail::ProbeTable(&db, kProbe), c.count);
        ASSERT_EQ(db.queries().size(), static_cast<size_t>(c.calls));
        for (const WideText& sql : db.queries()) EXPECT_EQ(sql, WideText(kProbe));
        EXPECT_EQ(db.tracker().open, 0) << "every recordset given back";
        EXPECT_EQ(db.tracker().overReleased, 0);
        EXPECT_LE(db.tracker().mostOpen, 1) << "each attempt's recordset goes before the next attempt";
        EXPECT_EQ(db.tracker().Calls(HostCall::GetUInt32), db.tracker().made) << "every recordset is read once";
        EXPECT_EQ(db.refs(), 1) << "no reference taken on the database";
    }
}

TEST(ProbeTable, NoDatabaseOrNoTextAnswersZeroWithoutAQuery) {
    FakeDatabase db;
    // A reply with count 1 stands ready, so a query sent by mistake could change the answer and
    // would be recorded as well.
    db.Respond(Match::Any(), Reply::Count(1));
    EXPECT_EQ(appdetail::ProbeTable(nullptr, kProbe), 0u);
    EXPECT_EQ(appdetail::ProbeTable(&db, nullptr), 0u);
    EXPECT_TRUE(db.queries().empty());
}

// ---- ReadStringColumn

// A staging area holding "keep" ahead of whatever a read adds: units that a
// read must leave as they were.
struct Staged {
    Staged() {
        // A refused room is not reported here; the size check in Added makes the test fail later.
        wchar16* at = staging.Extend(4);
        if (at != nullptr) std::memcpy(at, AD_TEXT("keep"), 4 * sizeof(wchar16));
    }
    // What was added after "keep", which must still be there.
    WideText Added() const {
        EXPECT_GE(staging.size(), 4u);
        // EXPECT_GE does not end the function, so this return keeps the comparison below from
        // reading units that are not there.
        if (staging.size() < 4) return WideText();
        EXPECT_EQ(WideText(staging.data(), 4), Wide("keep"));
        return WideText(staging.data() + 4, staging.size() - 4);
    }
    appdetail::TextStaging staging;
};

// Keeps each recordset it opens and releases it in TearDown. The read under test only borrows the
// recordset: had it released one, the counts at the end would not come out even.
class ReadStringColumnTest : public ::testing::Test {
protected:
    // A recordset standing on a row with the one column "Col".
    IHostRecordset* Open(const Value& value) {
        // The newest rule wins, so a test may call Open repeatedly and each recordset gets its own
        // value.
        db_.Respond(Match::Any(), Reply::Rows({{{AD_TEXT("Col"), value}}}));
        IHostRecordset* recordset = nullptr;
        db_.ExecuteQuery(AD_TEXT("row"), &recordset);
        recordsets_.push_back(recordset);
        return recordset;
    }
    int GetStringCalls() { return db_.tracker().Calls(HostCall::GetString); }

    void TearDown() override {
        for (IHostRecordset* recordset : recordsets_) recordset->Release();
        EXPECT_EQ(db_.tracker().open, 0);
    }

    FakeDatabase db_;
    std::vector<IHostRecordset*> recordsets_;
};

// A text longer than the first room a staging area takes, so that reading
// it makes the room grow.
const WideText kLongText = Wide("a text long enough to need memory of its own");
// Long enough to make the room grow even when kLongText is already staged.
const WideText kVeryLongText(300, u'v');

// A careless host that announces `length` units and writes `units`, no terminator.
Value WritesWithoutTerminator(const WideText& units, uint32_t length) {
    Value value = Value::TextUnterminated(units);
    // Set after construction, so the announced size no longer depends on how many units the host
    // really writes.
    value.reportedLength = length;
    return value;
}

// A read takes two GetString calls: the first asks for the size, the second fetches the units. The
// announced size includes the terminator, so 21 yields at most 20 units of text. NULL, a failure,
// size 0 and sizes from 2^31 on are settled by the first call.
TEST_F(ReadStringColumnTest, NullRuleSizesAndTheUnitsGiven) {
    struct Case {
        const char* label;
        Value value;
        bool result;
        WideText text;  // what the read adds
        // 1 means that the answer to the size question settled the read; 2 means that the units
        // were fetched as well.
        int getStringCalls;
    } cases[] = {
        {"a text", Value::Text(kLongText), true, kLongText, 2},
        {"a text longer than the first room", Value::Text(kVeryLongText), true, kVeryLongText, 2},
        {"NULL reads as the empty text", Value::Null(), true, Wide(""), 1},
        {"size 1, the terminator only", Value::Text(AD_TEXT("")), true, Wide(""), 2},
        {"size 1 on a longer text", Value::TextWithLength(kLongText, 1), true, Wide(""), 2},
        {"size 0 is a failed read", Value::TextWithLength(AD_TEXT("abc"), 0), false, Wide(""), 1},
        {"a size above the text's: cut at the first zero unit", Value::TextWithLength(AD_TEXT("abc"), 30), true,
         Wide("abc"), 2},
        {"a size below the text's: the announced units and no more", Value::TextWithLength(kLongText, 21), true,
         kLongText.substr(0, 20), 2},
        {"fewer units written than announced: nothing unwritten is read", WritesWithoutTerminator(AD_TEXT("ab"), 30),
         true, Wide("ab"), 2},
        // The host fills all the units it is given: exactly the 10 announced.
        {"the host is given exactly the announced units", WritesWithoutTerminator(kLongText, 10), true,
         kLongText.substr(0, 10), 2},
        {"another failure", Value::Fail(kOtherFailure), false, Wide(""), 1},
        {"a size of 2^31 units", Value::TextWithLength(AD_TEXT("abc"), 0x80000000u), false, Wide(""), 1},
        {"the largest size", Value::TextWithLength(AD_TEXT("abc"), 0xFFFFFFFFu), false, Wide(""), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        IHostRecordset* recordset = Open(c.value);
        // The tracker counts across the whole fixture, so each case is measured by the difference.
        const int callsBefore = GetStringCalls();
        AllocationScope allocations;
        {
            // Lives in an inner scope so that its room is freed before live() is checked; whatever
            // still counts then was leaked by the read.
            Staged texts;
            EXPECT_EQ(appdetail::ReadStringColumn(recordset, AD_TEXT("Col"), texts.staging), c.result);
            EXPECT_EQ(texts.Added(), c.text);
        }
        EXPECT_EQ(GetStringCalls() - callsBefore, c.getStringCalls);
        EXPECT_EQ(allocations.live(), 0) << "nothing is held beyond the staging area";
    }
}

// A host that fills every unit it was given, the terminator's place included:
// the text is all of them, never a unit beyond (the room beyond them holds
// the allocator's 0x5A filling or earlier texts, never a zero unit).
TEST_F(ReadStringColumnTest, AHostThatFillsEveryUnitGivesTheWholeBuffer) {
    for (const WideText& units : {Wide("abcd"), Wide("abcde"), kLongText, kVeryLongText}) {
        SCOPED_TRACE(units.size());
        IHostRecordset* recordset = Open(Value::TextUnterminated(units));
        Staged texts;
        EXPECT_TRUE(appdetail::ReadStringColumn(recordset, AD_TEXT("Col"), texts.staging));
        // With no zero unit among those announced, the announced count itself is the length of the
        // text.
        EXPECT_EQ(texts.Added(), units);
    }
}

// One staging area serves the reads of a whole query call: each text follows
// the ones before it, the room grows only when a text needs more, and a host
// that writes less than it announced leaves zero units behind, not what an
// earlier read left in the room.
TEST_F(ReadStringColumnTest, ReadsShareOneRoomZeroedOverTheUnitsGiven) {
    AllocationScope allocations;
    appdetail::TextStaging staging;
    IHostRecordset* first = Open(Value::Text(kVeryLongText));
    ASSERT_TRUE(appdetail::ReadStringColumn(first, AD_TEXT("Col"), staging));
    // The allocations needed for the longest text. The later, shorter reads must not add to this
    // number.
    const int64_t grown = allocations.attempts();
    EXPECT_GE(grown, 1);

    staging.Shrink(0);  // the next record: the room stays, with the earlier units in it
    // The room still holds the 300 units of the first text. The host announces 200 and writes 2,
    // so without zeroing, the 198 units after "ab" would be old ones and count as text.
    IHostRecordset* careless = Open(WritesWithoutTerminator(AD_TEXT("ab"), 200));
    ASSERT_TRUE(appdetail::ReadStringColumn(careless, AD_TEXT("Col"), staging));
    IHostRecordset* second = Open(Value::Text(kLongText));
    ASSERT_TRUE(appdetail::ReadStringColumn(second, AD_TEXT("Col"), staging));
    // The second text starts right after "ab": the first read gave back the announced units it did
    // not need, so no gap of zero units is left between the two.
    EXPECT_EQ(WideText(staging.data(), staging.size()), Wide("ab") + kLongText);
    EXPECT_EQ(allocations.attempts(), grown) << "the room was large enough: no allocation";
}

TEST_F(ReadStringColumnTest, NoMemoryForTheTextLeavesTheTextsAsTheyWere) {
    // The room must grow for the text, with and without an earlier text in it.
    for (const WideText& earlier : {Wide(""), kLongText}) {
        SCOPED_TRACE(earlier.size());
        Staged texts;
        // For the empty case nothing is read first, so the growth is tried with only "keep" in the
        // staging area.
        if (!earlier.empty()) {
            ASSERT_TRUE(appdetail::ReadStringColumn(Open(Value::Text(earlier)), AD_TEXT("Col"), texts.staging));
        }
        IHostRecordset* recordset = Open(Value::Text(kVeryLongText));
        const int callsBefore = GetStringCalls();
        AllocationScope allocations;
        // Set after the earlier text has been read, so the allocation refused is the one that
        // growing for the 300 units asks for.
        allocations.FailAt(1);

        EXPECT_FALSE(appdetail::ReadStringColumn(recordset, AD_TEXT("Col"), texts.staging));
        EXPECT_EQ(texts.Added(), earlier);
        // The one call is the size question. The room is taken before the units are fetched, so
        // the host is never given a buffer that could not be had.
        EXPECT_EQ(GetStringCalls() - callsBefore, 1) << "no read without room for it";
        // One attempt only: the read does not try again with a smaller room.
        EXPECT_EQ(allocations.attempts(), 1);
    }
}

TEST_F(ReadStringColumnTest, RefusesNullArguments) {
    Staged texts;
    EXPECT_FALSE(appdetail::ReadStringColumn(Open(Value::Text(AD_TEXT("new"))), nullptr, texts.staging));
    // The recordset is checked as well as the column name; either null gives false and leaves the
    // staged units alone.
    EXPECT_FALSE(appdetail::ReadStringColumn(nullptr, AD_TEXT("Col"), texts.staging));
    EXPECT_EQ(texts.Added(), Wide(""));
}

// ---- The first zero unit

// Each search the module is built with (UnitsBeforeZero is one of them), so
// that both run on every platform: SSE2's where the compiler targets it.
const struct {
    const char* name;
    size_t (*search)(const wchar16*, size_t) noexcept;
} kZeroSearches[] = {
    {"UnitsBeforeZero", &appdetail::UnitsBeforeZero},
    {"by words", &appdetail::UnitsBeforeZeroByWords},
#if defined(__SSE2__)
    {"SSE2", &appdetail::UnitsBeforeZeroSse2},
#endif
};

TEST(UnitsBeforeZero, FindsTheFirstZeroInEveryLaneAndReadsNothingBeyond) {
    // Every length up to past two sixteen-unit steps (the four-, eight- and
    // sixteen-unit blocks and the overlapping last block at each side of
    // their sizes), with the first zero at every place (and none), starting
    // at each of eight units into the allocation (no start but the first
    // 16-byte aligned), the block ending exactly at the range's last unit:
    // a read past `count` is a read past the block, which the sanitizer leg
    // catches.
    for (const auto& way : kZeroSearches) {
        SCOPED_TRACE(way.name);
        EXPECT_EQ(way.search(nullptr, 0), 0u);
        for (size_t offset = 0; offset < 8; ++offset) {
            for (size_t count = 1; count <= 41; ++count) {
                auto* block = static_cast<wchar16*>(appdetail::AllocateBytes((offset + count) * sizeof(wchar16)));
                ASSERT_NE(block, nullptr);
                for (size_t i = 0; i < offset; ++i) block[i] = 0;  // zeros before the range are not in it
                wchar16* const units = block + offset;
                for (size_t zero = 0; zero <= count; ++zero) {
                    SCOPED_TRACE(std::to_string(count) + " units from unit " + std::to_string(offset) + ", zero at " +
                                 std::to_string(zero));
                    // Units whose lanes are nearly zero or all ones: 0x0001, 0x8000, 0xFFFF.
                    for (size_t i = 0; i < count; ++i)
                        units[i] = static_cast<wchar16>(i % 3 == 0 ? 0x0001 : i % 3 == 1 ? 0x8000 : 0xFFFF);
                    if (zero < count) units[zero] = 0;
                    if (zero + 1 < count) units[count - 1] = 0;  // a later zero changes nothing
                    EXPECT_EQ(way.search(units, count), zero);
                }
                appdetail::FreeBytes(block);
            }
        }
    }
}

// ---- LookupLocalizedString

WideText LookupSql(const std::string& id, const std::string& quotedLanguage) {
    // The language goes in as given here, so callers pass it with its quotes already doubled.
    return Wide("SELECT * FROM Table_1002_Detail WHERE StringID = " + id + " AND Language = '" + quotedLanguage + "'");
}

// Checks after each of its tests that the lookup left no recordset open and the database's count
// unchanged, also on the paths that send no query.
class LookupTest : public ::testing::Test {
protected:
    void TearDown() override {
        EXPECT_EQ(db_.tracker().open, 0) << "the recordset is given back";
        EXPECT_EQ(db_.tracker().overReleased, 0);
        EXPECT_EQ(db_.refs(), 1) << "no reference taken on the database";
    }
    FakeDatabase db_;
};

TEST(LookupLocalizedString, SqlNamesTheIdAndTheLanguageAsAQuotedLiteral) {
    struct Case {
        const char* label;
        int32_t id;
        const char* language;
        const char* id_text;
        // Each quote in the language appears twice here, which SQL reads as one quote inside the
        // literal: it's becomes it''s, and two quotes become four. The language therefore cannot
        // end the literal early.
        const char* literal;  // between the statement's quotes
    } cases[] = {
        {"plain", 5, "en-US", "5", "en-US"},
        {"negative ID", -7, "de", "-7", "de"},
        {"int32 min", INT32_MIN, "de", "-2147483648", "de"},
        {"empty language", 12, "", "12", ""},
        {"one quote", 5, "it's", "5", "it''s"},
        {"only quotes", 5, "''", "5", "''''"},
        {"an attempt to end the literal", 5, "x' OR '1'='1", "5", "x'' OR ''1''=''1"},
        {"a second statement", 5, "';DROP TABLE t;--", "5", "'';DROP TABLE t;--"},
        {"format directives stay text", 5, "%s%d%%", "5", "%s%d%%"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        FakeDatabase db;
        appdetail::TextStaging texts;
        const WideText language = Wide(c.language);
        // No reply is scripted, so the default failure without a recordset makes the lookup answer
        // false; this test is about the statement that was sent.
        EXPECT_FALSE(appdetail::LookupLocalizedString(&db, c.id, language.c_str(), texts));
        ASSERT_EQ(db.queries().size(), 1u);
        EXPECT_EQ(Narrow(db.queries()[0]), Narrow(LookupSql(c.id_text, c.literal)));
    }
}

TEST(LookupLocalizedString, TheFirstUsableRowDecides) {
    Reply failedWithRows = Reply::Rows({StringRow(Value::Text(AD_TEXT("yes")))});
    failedWithRows.result = E_FAIL;
    struct Case {
        const char* label;
        Reply reply;
        bool result;
        const char* text;  // what the lookup adds
        int moveNext;
        int getString;
    } cases[] = {
        {"one row with a text", Reply::Rows({StringRow(Value::Text(AD_TEXT("Hallo")))}), true, "Hallo", 0, 2},
        {"a text row ends the walk",
         Reply::Rows({StringRow(Value::Text(AD_TEXT("one"))), StringRow(Value::Text(AD_TEXT("two")))}), true, "one", 0,
         2},
        {"a failing first row, then a text",
         Reply::Rows({StringRow(Value::Fail(kOtherFailure)), StringRow(Value::Text(AD_TEXT("Zwei")))}), true, "Zwei", 1,
         3},
        {"a size-0 first row, then a text",
         Reply::Rows({StringRow(Value::TextWithLength(AD_TEXT("x"), 0)), StringRow(Value::Text(AD_TEXT("b")))}), true,
         "b", 1, 3},
        {"a NULL row ends the walk with the empty text",
         Reply::Rows({StringRow(Value::Null()), StringRow(Value::Text(AD_TEXT("later")))}), true, "", 0, 1},
        {"a row without the column, then NULL",
         Reply::Rows({{{AD_TEXT("Other"), Value::Text(AD_TEXT("x"))}}, StringRow(Value::Null())}), true, "", 1, 2},
        {"every row fails",
         Reply::Rows({StringRow(Value::Fail(kOtherFailure)), StringRow(Value::TextWithLength(AD_TEXT("x"), 0))}), false,
         "", 2, 2},
        {"no row", Reply::Empty(), false, "", 0, 0},
        {"no recordset", Reply::NoRecordset(S_OK), false, "", 0, 0},
        {"a failure without a recordset", Reply::NoRecordset(E_FAIL), false, "", 0, 0},
        {"a failure result with rows: only the recordset matters", failedWithRows, true, "yes", 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        FakeDatabase db;
        db.Respond(Match::Any(), c.reply);
        Staged texts;
        EXPECT_EQ(appdetail::LookupLocalizedString(&db, 5, AD_TEXT("de"), texts.staging), c.result);
        EXPECT_EQ(Narrow(texts.Added()), c.text);
        EXPECT_EQ(db.queries().size(), 1u);
        EXPECT_EQ(db.tracker().Calls(HostCall::MoveNext), c.moveNext);
        EXPECT_EQ(db.tracker().Calls(HostCall::GetString), c.getString);
        EXPECT_EQ(db.tracker().made, c.reply.recordset ? 1 : 0);
        EXPECT_EQ(db.tracker().open, 0) << "the recordset is given back";
        EXPECT_EQ(db.tracker().overReleased, 0);
    }
}

TEST_F(LookupTest, StringIdZeroIsTheEmptyTextWithoutAQuery) {
    Staged texts;
    EXPECT_TRUE(appdetail::LookupLocalizedString(&db_, 0, AD_TEXT("de"), texts.staging));
    // ID 0 is decided before the database and the language are looked at, so null for both is
    // still answered with true.
    EXPECT_TRUE(appdetail::LookupLocalizedString(nullptr, 0, nullptr, texts.staging));
    EXPECT_EQ(texts.Added(), Wide("")) << "the empty text, twice";
    EXPECT_TRUE(db_.queries().empty());
}

// True here means that a usable row was found, not that its text was stored. The size answer
// settles that, so a text that cannot be held neither turns the result into false nor sends the
// walk on to the next row.
TEST(LookupLocalizedString, AUsableRowWhoseTextCannotBeHeldAnswersTrueWithTheTextAsItWas) {
    struct Case {
        const char* label;
        Value value;
        int failingAllocation;  // 0: none
    } cases[] = {
        {"no memory for the text", Value::Text(kVeryLongText), 1},
        {"a size of 2^31 units", Value::TextWithLength(AD_TEXT("Hallo"), 0x80000000u), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        FakeDatabase db;
        db.Respond(Match::Any(), Reply::Rows({StringRow(c.value), StringRow(Value::Text(AD_TEXT("next")))}));
        Staged texts;
        AllocationScope allocations;
        // The scope opens after "keep" was staged, so the first allocation counted is the growth
        // for the looked-up text.
        if (c.failingAllocation > 0) allocations.FailAt(c.failingAllocation);

        EXPECT_TRUE(appdetail::LookupLocalizedString(&db, 5, AD_TEXT("de"), texts.staging));
        EXPECT_EQ(texts.Added(), Wide("")) << "nothing added";
        EXPECT_EQ(db.tracker().Calls(HostCall::MoveNext), 0) << "the row was usable: later rows are not read";
        EXPECT_EQ(db.tracker().open, 0);
        EXPECT_EQ(allocations.live(), 0);
    }
}

TEST_F(LookupTest, ALanguageTooLongForTheQueryIsRefusedWithoutAQuery) {
    // The statement with an empty language; the language's units go between
    // its last two quotes.
    const size_t room = kQueryTextUnits - 1 - LookupSql("5", "").size();
    // With no quotes to double, this language takes exactly the units that the rest of the
    // statement leaves free.
    const WideText longest(room, u'x');
    // Its length alone would fit: room - 1 letters and one quote make room units. Doubling the
    // quote brings it to room + 1, so the limit must be applied to the quoted form.
    WideText quotePushesOver(room - 1, u'x');
    quotePushesOver += u'\'';  // doubled, it needs room + 1 units

    Staged texts;
    // This false comes from the default reply, not from a refusal, which is why the recorded query
    // is checked next.
    EXPECT_FALSE(appdetail::LookupLocalizedString(&db_, 5, longest.c_str(), texts.staging)) << "no recordset: false";
    ASSERT_EQ(db_.queries().size(), 1u) << "the longest language that fits is sent";
    EXPECT_EQ(db_.queries()[0].size(), kQueryTextUnits - 1);

    // One unit too many, too long only once quoted, and far beyond the buffer: the last needs
    // 10000 units after doubling.
    const WideText tooLong[] = {longest + static_cast<wchar16>('x'), quotePushesOver, WideText(5000, u'\'')};
    for (const WideText& language : tooLong) {
        SCOPED_TRACE(language.size());
        // A usable row is ready, so a statement sent in shortened form would return true and add
        // "never".
        db_.Respond(Match::Any(), Reply::Rows({StringRow(Value::Text(AD_TEXT("never")))}));
        EXPECT_FALSE(appdetail::LookupLocalizedString(&db_, 5, language.c_str(), texts.staging));
        EXPECT_EQ(texts.Added(), Wide(""));
    }
    EXPECT_EQ(db_.queries().size(), 1u) << "nothing sent cut short";
}

TEST_F(LookupTest, NoDatabaseOrNoLanguageIsFalseWithoutAQuery) {
    Staged texts;
    // The ID is not 0 here: unlike the ID 0 case, a lookup that needs a query fails without a
    // database or a language.
    EXPECT_FALSE(appdetail::LookupLocalizedString(nullptr, 5, AD_TEXT("de"), texts.staging));
    EXPECT_FALSE(appdetail::LookupLocalizedString(&db_, 5, nullptr, texts.staging));
    EXPECT_EQ(texts.Added(), Wide(""));
    EXPECT_TRUE(db_.queries().empty());
}

}  // namespace
