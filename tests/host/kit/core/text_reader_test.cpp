// The two-call text protocol as the toolkit reads it: from a module getter
// that can be absent, grow between the calls or fail either call, and from a
// host recordset that can hold NULL, fail, or copy without a terminator.
#include "appdetail/hostkit/text_reader.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/fake_host_database.h"

namespace {

using appdetail::hostkit::ReadColumnText;
using appdetail::hostkit::ReadText;
using appdetail::hostkit::TextCall;
using appdetail::hostkit::ToUtf16;
using appdetail::hostkit::WideText;
using testing_support::FakeDatabase;
using testing_support::Reply;
using testing_support::Value;

// A getter with the module's contract, scripted per call.
struct ScriptedText {
    // With `lengthAnswer` and `copyAnswer` both S_OK, the getter serves `text`; any other value in
    // either makes the matching call fail before it writes anything.
    WideText text;
    HRESULT lengthAnswer = S_OK;
    HRESULT copyAnswer = S_OK;
    bool grows = false;  // one unit longer after the length query

    // A null buffer marks the length query, which answers the units without the terminator. The
    // copy call's `capacity` does count the terminator.
    HRESULT APPDETAIL_CALL Get(wchar16* buffer, uint32_t capacity, uint32_t* length) {
        if (buffer == nullptr) {
            if (lengthAnswer != S_OK) return lengthAnswer;
            *length = static_cast<uint32_t>(text.size());
            // The text grows after its length is stored, so the answer is already out of date:
            // "ab" answers 2, then holds three units and needs room for four.
            if (grows) text += u'!';
            return S_OK;
        }
        if (copyAnswer != S_OK) return copyAnswer;
        // Three units need a capacity of 4. With less, nothing is copied and S_FALSE comes back
        // with the length now needed.
        if (text.size() + 1 > capacity) {
            *length = static_cast<uint32_t>(text.size());
            return S_FALSE;
        }
        std::copy(text.c_str(), text.c_str() + text.size() + 1, buffer);
        return S_OK;
    }
};

TEST(ReadText, AnswersTheTextOrTheFirstFailureAndWhichCallGaveIt) {
    struct Case {
        const char* name;
        ScriptedText getter;
        HRESULT result;
        TextCall last;
        WideText text;  // what *text holds afterwards
    };
    // Preset into the output, so that a reader which clears or partly fills it on failure is
    // caught.
    const WideText untouched = ToUtf16("untouched");
    const std::vector<Case> cases = {
        {"a text", {ToUtf16("Zo\xC3\xAB"), S_OK, S_OK, false}, S_OK, TextCall::Copy, ToUtf16("Zo\xC3\xAB")},
        {"the empty text", {WideText(), S_OK, S_OK, false}, S_OK, TextCall::Copy, WideText()},
        {"an absent value", {ToUtf16("x"), E_FAIL, S_OK, false}, E_FAIL, TextCall::Length, untouched},
        {"a text that grew", {ToUtf16("ab"), S_OK, S_OK, true}, S_FALSE, TextCall::Copy, untouched},
        {"a failed copy", {ToUtf16("ab"), S_OK, E_FAIL, false}, E_FAIL, TextCall::Copy, untouched},
    };
    // Taken by value: `Get` is not const, and a growing getter changes its own text.
    for (Case c : cases) {
        SCOPED_TRACE(c.name);
        WideText text = untouched;
        // Starts as the opposite of the expected call, so the check fails if ReadText never sets
        // it.
        TextCall last = c.last == TextCall::Copy ? TextCall::Length : TextCall::Copy;
        EXPECT_EQ(ReadText(&c.getter, &ScriptedText::Get, &text, &last), c.result);
        EXPECT_EQ(last, c.last);
        EXPECT_EQ(text, c.text);
    }
}

TEST(ReadColumnText, AnswersTheColumnsTextOrTheRecordsetsFailure) {
    struct Case {
        const char* name;
        Value value;
        HRESULT result;
        WideText text;
    };
    const WideText untouched = ToUtf16("untouched");
    // The recordset's length counts the terminator, unlike the module getter's. A length of 5 over
    // "ab" therefore claims four units where two exist, and APPDETAIL_TEXT_MOST_UNITS + 2 claims
    // one unit more than the longest text plus its terminator.
    const std::vector<Case> cases = {
        {"a text", Value::Text(ToUtf16("en-US")), S_OK, ToUtf16("en-US")},
        {"the empty text", Value::Text(WideText()), S_OK, WideText()},
        {"NULL", Value::Null(), E_HOSTDB_NULLVALUE, untouched},
        {"a failing reader", Value::Fail(E_OUTOFMEMORY), E_OUTOFMEMORY, untouched},
        {"a copy without its terminator", Value::TextUnterminated(ToUtf16("abc")), E_FAIL, untouched},
        {"a length longer than the text copied", Value::TextWithLength(ToUtf16("ab"), 5), E_FAIL, untouched},
        // Followed, it was an allocation of 8 GB.
        {"a length no text can have", Value::TextWithLength(ToUtf16("ab"), UINT32_MAX - 1), E_OUTOFMEMORY, untouched},
        {"one unit past the longest text", Value::TextWithLength(ToUtf16("ab"), APPDETAIL_TEXT_MOST_UNITS + 2),
         E_OUTOFMEMORY, untouched},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeDatabase database;
        // The reply is a single row with a single column, `v`, holding the case's value.
        database.SetDefault(Reply::Rows({{{ToUtf16("v"), c.value}}}));
        IHostRecordset* rows = nullptr;
        // ASSERT rather than EXPECT, because the lines below use `rows`.
        ASSERT_EQ(database.ExecuteQuery(ToUtf16("SELECT v").c_str(), &rows), S_OK);
        WideText text = untouched;
        EXPECT_EQ(ReadColumnText(rows, ToUtf16("v").c_str(), &text), c.result);
        EXPECT_EQ(text, c.text);
        // The query handed out a reference. It is given back here, while `database` is still alive
        // in this iteration.
        rows->Release();
    }
}

}  // namespace
