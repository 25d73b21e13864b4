// The report decoder on messages built byte by byte: the well-formed shapes
// a module sends, and a table of malformed ones, each refused with its own
// reason and without reading past the bytes given.
#include "appdetail/hostkit/report_decoder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "appdetail/report_format.h"

namespace {

using appdetail::hostkit::DecodedReport;
using appdetail::hostkit::DecodePostedReport;
using appdetail::hostkit::DecodeReport;
using appdetail::hostkit::PostedMessage;
using appdetail::hostkit::WideText;
using Bytes = std::vector<uint8_t>;

// {00112233-4455-6677-8899-AABBCCDDEEFF} in its 16-byte layout.
const uint8_t kGuidBytes[16] = {0x33, 0x22, 0x11, 0x00, 0x55, 0x44, 0x77, 0x66,
                                0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};
// The four bytes all differ, so a decoder that reads them in the wrong order cannot give the same
// value.
constexpr uint32_t kClientTag = 0xC0FFEE01u;

// Lowest byte first: 1002, which is 0x3EA, becomes EA 03 00 00.
void Put32(Bytes& out, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

// A 10-unit language field: the units given, then zeros.
void PutLanguage(Bytes& out, std::initializer_list<uint16_t> units) {
    // Counts units, not bytes. "en" writes 4 bytes and the loop below adds 8 zero pairs, which
    // makes the field 20 bytes. More than ten units would not be cut; they would lengthen the
    // field and shift the count and IDs behind it.
    size_t written = 0;
    for (uint16_t unit : units) {
        out.push_back(static_cast<uint8_t>(unit));
        out.push_back(static_cast<uint8_t>(unit >> 8));
        ++written;
    }
    for (; written < 10; ++written) out.insert(out.end(), {0, 0});
}

void PutSection(Bytes& out, uint32_t tag, std::initializer_list<uint16_t> language,
                std::initializer_list<uint32_t> ids) {
    Put32(out, tag);
    PutLanguage(out, language);
    Put32(out, static_cast<uint32_t>(ids.size()));
    for (uint32_t id : ids) Put32(out, id);
}

// The header with the payload length of the sections that follow it.
Bytes WithHeader(const Bytes& sections) {
    // 16 bytes of GUID, 4 of client tag and 4 of payload length make a 24-byte header. The payload
    // length leaves the header out and stands at offset 20, where WithPayloadLength patches it.
    Bytes out(kGuidBytes, kGuidBytes + 16);
    Put32(out, kClientTag);
    Put32(out, static_cast<uint32_t>(sections.size()));
    out.insert(out.end(), sections.begin(), sections.end());
    return out;
}

// Decodes from an exactly sized heap copy, so that a read past the end is a
// read past the block (which memory checkers report).
bool Decode(const Bytes& bytes, DecodedReport* report, std::string* error) {
    // An empty message still gets a one-byte block, so the decoder sees a real address with length
    // 0, apart from the null address that NullArgumentsAreRefused passes. The copy is skipped
    // then, since data() of an empty vector may be null.
    std::unique_ptr<uint8_t[]> exact(new uint8_t[bytes.size() + (bytes.empty() ? 1 : 0)]);
    if (!bytes.empty()) std::memcpy(exact.get(), bytes.data(), bytes.size());
    return DecodeReport(exact.get(), bytes.size(), report, error);
}

const std::initializer_list<uint16_t> kEn = {'e', 'n'};
const std::initializer_list<uint16_t> kEnUs = {'e', 'n', '-', 'U', 'S'};

TEST(DecodeReport, OneStringSectionOf60Bytes) {
    Bytes sections;
    PutSection(sections, 1002, kEn, {7, 9});
    Bytes message = WithHeader(sections);
    // 24 bytes of header, 28 of section header and two IDs of 4 bytes.
    ASSERT_EQ(message.size(), 60u);

    DecodedReport report;
    std::string error;
    ASSERT_TRUE(Decode(message, &report, &error)) << error;
    EXPECT_EQ(std::memcmp(&report.requestId, kGuidBytes, 16), 0);
    // The GUID's first field is stored lowest byte first, so 33 22 11 00 reads as 0x00112233.
    EXPECT_EQ(report.requestId.Data1, 0x00112233u);
    EXPECT_EQ(report.clientTag, kClientTag);
    ASSERT_EQ(report.sections.size(), 1u);
    EXPECT_EQ(report.sections[0].tag, kReportTagStrings);
    EXPECT_EQ(report.sections[0].language, WideText(AD_TEXT("en")));
    EXPECT_EQ(report.sections[0].ids, (std::vector<int32_t>{7, 9}));
    EXPECT_EQ(report.Find(kReportTagApplications), nullptr);
    // Find gives the address of the section inside the report, not of a copy, so the pointer is
    // good only while the report keeps its sections.
    EXPECT_EQ(report.Find(kReportTagStrings), &report.sections[0]);
}

TEST(DecodeReport, ApplicationAndStringSectionsOf88Bytes) {
    Bytes sections;
    PutSection(sections, 1001, kEnUs, {42});
    PutSection(sections, 1002, kEnUs, {5});
    Bytes message = WithHeader(sections);
    // The 24-byte header and two sections of 32 bytes, each with a single ID.
    ASSERT_EQ(message.size(), 88u);

    DecodedReport report;
    std::string error;
    ASSERT_TRUE(Decode(message, &report, &error)) << error;
    ASSERT_EQ(report.sections.size(), 2u);
    EXPECT_EQ(report.sections[0].tag, 1001u);
    EXPECT_EQ(report.sections[0].ids, (std::vector<int32_t>{42}));
    EXPECT_EQ(report.sections[1].tag, 1002u);
    EXPECT_EQ(report.sections[1].ids, (std::vector<int32_t>{5}));
    for (const auto& section : report.sections) EXPECT_EQ(section.language, WideText(AD_TEXT("en-US")));
}

TEST(DecodeReport, OtherWellFormedShapes) {
    struct Case {
        const char* label;
        uint32_t tag;
        std::initializer_list<uint16_t> language;
        std::initializer_list<uint32_t> ids;
        WideText expectedLanguage;
        std::vector<int32_t> expectedIds;
    } cases[] = {
        {"one application, 56 bytes", 1001, kEn, {42}, AD_TEXT("en"), {42}},
        {"empty language", 1002, {}, {1, 2, 3}, AD_TEXT(""), {1, 2, 3}},
        {"nine-unit language", 1002, {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i'}, {1}, AD_TEXT("abcdefghi"), {1}},
        {"negative and repeated IDs",
         1001,
         kEn,
         {0xFFFFFFFFu, 0x80000000u, 5, 5},
         AD_TEXT("en"),
         {-1, INT32_MIN, 5, 5}},
        {"a unit beyond ASCII", 1002, {0x00E9}, {8}, AD_TEXT("\u00e9"), {8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Bytes sections;
        PutSection(sections, c.tag, c.language, c.ids);
        DecodedReport report;
        std::string error;
        ASSERT_TRUE(Decode(WithHeader(sections), &report, &error)) << error;
        ASSERT_EQ(report.sections.size(), 1u);
        EXPECT_EQ(report.sections[0].tag, c.tag);
        EXPECT_EQ(report.sections[0].language, c.expectedLanguage);
        EXPECT_EQ(report.sections[0].ids, c.expectedIds);
    }
}

// Helpers for the malformed cases.
Bytes Section(uint32_t tag, std::initializer_list<uint32_t> ids) {
    // Always in "en", so sections joined from here agree in language; with one ID a section is 32
    // bytes.
    Bytes out;
    PutSection(out, tag, kEn, ids);
    return out;
}
Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}
// The message is taken by value, so the caller's good message stays whole for the next case. It
// needs at least 24 bytes, since bytes 20 to 23 are overwritten.
Bytes WithPayloadLength(Bytes message, uint32_t length) {
    for (int i = 0; i < 4; ++i) message[20 + i] = static_cast<uint8_t>(length >> (8 * i));
    return message;
}
// `sectionOffset` counts from the start of the message, so the first section is at 24. Its count
// follows the tag and the language, 4 + 20 bytes in. The IDs themselves are not changed.
Bytes WithCount(Bytes message, size_t sectionOffset, uint32_t count) {
    for (int i = 0; i < 4; ++i) message[sectionOffset + 24 + i] = static_cast<uint8_t>(count >> (8 * i));
    return message;
}
// Units run from 0 to 9, two bytes each, low byte first, after the 4-byte tag. Unit 9 is the last
// of the field; unit 10 would overwrite the count.
Bytes WithLanguageUnit(Bytes message, size_t sectionOffset, size_t unit, uint16_t value) {
    message[sectionOffset + 4 + 2 * unit] = static_cast<uint8_t>(value);
    message[sectionOffset + 5 + 2 * unit] = static_cast<uint8_t>(value >> 8);
    return message;
}
// The payload length field keeps its old value, so a cut message disagrees with it unless
// WithPayloadLength is applied as well.
Bytes Truncated(Bytes message, size_t length) {
    message.resize(length);
    return message;
}

TEST(DecodeReport, MalformedMessagesAreRefusedWithTheirReason) {
    const Bytes good = WithHeader(Join({Section(1001, {42}), Section(1002, {5})}));  // 88 bytes
    const Bytes one = WithHeader(Section(1002, {7, 9}));                             // 60 bytes
    Bytes otherLanguage = Section(1002, {5});
    otherLanguage[4] = 'f';
    struct Case {
        const char* label;
        Bytes bytes;
        const char* reason;
    } cases[] = {
        {"no bytes", {}, "header cut short: 0 bytes, a report starts with 24"},
        {"truncated header", Truncated(good, 23), "header cut short: 23 bytes"},
        {"header only", WithHeader({}), "no section; a report holds one or two"},
        {"payload length too large", WithPayloadLength(good, 65),
         "the payload length field says 65 bytes, but 64 follow"},
        {"payload length too small", WithPayloadLength(good, 63), "says 63 bytes, but 64 follow"},
        {"payload length huge", WithPayloadLength(good, 0xFFFFFFFFu), "says 4294967295 bytes"},
        {"message cut inside the IDs", WithPayloadLength(Truncated(good, 84), 60),
         "section 2 (offset 56): count 1 needs 4 bytes of IDs, but 0 remain"},
        {"section header cut short", WithHeader(Truncated(Section(1002, {5}), 27)),
         "section 1 (offset 24): cut short: 27 bytes where a section header needs 28"},
        {"count too large", WithCount(one, 24, 3),
         "section 1 (offset 24): count 3 needs 12 bytes of IDs, but 8 remain"},
        {"count that overflows 32 bits in bytes", WithCount(one, 24, 0x40000001u), "count 1073741825 needs 4294967300"},
        {"zero count", WithHeader(Section(1002, {})), "section 1 (offset 24): count is 0"},
        {"unknown tag", WithHeader(Section(1003, {5})),
         "section 1 (offset 24): unknown tag 1003 (1001 or 1002 expected)"},
        {"tag 0", WithHeader(Section(0, {5})), "unknown tag 0"},
        {"strings before applications", WithHeader(Join({Section(1002, {5}), Section(1001, {42})})),
         "section 2 (offset 56): tag 1001 after tag 1002"},
        {"the same tag twice", WithHeader(Join({Section(1001, {5}), Section(1001, {42})})), "tag 1001 after tag 1001"},
        {"trailing bytes after two sections", WithHeader(Join({Section(1001, {42}), Section(1002, {5}), Bytes(4, 0)})),
         "4 bytes after the second section (offset 88); a report holds at most two"},
        {"trailing bytes after one section", WithHeader(Join({Section(1002, {5}), Bytes(4, 0)})),
         "section 2 (offset 56): cut short: 4 bytes"},
        {"language without terminator",
         [&] {
             Bytes b = one;
             for (size_t u = 0; u < 10; ++u) b = WithLanguageUnit(b, 24, u, 'x');
             return b;
         }(),
         "section 1 (offset 24): the language field has no terminating zero within its 10 units"},
        {"language with a unit after its terminator", WithLanguageUnit(one, 24, 9, 'x'),
         "the language field holds non-zero units after its terminator"},
        {"sections in two languages", WithHeader(Join({Section(1001, {42}), otherLanguage})),
         "section 2 (offset 56): language 'fn' differs from section 1's 'en'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        DecodedReport report;
        report.clientTag = 0xdeadbeef;
        std::string error;
        EXPECT_FALSE(Decode(c.bytes, &report, &error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_EQ(report.clientTag, 0xdeadbeefu) << "the report is left as it was";
        EXPECT_TRUE(report.sections.empty());
    }
}

// Cut at every length, with the payload length left as it was and with it
// made to agree. Only the cut right after the first section is a message of
// its own.
TEST(DecodeReport, EveryCutOfAGoodMessageIsRefused) {
    const Bytes good = WithHeader(Join({Section(1001, {42, 43}), Section(1002, {5})}));
    // Header, section header and two IDs: 60 of the message's 92 bytes.
    const size_t firstSectionEnd = 24 + 28 + 8;
    for (size_t length = 0; length < good.size(); ++length) {
        SCOPED_TRACE(length);
        DecodedReport report;
        std::string error;
        EXPECT_FALSE(Decode(Truncated(good, length), &report, &error));
        // Below 24 bytes the payload length field is cut or gone, and patching it would write past
        // the end of the message.
        if (length < 24) continue;
        const Bytes agreeing = WithPayloadLength(Truncated(good, length), static_cast<uint32_t>(length - 24));
        // At 60 bytes the patched length is 36, exactly the first section, and the message
        // decodes. At 24 the length is 0 and agrees too, but a report without a section is
        // refused.
        EXPECT_EQ(Decode(agreeing, &report, &error), length == firstSectionEnd) << error;
    }
}

TEST(DecodeReport, NullArgumentsAreRefused) {
    std::string error;
    DecodedReport report;
    // The length claims 88 bytes, so the refusal has to come from the null address before any byte
    // is read.
    EXPECT_FALSE(DecodeReport(nullptr, 88, &report, &error));
    EXPECT_EQ(error, "no bytes");
    const Bytes one = WithHeader(Section(1002, {7}));
    EXPECT_FALSE(DecodeReport(one.data(), one.size(), nullptr, &error));
    EXPECT_FALSE(DecodeReport(one.data(), one.size(), nullptr, nullptr)) << "a null error address is fine";
}

// Starts from an envelope that the decoder accepts, with its length matching the bytes; each case
// below then spoils one thing.
PostedMessage Posted(const Bytes& message) {
    PostedMessage posted;
    posted.envelopeSize = sizeof(ReportEnvelope);
    posted.firstCode = 1;
    posted.secondCode = 51;
    posted.thirdCode = 4;
    posted.messageLength = static_cast<uint16_t>(message.size());
    posted.message = message;
    return posted;
}

// The last case has a sound envelope around a cut message, and its reason is the one the message
// decoder gives, so errors from that second stage are passed on.
TEST(DecodePostedReport, ChecksTheEnvelopeThenTheMessage) {
    const Bytes message = WithHeader(Section(1002, {7, 9}));
    DecodedReport report;
    std::string error;
    ASSERT_TRUE(DecodePostedReport(Posted(message), &report, &error)) << error;
    EXPECT_EQ(report.sections.at(0).ids, (std::vector<int32_t>{7, 9}));

    struct Case {
        const char* label;
        PostedMessage posted;
        const char* reason;
    } cases[] = {
        {"envelope size", Posted(message), "envelope size 22, "},
        {"first code", Posted(message), "envelope codes 2, 51, 4; 1, 51, 4 expected"},
        {"third code", Posted(message), "envelope codes 1, 51, 5"},
        {"length", Posted(message), "envelope length 61 but 60 bytes recorded"},
        {"message", Posted(Truncated(message, 30)), "the payload length field says 36 bytes, but 6 follow"},
    };
    // The envelope holds a pointer, so its size depends on the build: 22 or 26 bytes. The case
    // takes whichever size this build does not have, and the reason is set to match. These patches
    // go by index, so they must follow if the table is reordered.
    cases[0].posted.envelopeSize = sizeof(ReportEnvelope) == 22 ? 26 : 22;
    cases[0].reason = sizeof(ReportEnvelope) == 22 ? "envelope size 26, 22 expected" : "envelope size 22, 26 expected";
    cases[1].posted.firstCode = 2;
    cases[2].posted.thirdCode = 5;
    cases[3].posted.messageLength = 61;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_FALSE(DecodePostedReport(c.posted, &report, &error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

}  // namespace
