// The string getter protocol on its own, before any record uses it.
#include "records/text_getter.h"

#include <gtest/gtest.h>

#include "text_protocol_cases.h"

namespace {

TEST(GetText, FollowsTheProtocol) {
    bool present = false;
    appdetail::WideString text;
    testing_support::ExpectStringGetterProtocol(
        [&](const wchar16* value) {
            text.assign(value);
            present = true;
        },
        [&](wchar16* buffer, uint32_t capacity, uint32_t* length) {
            return appdetail::GetText(present, text, buffer, capacity, length);
        });
}

TEST(GetText, LargestCapacityDoesNotOverflowTheFitTest) {
    appdetail::WideString text(AD_TEXT("ab"));
    wchar16 buffer[4] = {0x7777, 0x7777, 0x7777, 0x7777};
    uint32_t length = 0xDEADBEEF;
    EXPECT_EQ(appdetail::GetText(true, text, buffer, UINT32_MAX, &length), S_OK);
    EXPECT_EQ(buffer[0], AD_TEXT('a'));
    EXPECT_EQ(buffer[2], 0);
    EXPECT_EQ(buffer[3], 0x7777);
    EXPECT_EQ(length, 0xDEADBEEFu);
}

}  // namespace
