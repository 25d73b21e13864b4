// A record's texts in one block, and the builder that collects them over a
// staging room reused from one record to the next. Built over the test
// allocator, whose blocks are filled with 0x5A: units nobody wrote show.
#include "core/text_block.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/test_allocator.h"
#include "support/wide_text.h"

namespace {

using appdetail::TextBlock;
using appdetail::TextBlockBuilder;
using appdetail::TextStaging;
using appdetail::TextView;
using testing_support::AllocationScope;
using testing_support::Wide;
using testing_support::WideText;

WideText Of(TextView text) {
    // Reads the unit just past the text's length, which is where a block keeps the terminator. Use
    // this only on texts taken from a block.
    EXPECT_EQ(text.units[text.length], 0) << "every text of a block is zero-terminated";
    return WideText(text.units, text.length);
}

// The view borrows the string's units, so the string must outlive it and stay unchanged.
TextView View(const WideText& text) {
    return TextView{text.c_str(), static_cast<uint32_t>(text.size())};
}

// Adds `text` at the end of the staging area, as a read does.
bool Add(TextStaging& staging, const WideText& text) {
    // Nothing is asked of the staging area for an empty text, so a null from Extend below can only
    // mean that the room was refused.
    if (text.empty()) return true;
    wchar16* at = staging.Extend(text.size());
    if (at == nullptr) return false;
    std::memcpy(at, text.data(), text.size() * sizeof(wchar16));
    return true;
}

TEST(TextBlock, HoldsEveryTextTerminatedInOneAllocationOfItsSize) {
    const std::vector<WideText> texts = {Wide("Rechner"), Wide(""), Wide("a"), WideText(300, u'x')};
    std::vector<TextView> views;
    size_t units = 0;
    for (const WideText& text : texts) {
        views.push_back(View(text));
        // One more unit per text for its terminator, the empty text included.
        units += text.size() + 1;
    }
    AllocationScope allocations;
    TextBlock block;
    ASSERT_TRUE(block.Assign(views.data(), views.size()));
    ASSERT_EQ(allocations.log().size(), 1u);
    // Worked out: four texts need 6 numbers of 4 bytes, the count and five offsets, which is 24
    // bytes. The units are 8 + 1 + 2 + 301 = 312, or 624 bytes, so one allocation of 648 bytes is
    // expected.
    EXPECT_EQ(allocations.log()[0].size, (texts.size() + 2) * sizeof(uint32_t) + units * sizeof(wchar16))
        << "the count, the offsets and the units, nothing more";
    for (size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(Of(block.Text(i)), texts[i]) << i;
    EXPECT_EQ(Of(block.Text(texts.size())), WideText()) << "a slot beyond the count is the empty text";
    EXPECT_EQ(Of(TextBlock().Text(0)), WideText()) << "no block: the empty text";
}

TEST(TextBlock, ReplaceChangesOneSlotAndAFailedAllocationChangesNothing) {
    const WideText first = Wide("first"), second = Wide("second"), later = Wide("a later text");
    const TextView views[] = {View(first), View(second)};
    TextBlock block;
    ASSERT_TRUE(block.Assign(views, 2));
    ASSERT_TRUE(block.Replace(2, 1, View(later)));
    EXPECT_EQ(Of(block.Text(0)), first);
    EXPECT_EQ(Of(block.Text(1)), later);
    {
        // The refusal lasts beyond the first allocation: Replace and Assign must both meet it,
        // which the two counted failures confirm.
        AllocationScope faults(1, true);
        EXPECT_FALSE(block.Replace(2, 0, View(second)));
        EXPECT_FALSE(block.Assign(views, 2));
        EXPECT_EQ(faults.failures(), 2);
    }
    EXPECT_EQ(Of(block.Text(0)), first);
    EXPECT_EQ(Of(block.Text(1)), later);
    // A slot's text replaced by a text taken from the block itself.
    ASSERT_TRUE(block.Replace(2, 0, block.Text(1)));
    // The text passed in pointed into the block being replaced, so it has to be copied into the
    // new block before the old one is freed.
    EXPECT_EQ(Of(block.Text(0)), later);
}

TEST(TextBlockBuilder, CollectsARecordsTextsAndReusesItsRoomForTheNext) {
    const WideText longText(600, u'l');  // makes the room grow in mid-record, moving what was staged
    AllocationScope allocations;
    TextBlockBuilder texts(3);
    TextBlock first;
    // Clear starts a record by marking its slots absent; the slots are then filled with Put, and
    // Build makes the block from what is present.
    texts.Clear();
    EXPECT_TRUE(texts.Put(0, [&](TextStaging& s) { return Add(s, Wide("zero")); }));
    // Stages the units first and answers false afterwards, so Put has something to discard. Had it
    // stayed, it would end up between the texts of slots 0 and 2.
    EXPECT_FALSE(texts.Put(1, [&](TextStaging& s) { return Add(s, Wide("dropped")) && false; }))
        << "a read that fails leaves its slot absent, whatever it added";
    EXPECT_TRUE(texts.Put(2, [&](TextStaging& s) { return Add(s, longText); }));
    EXPECT_TRUE(texts.Has(0));
    EXPECT_FALSE(texts.Has(1));
    EXPECT_TRUE(texts.Has(2));
    ASSERT_TRUE(texts.Build(first));
    EXPECT_EQ(Of(first.Text(0)), Wide("zero"));
    // In the built block an absent slot reads as the empty text; only Has on the builder tells
    // absent from empty.
    EXPECT_EQ(Of(first.Text(1)), WideText());
    EXPECT_EQ(Of(first.Text(2)), longText);

    // The next record: nothing present, the room kept.
    const int64_t before = allocations.attempts();
    texts.Clear();
    EXPECT_FALSE(texts.Has(0));
    // Slot 1 is filled before slot 0: the order of the Put calls need not follow the slot numbers.
    EXPECT_TRUE(texts.Put(1, [&](TextStaging& s) { return Add(s, Wide("one")); }));
    // The callback's answer decides presence, not the units added: true with nothing staged gives
    // a slot that is present and empty.
    EXPECT_TRUE(texts.Put(0, [](TextStaging&) { return true; })) << "the empty text, present";
    TextBlock second;
    ASSERT_TRUE(texts.Build(second));
    EXPECT_EQ(allocations.attempts(), before + 1) << "only the block: the room was large enough";
    EXPECT_TRUE(texts.Has(0));
    EXPECT_EQ(Of(second.Text(0)), WideText());
    EXPECT_EQ(Of(second.Text(1)), Wide("one"));
    // The second record was staged over the same room, so a block that merely pointed into it
    // would have changed by now.
    EXPECT_EQ(Of(first.Text(2)), longText) << "a block owns its units";
}

// The texts with a terminator each must fit 32-bit offsets: a total of
// exactly 2^32 - 1 units passes that check (and goes on to the allocation,
// which fails here; a 32-bit build has no room for so many bytes and asks
// for none), one more unit fails it, with no allocation and the block as it
// was. The lengths are checked before any unit is read.
TEST(TextBlock, TextsTooLongTogetherForItsOffsetsLeaveTheBlockAsItWas) {
    const WideText old = Wide("old");
    const wchar16 unit = u'x';
    const struct {
        const char* name;
        std::vector<uint32_t> lengths;
        bool fitsOffsets;
    } cases[] = {
        {"one text of 2^32 - 2 units", {UINT32_MAX - 1}, true},
        {"one text of 2^32 - 1 units", {UINT32_MAX}, false},
        {"two texts filling 2^32 - 1 units", {0x7FFFFFFFu, 0x7FFFFFFEu}, true},
        {"two texts one unit beyond", {0x7FFFFFFFu, 0x7FFFFFFFu}, false},
        {"the last of three beyond", {0x40000000u, 0x40000000u, 0x7FFFFFFFu}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TextBlock block;
        const TextView oldView = View(old);
        ASSERT_TRUE(block.Assign(&oldView, 1));
        std::vector<TextView> views;
        for (const uint32_t length : c.lengths) views.push_back(TextView{&unit, length});
        AllocationScope faults(1, true);
        EXPECT_FALSE(block.Assign(views.data(), views.size()));
        const bool roomCanBeAsked = sizeof(size_t) > sizeof(uint32_t);
        EXPECT_EQ(faults.attempts(), c.fitsOffsets && roomCanBeAsked ? 1 : 0);
        EXPECT_EQ(Of(block.Text(0)), old);
    }
}

TEST(TextBlockBuilder, ABlockThatCannotBeHadLeavesTheOldBlock) {
    TextBlockBuilder texts(2);
    texts.Clear();
    ASSERT_TRUE(texts.Put(0, [&](TextStaging& s) { return Add(s, Wide("new")); }));
    const WideText old = Wide("old");
    const TextView views[] = {View(old), View(old)};
    TextBlock block;
    ASSERT_TRUE(block.Assign(views, 2));
    {
        AllocationScope faults(1, true);
        // Build must get the new block before it lets go of the old one; otherwise this failure
        // would lose the record's earlier texts.
        EXPECT_FALSE(texts.Build(block));
    }
    EXPECT_EQ(Of(block.Text(0)), old);
}

TEST(TextStaging, GrowingKeepsTheUnitsAndARefusedRoomChangesNothing) {
    TextStaging staging;
    ASSERT_TRUE(Add(staging, Wide("kept")));
    {
        AllocationScope faults(1, true);
        EXPECT_EQ(staging.Extend(1000), nullptr);
        // Added to the 4 units already staged, this size wraps round to 3. A plain sum would
        // therefore seem to fit, so the check has to come before the addition.
        EXPECT_EQ(staging.Extend(static_cast<size_t>(-1)), nullptr) << "a size beyond any room";
    }
    EXPECT_EQ(WideText(staging.data(), staging.size()), Wide("kept"));
    wchar16* added = staging.Extend(1000);
    ASSERT_NE(added, nullptr);
    // Growing may have moved the units, so they are read through data() again and not through an
    // older pointer.
    EXPECT_EQ(WideText(staging.data(), 4), Wide("kept"));
    EXPECT_EQ(WideText(added, 1000), WideText(1000, 0)) << "zeroed, not the allocator's filling";
}

}  // namespace
