// The one host-side implementation of the two-call text protocol
// (appdetail/two_call_text.h), as C reads it and as the kit's C++ readers read
// it through it: by the module getters' rule (a fake GetName) and by the
// recordset's (a fake GetString), for texts of 0, 1 and many units, lengths
// that change between the calls, and every failure. (ReadColumnText over the
// kit's fake database: text_reader_test.cpp.)
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "appdetail/hostkit/text_reader.h"
#include "two_call_text_c.h"

namespace {

using appdetail::hostkit::ReadText;
using appdetail::hostkit::TextCall;
using appdetail::hostkit::WideText;

// Drives one table of scripted texts through the length-then-copy protocol, first through the C
// readers and then through the kit's ReadText. Each Case holds the script's behaviour and the
// answers expected under the two rules; Script turns it into a ScriptedText that counts its calls.
// The tests then check the answer, the text and that count, so a reader that retries or copies
// needlessly fails even when its text is right.
constexpr HRESULT kOutputsWritten = static_cast<HRESULT>(0x8BADBAD0u);

struct Case {
    const char* name;
    uint32_t units;
    // Applied between the two calls: with units 3 and change 1 the first call answers for 3 units
    // and the second finds 4.
    int32_t change = 0;
    HRESULT firstAnswer = S_OK;
    HRESULT secondAnswer = S_OK;
    bool skipTerminator = false;
    HRESULT moduleRule = S_OK;  // AppdetailReadName's answer
    HRESULT columnRule = S_OK;  // AppdetailReadColumnText's answer
};

// "Zoë" repeated: the text of `units` units the scripts copy.
WideText Pattern(uint32_t units) {
    const WideText unit = AD_TEXT("Zo\u00EB");
    WideText text;
    for (uint32_t i = 0; i < units; ++i) text += unit[i % unit.size()];
    return text;
}

ScriptedText Script(const Case& c, const WideText& pattern) {
    ScriptedText script{};
    // Borrows the pattern's buffer, so the pattern has to outlive the script; that is why the
    // tests keep it in a named local.
    script.text = pattern.c_str();
    script.units = c.units;
    script.change = c.change;
    script.firstAnswer = c.firstAnswer;
    script.secondAnswer = c.secondAnswer;
    script.skipTerminator = c.skipTerminator;
    return script;
}

const std::vector<Case>& Cases() {
    // The two rules differ only where the text grew: S_FALSE for the module getters, E_FAIL for a
    // recordset. The columns after the name follow the field order of Case, so a new field belongs
    // at its end or every row shifts.
    static const std::vector<Case> cases = {
        {"the empty text", 0},
        {"one unit", 1},
        {"three units", 3},
        {"a large text", 100000},
        {"an absent value", 3, 0, E_FAIL, S_OK, false, E_FAIL, E_FAIL},
        {"NULL", 3, 0, E_HOSTDB_NULLVALUE, S_OK, false, E_HOSTDB_NULLVALUE, E_HOSTDB_NULLVALUE},
        {"a text that grew", 3, 1, S_OK, S_OK, false, S_FALSE, E_FAIL},
        {"a text that shrank", 3, -1, S_OK, S_OK, false, E_FAIL, E_FAIL},
        {"the empty text grown to one unit", 0, 1, S_OK, S_OK, false, S_FALSE, E_FAIL},
        {"a failed copy", 3, 0, S_OK, E_OUTOFMEMORY, false, E_OUTOFMEMORY, E_OUTOFMEMORY},
        {"a copy without its terminator", 3, 0, S_OK, S_OK, true, E_FAIL, E_FAIL},
    };
    return cases;
}

TEST(TwoCallTextInC, ReadsByEachRuleOrGivesTheFailureLeavingTheOutputs) {
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        const WideText pattern = Pattern(c.units);
        for (bool column : {false, true}) {
            SCOPED_TRACE(column ? "GetString" : "GetName");
            // Made anew for each rule, because calls accumulates in the script.
            ScriptedText script = Script(c, pattern);
            CTextRead read = column ? CReadScriptedColumn(&script) : CReadScriptedName(&script);
            const HRESULT expected = column ? c.columnRule : c.moduleRule;
            EXPECT_EQ(read.result, expected);
            EXPECT_NE(read.result, kOutputsWritten);
            if (expected == S_OK) {
                ASSERT_NE(read.text, nullptr);
                EXPECT_EQ(WideText(read.text, read.length), Pattern(c.units));
                EXPECT_EQ(read.text[read.length], 0);
            }
            // A failed length call ends the read after one call. Otherwise there are two, even
            // when the text changed in between: the reader reports the change and does not try
            // again.
            EXPECT_EQ(script.calls, c.firstAnswer != S_OK ? 1 : 2);
            CFreeRead(&read);
        }
    }
}

