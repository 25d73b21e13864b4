// The readers follow the rule table: for each reader and a plain value of
// each storage class, the reader refuses the value (E_HOSTKIT_TYPE) exactly
// where kReaderRules says Refused, and reads it otherwise. And the values no
// reader may hand out as they stand (FindValueFault): texts with a NUL or
// invalid UTF-8, dates no calendar has.
#include "appdetail/hostkit/reader_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit_test_support.h"
#include "support/reader_call.h"

namespace {

using appdetail::hostkit::E_HOSTKIT_TYPE;
using appdetail::hostkit::FindValueFault;
using appdetail::hostkit::Reader;
using appdetail::hostkit::StatementEvent;
using appdetail::hostkit::StatementOutcome;
using appdetail::hostkit::StatementStage;
using appdetail::hostkit::ValueFault;
using appdetail::hostkit::kReaderRules;
using appdetail::hostkit::kStorageClasses;
using appdetail::hostkit::ReadRule;
using appdetail::hostkit::ReaderRules;
using appdetail::hostkit::StorageClass;

// A value of each class that every reader taking the class reads.
const char* PlainValue(StorageClass type) {
    switch (type) {
        case StorageClass::Integer: return "1";
        case StorageClass::Real: return "1.0";
        case StorageClass::Text: return "'2023-04-18'";
        case StorageClass::Blob: return "X'31'";
    }
    return "NULL";
}

TEST(ReaderRules, EachReaderRefusesExactlyTheClassesItsRulesRefuse) {
    auto database = hostkit_test::OpenMemory("SELECT 1", hostkit_test::OpenMode::ReadOnly);
    for (const ReaderRules& rules : kReaderRules)
        for (StorageClass type : kStorageClasses) {
            SCOPED_TRACE(std::string(appdetail::hostkit::ReaderName(rules.reader)) + " on " +
                         appdetail::hostkit::StorageClassName(type));
            auto rows = hostkit_test::Query(database.get(), std::string("SELECT ") + PlainValue(type) + " AS x");
            EXPECT_EQ(testing_support::CallReader(rows.get(), AD_TEXT("x"), rules.reader),
                      rules.For(type) == ReadRule::Refused ? E_HOSTKIT_TYPE : S_OK);
        }
}

// Bytes (as SQL's X'..' and as a C string) and what each reader that takes
// text must make of them.
struct FaultCase {
    const char* hex;
    std::string bytes;
    ValueFault asText;  // GetString, TEXT and BLOB alike
    ValueFault asDate;  // GetDate, TEXT
};

const std::vector<FaultCase>& FaultCases() {
    static const std::vector<FaultCase> cases = {
        {"", "", ValueFault::None, ValueFault::None},
        {"616263", "abc", ValueFault::None, ValueFault::None},
        {"C3A9", "\xC3\xA9", ValueFault::None, ValueFault::None},              // U+00E9
        {"EFBFBF", "\xEF\xBF\xBF", ValueFault::None, ValueFault::None},        // U+FFFF
        {"F09F93A6", "\xF0\x9F\x93\xA6", ValueFault::None, ValueFault::None},  // U+1F4E6
        {"F48FBFBF", "\xF4\x8F\xBF\xBF", ValueFault::None, ValueFault::None},  // U+10FFFF
        {"5175696C6C00", std::string("Quill\0", 6), ValueFault::Nul, ValueFault::Nul},
        {"00", std::string(1, '\0'), ValueFault::Nul, ValueFault::Nul},
        {"41C29B9B42",
         "A\xC2\x9B\x9B"
         "B",
         ValueFault::InvalidUtf8, ValueFault::InvalidUtf8},  // a stray continuation
        {"80", "\x80", ValueFault::InvalidUtf8, ValueFault::InvalidUtf8},
        {"C080", "\xC0\x80", ValueFault::InvalidUtf8, ValueFault::InvalidUtf8},        // overlong NUL
        {"E08080", "\xE0\x80\x80", ValueFault::InvalidUtf8, ValueFault::InvalidUtf8},  // overlong
        {"F0808080", "\xF0\x80\x80\x80", ValueFault::InvalidUtf8, ValueFault::InvalidUtf8},
        {"EDA080", "\xED\xA0\x80", ValueFault::InvalidUtf8, ValueFault::InvalidUtf8},        // a surrogate
        {"F4908080", "\xF4\x90\x80\x80", ValueFault::InvalidUtf8, ValueFault::InvalidUtf8},  // past U+10FFFF
        {"F5808080", "\xF5\x80\x80\x80", ValueFault::InvalidUtf8, ValueFault::InvalidUtf8},
        {"E282", "\xE2\x82", ValueFault::InvalidUtf8, ValueFault::InvalidUtf8},  // cut short
        {"FF", "\xFF", ValueFault::InvalidUtf8, ValueFault::InvalidUtf8},
        {"323032332D30322D3239", "2023-02-29", ValueFault::None, ValueFault::NoSuchDate},
        {"323032332D30342D3331", "2023-04-31", ValueFault::None, ValueFault::NoSuchDate},
        {"313930302D30322D3239", "1900-02-29", ValueFault::None, ValueFault::NoSuchDate},
        {"323032342D30322D3239", "2024-02-29", ValueFault::None, ValueFault::None},
        {"323030302D30322D3239", "2000-02-29", ValueFault::None, ValueFault::None},
        {"2D303030342D30322D3239", "-0004-02-29", ValueFault::None, ValueFault::None},
        {"2D303030332D30322D3239", "-0003-02-29", ValueFault::None, ValueFault::NoSuchDate},
        {"323032332D31322D3331", "2023-12-31", ValueFault::None, ValueFault::None},
        {"323032332D30312D30312032343A3030", "2023-01-01 24:00", ValueFault::None, ValueFault::NoSuchDate},
        {"323032332D30312D30315432343A30303A3030", "2023-01-01T24:00:00", ValueFault::None, ValueFault::NoSuchDate},
        {"323032332D30312D30312032333A3539", "2023-01-01 23:59", ValueFault::None, ValueFault::None},
        {"32343A3030", "24:00", ValueFault::None, ValueFault::NoSuchDate},
        {"30303A3030", "00:00", ValueFault::None, ValueFault::None},
        {"323032332D30312D303100", std::string("2023-01-01\0", 11), ValueFault::Nul, ValueFault::Nul},
    };
    return cases;
}

TEST(ValueFaults, TextsWithANulOrInvalidUtf8AndDatesNoCalendarHas) {
    for (const FaultCase& c : FaultCases()) {
        SCOPED_TRACE(c.hex);
        const char* bytes = c.bytes.data();
        const size_t size = c.bytes.size();
        EXPECT_EQ(FindValueFault(Reader::GetString, StorageClass::Text, bytes, size), c.asText);
        EXPECT_EQ(FindValueFault(Reader::GetString, StorageClass::Blob, bytes, size), c.asText);
        EXPECT_EQ(FindValueFault(Reader::GetDate, StorageClass::Text, bytes, size), c.asDate);
        // The readers that never hand out such bytes: numbers, a BLOB as a date.
        EXPECT_EQ(FindValueFault(Reader::GetDate, StorageClass::Blob, bytes, size), ValueFault::None);
        for (Reader reader : {Reader::GetInt32, Reader::GetUInt32, Reader::GetInt64, Reader::GetDouble})
            EXPECT_EQ(FindValueFault(reader, StorageClass::Text, bytes, size), ValueFault::None);
    }
    EXPECT_EQ(FindValueFault(Reader::GetString, StorageClass::Integer, nullptr, 0), ValueFault::None);
}

// Each reader refuses exactly the values FindValueFault finds, as TEXT and
// as BLOB, and tells the statement hook (a failed read, with the reason):
// before, 'Quill' || char(0) || '...' was handed out whole to be cut at its
// NUL, 41 C2 9B 9B 42 became A, U+26DB, B, and 2023-02-29 became 2023-03-01.
TEST(ValueFaults, TheReadersRefuseWhatFindValueFaultFindsAndTellTheHook) {
    auto database = hostkit_test::OpenMemory("SELECT 1", hostkit_test::OpenMode::ReadOnly);
    std::vector<StatementEvent> reads;
    std::vector<std::string> reasons;
    database->SetStatementHook([&](const StatementEvent& event) {
        if (event.stage != StatementStage::Read) return;
        reads.push_back(event);
        reasons.push_back(event.reason);
    });
    for (const FaultCase& c : FaultCases()) {
        for (StorageClass type : {StorageClass::Text, StorageClass::Blob}) {
            const std::string value = type == StorageClass::Text ? "CAST(X'" + std::string(c.hex) + "' AS TEXT)"
                                                                 : "X'" + std::string(c.hex) + "'";
            for (Reader reader : {Reader::GetString, Reader::GetDate}) {
                SCOPED_TRACE(value + " by " + appdetail::hostkit::ReaderName(reader));
                const ValueFault fault = FindValueFault(reader, type, c.bytes.data(), c.bytes.size());
                auto rows = hostkit_test::Query(database.get(), "SELECT " + value + " AS x");
                reads.clear();
                reasons.clear();
                const HRESULT hr = testing_support::CallReader(rows.get(), AD_TEXT("x"), reader);
                if (fault == ValueFault::None) {
                    EXPECT_TRUE(reads.empty());
                    if (reader == Reader::GetString) {
                        EXPECT_EQ(hr, S_OK);
                    }
                    continue;
                }
                EXPECT_EQ(hr, E_HOSTKIT_TYPE);
                ASSERT_EQ(reads.size(), 1u);
                EXPECT_EQ(reads[0].outcome, StatementOutcome::Failed);
                EXPECT_EQ(reasons[0], std::string("column 'x': ") + appdetail::hostkit::ValueFaultReason(fault));
                EXPECT_EQ(database->LastError(), reasons[0]);
            }
        }
    }
}

}  // namespace
