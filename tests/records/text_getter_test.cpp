// The string getter protocol on its own, before any record uses it, over a
// text block filled by the records' single-text setter.
#include "records/text_getter.h"

#include <gtest/gtest.h>

#include "text_protocol_cases.h"

namespace {

// Setter and getter share slot 1 of 3 and `flag`, which StoreText keeps as the mark of presence.
// It starts at 0 because the protocol cases expect the value to be absent at first.
TEST(GetText, FollowsTheProtocol) {
    appdetail::TextBlock block;
    uint32_t flag = 0;
    testing_support::ExpectStringGetterProtocol(
        [&](const wchar16* value) { appdetail::StoreText(block, 3, 1, flag, value); },
        [&](wchar16* buffer, uint32_t capacity, uint32_t* length) {
            return appdetail::GetText(flag != 0, block.Text(1), buffer, capacity, length);
        });
}

// Adding 1 to this capacity would wrap to 0 and make the text seem too long. Two units and the
// terminator fill 3 of the 4 places, so the last one must keep its fill.
TEST(GetText, LargestCapacityDoesNotOverflowTheFitTest) {
    const wchar16 units[] = {AD_TEXT('a'), AD_TEXT('b'), 0};
    wchar16 buffer[4] = {0x7777, 0x7777, 0x7777, 0x7777};
    uint32_t length = 0xDEADBEEF;
    EXPECT_EQ(appdetail::GetText(true, appdetail::TextView{units, 2}, buffer, UINT32_MAX, &length), S_OK);
    EXPECT_EQ(buffer[0], AD_TEXT('a'));
    EXPECT_EQ(buffer[2], 0);
    EXPECT_EQ(buffer[3], 0x7777);
    EXPECT_EQ(length, 0xDEADBEEFu);
}

// Clearing slot 0 after both are filled shows that slot 1 keeps its flag, length and units.
TEST(StoreText, ANullTextIsAbsentAndLeavesTheOtherSlots) {
    appdetail::TextBlock block;
    uint32_t first = 0;
    uint32_t second = 0;
    appdetail::StoreText(block, 2, 0, first, AD_TEXT("one"));
    appdetail::StoreText(block, 2, 1, second, AD_TEXT("two"));
    appdetail::StoreText(block, 2, 0, first, nullptr);
    EXPECT_EQ(first, 0u);
    ASSERT_EQ(second, 1u);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(block.Text(1).units), block.Text(1).length), u"two");
}

}  // namespace
