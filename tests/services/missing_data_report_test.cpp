// The missing-data report as the sink receives it: golden bytes of the
// message and the envelope, the language field, the split of reports too
// large for one message, and the block's lifetime.
#include "services/missing_data_report.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "appdetail/hostkit/report_decoder.h"
#include "support/fake_notification_sink.h"
#include "support/test_allocator.h"
#include "support/wide_text.h"

namespace {

using testing_support::AllocationRecord;
using testing_support::AllocationScope;
using testing_support::FakeSink;
using testing_support::PostedReport;
using testing_support::WideText;
using testing_support::Wide;
using Bytes = std::vector<uint8_t>;

// All sixteen bytes of the GUID differ, as do the four of the tag below, so a swapped or misplaced
// byte always shows in a byte comparison.
const GUID kRequest = {0x01234567, 0x89AB, 0xCDEF, {0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE}};
constexpr uint32_t kClientTag = 0xA1B2C3D4;
// The envelope carries the message length in 16 bits, hence this limit. Headers and IDs all come
// in multiples of 4 bytes, so the longest message that can really occur is 65532.
constexpr size_t kLargest = 65535;

class ReportTest : public ::testing::Test {
protected:
    // Sends a report of these lists and keeps what the allocator saw.
    int Send(const std::vector<int32_t>& strings, const std::vector<int32_t>& applications,
             const wchar16* language = AD_TEXT("en"), int failingAllocation = 0, bool withSink = true,
             const GUID* requestId = &kRequest) {
        const appdetail::Vector<int32_t> missingStrings(strings.begin(), strings.end());
        const appdetail::Vector<int32_t> missingApplications(applications.begin(), applications.end());
        liveDuringPost_.clear();
        messagesPosted_.clear();
        std::optional<AllocationScope> allocations;
        allocations.emplace();
        if (failingAllocation > 0) allocations->FailAt(failingAllocation);
        sink_.SetOnPost([&](const ReportEnvelope& envelope) {
            liveDuringPost_.push_back(allocations->live());
            const uint8_t* message = envelope.message;  // a packed field: read by value, never bound to a reference
            messagesPosted_.push_back(message);
        });
        const int result = appdetail::SendMissingDataReport(
            missingStrings, missingApplications, withSink ? &sink_ : nullptr, requestId, kClientTag, language);
        allocations_ = allocations->log();
        liveAfter_ = allocations->live();
        return result;
    }

    // The index counts from the first post of the test, not of the latest Send. An index past the
    // end throws and so fails the test.
    const Bytes& Message(size_t i = 0) const { return sink_.posts().at(i).message; }

    // One block served every message, was alive during each post, and was
    // freed once the last post had returned.
    void ExpectOneBlockFreedAfterThePosts(size_t bytes) const {
        // This guards the indexing below, but a failed assertion leaves only this helper, and the
        // calling test goes on.
        ASSERT_EQ(allocations_.size(), 1u);
        EXPECT_EQ(allocations_[0].size, bytes);
        for (size_t i = 0; i < messagesPosted_.size(); ++i) {
            // Only addresses are compared. The block has been freed by now, so the stored pointers
            // must not be read through.
            EXPECT_EQ(messagesPosted_[i], allocations_[0].block) << "post " << i;
            EXPECT_EQ(liveDuringPost_[i], 1) << "post " << i;
        }
        EXPECT_EQ(liveAfter_, 0);
    }

    // This runs after each test of the fixture, including those in which nothing is posted.
    void TearDown() override { EXPECT_EQ(sink_.refs(), 1) << "the routine takes no reference on the sink"; }