TEST(TwoCallTextInC, ALengthWithNoRoomForItsTerminatorOrNoRoomAtAllIsNoMemory) {
    const WideText pattern = Pattern(3);
    ScriptedText script = Script({"", 3}, pattern);
    script.lengthOverride = 1;
    // One more unit for the terminator would wrap 4294967295 to 0 in 32 bits, so the reader has to
    // refuse before it asks for a copy.
    script.overrideUnits = UINT32_MAX;
    CTextRead read = CReadScriptedName(&script);
    EXPECT_EQ(read.result, E_OUTOFMEMORY);
    EXPECT_EQ(script.calls, 1) << "no copy asked for";

    // The length here is an ordinary 3, so the refusal comes from the missing room alone.
    ScriptedText plain = Script({"", 3}, pattern);
    EXPECT_EQ(CReadWithoutRoom(&plain), E_OUTOFMEMORY);
    EXPECT_EQ(plain.calls, 1);
}

TEST(TwoCallTextInC, ARecordsetLengthOfZeroIsNoTextAsTheModuleReadsIt) {
    const WideText pattern = Pattern(3);
    ScriptedText script = Script({"", 3}, pattern);
    script.lengthOverride = 1;
    // Differs from the empty text in the table, which reads as S_OK through the same recordset
    // reader.
    script.overrideUnits = 0;
    CTextRead read = CReadScriptedColumn(&script);
    EXPECT_EQ(read.result, E_FAIL);
    EXPECT_EQ(read.text, nullptr) << "nothing handed out";
    EXPECT_EQ(script.calls, 1) << "no copy asked for";
    CFreeRead(&read);
}

// A C++ getter over the script, as the kit's ReadText takes one.
struct ScriptedGetter {
    ScriptedText* script;
    // A member function with the getters' signature and calling convention, so that ReadText can
    // call it through a member pointer.
    HRESULT APPDETAIL_CALL Get(wchar16* buffer, uint32_t capacity, uint32_t* length) {
        return CScriptedGetName(script, buffer, capacity, length);
    }
};

// A length no text can have is refused before any room is asked for: the C
// reader followed a claimed 2^32 - 2 units into an 8 GB allocation.
TEST(TwoCallTextInC, ALengthNoTextCanHaveIsRefusedWithoutAnAllocation) {
    const WideText pattern = Pattern(3);
    for (const uint32_t claimed : {UINT32_MAX - 1, 0x80000000u, APPDETAIL_TEXT_MOST_UNITS + 1}) {
        SCOPED_TRACE(claimed);
        for (bool column : {false, true}) {
            SCOPED_TRACE(column ? "GetString" : "GetName");
            ScriptedText script = Script({"", 3}, pattern);
            script.lengthOverride = 1;
            // GetString's size counts the terminator.
            script.overrideUnits = column ? claimed + 1 : claimed;
            CTextRead read = column ? CReadScriptedColumn(&script) : CReadScriptedName(&script);
            EXPECT_EQ(read.result, E_OUTOFMEMORY);
            EXPECT_EQ(read.text, nullptr);
            EXPECT_EQ(script.calls, 1) << "no copy asked for";
            CFreeRead(&read);
        }
        // The kit's C++ reader of module texts, through the same header.
        ScriptedText script = Script({"", 3}, pattern);
        script.lengthOverride = 1;
        script.overrideUnits = claimed;
        ScriptedGetter getter{&script};
        WideText text = AD_TEXT("untouched");
        EXPECT_EQ(ReadText(&getter, &ScriptedGetter::Get, &text), E_OUTOFMEMORY);
        EXPECT_EQ(text, AD_TEXT("untouched"));
        EXPECT_EQ(script.calls, 1);
    }
}

TEST(TwoCallTextInCxx, TheKitsReadTextAnswersAsTheCReader) {
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        const WideText pattern = Pattern(c.units);
        const WideText untouched = AD_TEXT("untouched");
        ScriptedText script = Script(c, pattern);
        ScriptedGetter getter{&script};
        WideText text = untouched;
        // Starts as Copy, so the Length expected after a failed first call can only come from
        // ReadText.
        TextCall last = TextCall::Copy;
        EXPECT_EQ(ReadText(&getter, &ScriptedGetter::Get, &text, &last), c.moduleRule);
        EXPECT_EQ(last, c.firstAnswer == S_OK ? TextCall::Copy : TextCall::Length);
        // S_FALSE is a success code to SUCCEEDED, yet the grown text must also leave the output as
        // it was; hence the comparison with S_OK itself.
        EXPECT_EQ(text, c.moduleRule == S_OK ? Pattern(c.units) : untouched);
        EXPECT_EQ(script.calls, c.firstAnswer != S_OK ? 1 : 2);
    }
}

}  // namespace
