/*
 * Checks the buffer-and-length contract of a string getter, given only as a pair of set and get
 * functions, so that any text property can be run through it. One table of call shapes is applied
 * to an absent value, to three different texts and to a text that replaced a longer one. Each call
 * starts with a freshly filled buffer and a marked length, which shows what the getter wrote and
 * what it left alone. The getter must have no value yet when the check begins, because the absent
 * case runs before the first set.
 */
#include "text_protocol_cases.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/wide_text.h"

namespace testing_support {

namespace {

constexpr wchar16 kFill = 0x7777;
constexpr uint32_t kLengthSentinel = 0xDEADBEEF;
// Must exceed the longest text plus its terminator, 40 + 1 units here, or the roomy cases would
// not fit.
constexpr uint32_t kBufferUnits = 64;

// The capacity a case passes, relative to the text's length.
enum class Capacity { Zero, Length, LengthPlusOne, Roomy };

// One shape of call and its outcome for a present value. For an absent value the last three
// columns do not apply: the result is E_FAIL and nothing is written.
struct Case {
    const char* label;
    bool buffer;  // a buffer is passed (else null)
    Capacity capacity;
    bool lengthAddress;
    HRESULT result;  // when the value is present
    bool copied;     // the text and its terminator land in the buffer
    bool lengthWritten;
};

// The length is reported only when no text was copied. Without a buffer that is a successful size
// query, S_OK; with a buffer that is too small it is S_FALSE.
const Case kCases[] = {
    {"null buffer, length address", false, Capacity::Roomy, true, S_OK, false, true},
    {"null buffer, null length address", false, Capacity::Roomy, false, S_FALSE, false, false},
    {"capacity length + 1: fits, length left alone", true, Capacity::LengthPlusOne, true, S_OK, true, false},
    {"capacity length + 1, no length address", true, Capacity::LengthPlusOne, false, S_OK, true, false},
    {"roomy capacity: fits, length left alone", true, Capacity::Roomy, true, S_OK, true, false},
    {"capacity length: no room for the terminator", true, Capacity::Length, true, S_FALSE, false, true},
    {"capacity length, no length address", true, Capacity::Length, false, S_FALSE, false, false},
    {"capacity 0", true, Capacity::Zero, true, S_FALSE, false, true},
};

// For the empty text, Length gives 0 just as Zero does, and LengthPlusOne gives 1, which is
// exactly room for the terminator.
uint32_t CapacityFor(Capacity capacity, uint32_t length) {
    switch (capacity) {
        case Capacity::Zero: return 0;
        case Capacity::Length: return length;
        case Capacity::LengthPlusOne: return length + 1;
        case Capacity::Roomy: return kBufferUnits;
    }
    return 0;
}

// One call of one case. `text` null: the value is absent.
void RunCase(const Case& c, const TextGetter& get, const WideText* text) {
    SCOPED_TRACE(c.label);
    // An absent value has no length, so 3 takes its place and the cases still pass the distinct
    // capacities 0, 3, 4 and 64.
    const uint32_t units = text == nullptr ? 3 : static_cast<uint32_t>(text->size());
    std::vector<wchar16> buffer(kBufferUnits, kFill);
    uint32_t length = kLengthSentinel;
    HRESULT result =
        get(c.buffer ? buffer.data() : nullptr, CapacityFor(c.capacity, units), c.lengthAddress ? &length : nullptr);

    const bool present = text != nullptr;
    EXPECT_EQ(result, present ? c.result : E_FAIL);
    EXPECT_EQ(length, present && c.lengthWritten ? units : kLengthSentinel);
    // The whole buffer is compared, not just the text. For "abc" that means three units, a 0 at
    // index 3 and 60 untouched fill units, so a write past the terminator fails.
    std::vector<wchar16> expected(kBufferUnits, kFill);
    if (present && c.copied) {
        std::copy(text->begin(), text->end(), expected.begin());
        expected[units] = 0;
    }
    EXPECT_EQ(buffer, expected) << (present && c.copied ? "the text, one terminator, nothing after"
                                                        : "the buffer untouched");
}

}  // namespace

void ExpectStringGetterProtocol(const TextSetter& set, const TextGetter& get) {
    {
        SCOPED_TRACE("absent");
        for (const Case& c : kCases) RunCase(c, get, nullptr);
    }

    WideText forty;
    // The odd positions hold lone high surrogates, 0xD801 up to 0xD827, which are not valid
    // UTF-16. They survive only if the units are copied without conversion.
    for (int i = 0; i < 40; ++i) forty.push_back(static_cast<wchar16>(i % 2 == 0 ? 0x00E9 + i : 0xD800 + i));
    const struct {
        const char* label;
        WideText text;
    } texts[] = {
        {"3-unit text", AD_TEXT("abc")},
        {"empty text", WideText()},
        {"40-unit text, non-ASCII units", forty},
    };
    for (const auto& t : texts) {
        SCOPED_TRACE(t.label);
        set(t.text.c_str());
        for (const Case& c : kCases) RunCase(c, get, &t.text);
    }

    SCOPED_TRACE("set twice");
    set(AD_TEXT("a longer first text"));
    set(AD_TEXT("xyz"));
    // The second text is shorter than the first, so a length or a tail left over from the first
    // would show.
    const WideText second = AD_TEXT("xyz");
    for (const Case& c : kCases) RunCase(c, get, &second);
}

}  // namespace testing_support