    FakeSink sink_;
    std::vector<AllocationRecord> allocations_;
    std::vector<int64_t> liveDuringPost_;
    std::vector<const uint8_t*> messagesPosted_;
    // The value -1 cannot pass for a balanced count, so a check made before any Send fails.
    int64_t liveAfter_ = -1;
};

// The envelope's bytes: 22 on 32-bit builds, 26 with an 8-byte address.
Bytes EnvelopeBytes(uint16_t messageLength, const void* message) {
    const uint8_t size = sizeof(void*) == 4 ? 22 : 26;
    Bytes bytes = {size,
                   0,
                   0,
                   0,
                   1,
                   0,
                   0,
                   0,
                   51,
                   0,
                   0,
                   0,
                   4,
                   0,
                   0,
                   0,
                   static_cast<uint8_t>(messageLength),
                   static_cast<uint8_t>(messageLength >> 8)};
    const uintptr_t address = reinterpret_cast<uintptr_t>(message);
    for (size_t i = 0; i < sizeof(void*); ++i) bytes.push_back(static_cast<uint8_t>(address >> (8 * i)));
    return bytes;
}

// Every message starts with the request GUID in the system's layout (Data1,
// Data2, Data3 little-endian, then Data4) and the client tag.
const Bytes kGuidAndTag = {0x67, 0x45, 0x23, 0x01, 0xAB, 0x89, 0xEF, 0xCD, 0x10, 0x32,
                           0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE, 0xD4, 0xC3, 0xB2, 0xA1};

// The prefix is 20 bytes long, so the first byte of the rest lands at offset 20, where the payload
// length stands. That length counts what follows it, which is the message size less 24.
Bytes StartingWithGuidAndTag(const Bytes& rest) {
    Bytes message = kGuidAndTag;
    message.insert(message.end(), rest.begin(), rest.end());
    return message;
}

TEST_F(ReportTest, MessagesAndEnvelopesByteForByte) {
    struct Case {
        const char* label;
        std::vector<int32_t> strings;
        std::vector<int32_t> applications;
        const wchar16* language;
        Bytes message;
    } cases[] = {
        {"strings only: 60 bytes",
         {7, 9},
         {},
         AD_TEXT("en"),
         StartingWithGuidAndTag({
             36,
             0,
             0,
             0,  // payload length
             // section at 24: tag 1002, "en" then eight zero units, count 2, IDs 7 and 9
             0xEA,
             0x03,
             0,
             0,
             'e',
             0,
             'n',
             0,
             0,
             0,
             0,
             0,
             0,
             0,
             0,
             0,
             0,
             0,
             0,
             0,
             0,
             0,
             0,
             0,
             2,
             0,
             0,
             0,
             7,
             0,
             0,
             0,
             9,
             0,
             0,
             0,
         })},
        {"both lists: 88 bytes",
         {5},
         {42},
         AD_TEXT("fr"),
         StartingWithGuidAndTag({
             64,
             0,
             0,
             0,  // payload length
             // section at 24: tag 1001, "fr", count 1, ID 42
             0xE9,
             0x03,
             0,
             0,
             'f',
             0,
             'r',
             0,
             0,
             0,
             0,
             0,
             0,
             0,
             0,
             0,
             0,
             0,
             0,
             0,
             0,
             0,
             0,
             0,
             1,
             0,
             0,
             0,
             42,
             0,
             0,
             0,
             // section at 56: tag 1002, "fr", count 1, ID 5
             0xEA,
             0x03,
             0,
             0,
             'f',
             0,
             'r',
             0,
             0,
             0,
             0,
             0,
             0,
             0,
             0,
             0,
             0,
             0,
             0,
             0,
             0,
             0,
             0,
             0,
             1,
             0,
             0,
             0,
             5,
             0,
             0,
             0,
         })},
        {"one application only: 56 bytes",
         {},
         {-2},
         AD_TEXT("en"),
         StartingWithGuidAndTag({
             32,
             0,
             0,
             0,  // payload length
             // section at 24: tag 1001, "en", count 1, ID -2
             0xE9,
             0x03,
             0,
             0,
             'e',
             0,
             'n',
             0,
             0,
             0,
             0,
             0,
             0,
             0,
             0,
             0,
             0,
             0,
             0,
             0,
             0,
             0,
             0,
             0,
             1,
             0,
             0,
             0,
             0xFE,
             0xFF,
             0xFF,
             0xFF,
         })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const size_t postsBefore = sink_.posts().size();
        ASSERT_EQ(Send(c.strings, c.applications, c.language), 1);
        ASSERT_EQ(sink_.posts().size(), postsBefore + 1);
        const PostedReport& post = sink_.posts().back();
        EXPECT_EQ(post.message, c.message);
        // 22 (or 26), 1, 51, 4, the message length and the block's address.
        EXPECT_EQ(post.envelope, EnvelopeBytes(static_cast<uint16_t>(c.message.size()), allocations_[0].block));
        EXPECT_EQ(post.envelope.size(), sizeof(void*) == 4 ? 22u : 26u);
        ExpectOneBlockFreedAfterThePosts(c.message.size());
    }
}

TEST_F(ReportTest, IdsGoAsListedDuplicatesIncluded) {
    ASSERT_EQ(Send({9, 5, 9}, {3, 3}), 1);
    const Bytes& message = Message();
    // The fixed part is 24 bytes of header and two section heads of 28 (tag 4, language 20, count
    // 4), which makes 80. The five IDs add 20.
    ASSERT_EQ(message.size(), 80u + 4 * 5);
    // The application section starts at 24, so its count is at 24 + 4 + 20 = 48 and its two IDs
    // end at 60.
    const Bytes applications(message.begin() + 48, message.begin() + 60);
    EXPECT_EQ(applications, (Bytes{2, 0, 0, 0, 3, 0, 0, 0, 3, 0, 0, 0}));
    // The string section starts at 60, where the applications end, so its count is at 60 + 24 =
    // 84.
    const Bytes strings(message.begin() + 84, message.end());
    EXPECT_EQ(strings, (Bytes{3, 0, 0, 0, 9, 0, 0, 0, 5, 0, 0, 0, 9, 0, 0, 0}));
}

TEST_F(ReportTest, LanguageFieldHoldsAtMostNineUnitsAndItsTerminator) {
    const WideText nine = Wide("abcdefghi");
    struct Case {
        const char* label;
        WideText language;
        // A text object cannot stand for a null pointer, so this flag tells the null case from the
        // empty one.
        bool null;
        WideText field;  // the 10 units expected
    } cases[] = {
        {"two units", Wide("en"), false, Wide("en") + WideText(8, 0)},
        {"empty: 20 zero bytes", WideText(), false, WideText(10, 0)},
        {"null reads as empty", WideText(), true, WideText(10, 0)},
        {"9 units: the terminator in the tenth", nine, false, nine + WideText(1, 0)},
        {"10 units: cut to 9", Wide("abcdefghij"), false, nine + WideText(1, 0)},
        {"32 units: cut to 9", Wide("abcdefghijklmnopqrstuvwxyzABCDEF"), false, nine + WideText(1, 0)},
        {"units beyond ASCII, little-endian", WideText{0x00E9, 0x4E2D, 0xFFFF}, false,
         WideText{0x00E9, 0x4E2D, 0xFFFF} + WideText(7, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const size_t postsBefore = sink_.posts().size();
        // One ID in each list keeps both sections at 32 bytes, so the offsets below hold for every
        // language tried.
        ASSERT_EQ(Send({2}, {1}, c.null ? nullptr : c.language.c_str()), 1);
        const Bytes& message = Message(postsBefore);
        Bytes field;
        for (wchar16 unit : c.field) {
            // Each unit is split low byte first, so 0x4E2D is expected as 2D 4E.
            field.push_back(static_cast<uint8_t>(unit));
            field.push_back(static_cast<uint8_t>(unit >> 8));
        }
        ASSERT_EQ(message.size(), 88u);
        // The sections start at 24 and 56, and the language follows the 4-byte tag in each, at 28
        // and at 60.
        EXPECT_EQ(Bytes(message.begin() + 28, message.begin() + 48), field) << "application section";
        EXPECT_EQ(Bytes(message.begin() + 60, message.begin() + 80), field) << "string section";
    }
}

TEST_F(ReportTest, NothingToReportOrNowhereToSendItPostsNothing) {
    struct Case {
        const char* label;
        std::vector<int32_t> strings;
        bool withSink;
        const GUID* requestId;
        int failingAllocation;
        // The log also counts an attempt that failed, so the last case expects one entry although
        // no block was ever live. The other cases must return before allocating at all.
        size_t allocations;
    } cases[] = {
        {"both lists empty", {}, true, &kRequest, 0, 0},
        {"no sink", {7}, false, &kRequest, 0, 0},
        {"no request GUID", {7}, true, nullptr, 0, 0},
        {"no memory for the block", {7}, true, &kRequest, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(Send(c.strings, {}, AD_TEXT("en"), c.failingAllocation, c.withSink, c.requestId), 0);
        // No case here posts, so the sink must stay empty through the whole loop.
        EXPECT_TRUE(sink_.posts().empty());
        EXPECT_EQ(allocations_.size(), c.allocations);
        EXPECT_EQ(liveAfter_, 0);
    }
}

TEST_F(ReportTest, ASinkAnsweringFailureStillCountsAsPosted) {
    sink_.SetAnswer(E_FAIL);
    // The result 1 says that the report was handed over, not that the sink accepted it. The 56
    // bytes below are 24 + 28 + 4 for a single ID.
    EXPECT_EQ(Send({7}, {}), 1);
    EXPECT_EQ(sink_.posts().size(), 1u);
    ExpectOneBlockFreedAfterThePosts(56);
}

// ---- Reports too large for one message

using Section = appdetail::hostkit::DecodedSection;

// Decodes a message with the toolkit's decoder, which checks every length,
// count and tag and that the language field holds zeros after its text;
// fails where the message is not well-formed or too long.
::testing::AssertionResult Decode(const Bytes& message, std::vector<Section>& sections) {
    if (message.size() > kLargest) return ::testing::AssertionFailure() << "length";
    appdetail::hostkit::DecodedReport report;
    std::string error;
    if (!appdetail::hostkit::DecodeReport(message.data(), message.size(), &report, &error))
        return ::testing::AssertionFailure() << error;
    sections = std::move(report.sections);
    return ::testing::AssertionSuccess();
}

// Gives consecutive IDs, so a lost, repeated or reordered one shows when the lists are compared: a
// count of 3 from 1000000 gives 1000000, 1000001, 1000002. A count of 0 gives an empty list.
std::vector<int32_t> Ids(size_t count, int32_t first) {
    std::vector<int32_t> ids(count);
    for (size_t i = 0; i < count; ++i) ids[i] = first + static_cast<int32_t>(i);
    return ids;
}

// The language of every section; the decoder checks that the rest of the
// 20-byte field is zeros.
const WideText kPortuguese = Wide("pt-BR");

TEST_F(ReportTest, ALargeReportIsSplitIntoCompleteMessagesEachAsLargeAsFits) {
    // One section holds at most 16370 IDs (24 + 28 + 4 * 16370 = 65532 bytes),
    // two together 16363.
    struct Case {
        const char* label;
        size_t applications;
        size_t strings;
        std::vector<size_t> lengths;
    } cases[] = {
        {"the largest single message of strings", 0, 16370, {65532}},
        {"one string ID more", 0, 16371, {65532, 56}},
        {"the largest single message of applications", 16370, 0, {65532}},
        {"one application ID more", 16371, 0, {65532, 56}},
        {"the largest single message of both", 1, 16362, {65532}},
        {"one ID more of both", 1, 16363, {65532, 56}},
        {"the applications' overflow opens the next message", 16371, 3, {65532, 96}},
        {"too little room left for a string section", 16369, 1, {65528, 56}},
        {"room left for one string ID", 16362, 2, {65532, 56}},
        // Two messages of applications; the last 7260 with the first 9103
        // strings; 16370 strings; the last 14527.
        {"many of both", 40000, 40000, {65532, 65532, 65532, 65532, 24 + 28 + 4 * 14527}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::vector<int32_t> applications = Ids(c.applications, 1000000);
        const std::vector<int32_t> strings = Ids(c.strings, -3000000);
        const size_t postsBefore = sink_.posts().size();
        ASSERT_EQ(Send(strings, applications, AD_TEXT("pt-BR")), 1);

        std::vector<size_t> lengths;
        std::vector<int32_t> applicationsSeen, stringsSeen;
        for (size_t i = postsBefore; i < sink_.posts().size(); ++i) {
            SCOPED_TRACE(i - postsBefore);
            const PostedReport& post = sink_.posts()[i];
            const Bytes& message = post.message;
            lengths.push_back(message.size());
            std::vector<Section> sections;
            ASSERT_TRUE(Decode(message, sections));
            ASSERT_LE(sections.size(), 2u);
            EXPECT_EQ(post.envelope, EnvelopeBytes(static_cast<uint16_t>(message.size()), allocations_[0].block));
            EXPECT_EQ(Bytes(message.begin(), message.begin() + 20), kGuidAndTag)
                << "the same request GUID and client tag";
            for (const Section& section : sections) {
                EXPECT_EQ(section.language, kPortuguese);
                if (section.tag == kReportTagApplications) {
                    EXPECT_TRUE(stringsSeen.empty()) << "every application ID comes before the first string ID";
                    applicationsSeen.insert(applicationsSeen.end(), section.ids.begin(), section.ids.end());
                } else {
                    EXPECT_EQ(section.tag, kReportTagStrings);
                    stringsSeen.insert(stringsSeen.end(), section.ids.begin(), section.ids.end());
                }
            }
            if (i + 1 < sink_.posts().size()) {
                // Not one more ID would have fitted: in the open section, or in a new one.
                const bool nextOpensASection =
                    sections.back().tag == kReportTagApplications && applicationsSeen.size() == applications.size();
                EXPECT_GT(message.size() + (nextOpensASection ? 32 : 4), kLargest);
            }
        }
        EXPECT_EQ(lengths, c.lengths);
        EXPECT_EQ(applicationsSeen, applications) << "every application ID once, in order";
        EXPECT_EQ(stringsSeen, strings) << "every string ID once, in order";
        ExpectOneBlockFreedAfterThePosts(*std::max_element(c.lengths.begin(), c.lengths.end()));
    }
}

TEST_F(ReportTest, NoMemoryForASplitReportPostsNoneOfIt) {
    // 16371 IDs need two messages. Since one block serves both, its allocation fails before the
    // first post, and the sink never gets half a report.
    EXPECT_EQ(Send(Ids(16371, 1), {}, AD_TEXT("en"), 1), 0);
    EXPECT_TRUE(sink_.posts().empty());
    EXPECT_EQ(liveAfter_, 0);
}

}  // namespace
