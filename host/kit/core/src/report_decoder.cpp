#include "appdetail/hostkit/report_decoder.h"

#include <cstddef>
#include <cstring>
#include <utility>

#include "appdetail/report_format.h"

namespace appdetail::hostkit {
namespace {

// Reads the message strictly from front to back; every read is checked
// against what is left first.
class Reader {
public:
    Reader(const uint8_t* bytes, size_t length) : bytes_(bytes), length_(length) {}

    size_t offset() const { return offset_; }
    size_t left() const { return length_ - offset_; }
    const uint8_t* here() const { return bytes_ + offset_; }
    void Skip(size_t count) { offset_ += count; }

    // Does no bounds check itself: the caller must have compared left() first. The bytes are
    // joined lowest first, whatever the host's byte order, so E9 03 00 00 gives 1001.
    uint32_t U32() {
        const uint8_t* p = here();
        offset_ += 4;
        return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
               static_cast<uint32_t>(p[3]) << 24;
    }
    wchar16 Unit() {
        const uint8_t* p = here();
        offset_ += 2;
        return static_cast<wchar16>(p[0] | p[1] << 8);
    }

private:
    const uint8_t* bytes_;
    size_t length_;
    size_t offset_ = 0;
};

// Returns false in every case, so that a caller can report and leave in one statement; a null
// error drops the text.
bool Fail(std::string* error, const std::string& text) {
    if (error != nullptr) *error = text;
    return false;
}

std::string Section(size_t index, size_t offset) {
    return "section " + std::to_string(index) + " (offset " + std::to_string(offset) + "): ";
}

// The language field: 10 units, a terminator among them, zeros after it.
bool ReadLanguage(Reader& in, const std::string& where, WideText* language, std::string* error) {
    wchar16 units[kReportLanguageUnits];
    // The whole field is read even when the text ends early, so the reader then stands on the ID
    // count.
    for (wchar16& unit : units) unit = in.Unit();
    // For "en-US" end becomes 5, and units 5 to 9 must then all be zero.
    size_t end = 0;
    while (end < kReportLanguageUnits && units[end] != 0) ++end;
    if (end == kReportLanguageUnits)
        return Fail(error, where + "the language field has no terminating zero within its 10 units");
    for (size_t i = end; i < kReportLanguageUnits; ++i)
        if (units[i] != 0) return Fail(error, where + "the language field holds non-zero units after its terminator");
    language->assign(units, end);
    return true;
}

bool ReadSection(Reader& in, size_t index, const DecodedReport& sofar, DecodedSection* section, std::string* error) {
    // Taken before anything is read, so each message names the offset where the section starts.
    const std::string where = Section(index, in.offset());
    // The reads of the tag, the language field and the count below rely on this one check; the IDs
    // get their own.
    if (in.left() < sizeof(ReportSectionHeader))
        return Fail(error, where + "cut short: " + std::to_string(in.left()) + " bytes where a section header needs " +
                               std::to_string(sizeof(ReportSectionHeader)));
    section->tag = in.U32();
    if (section->tag != kReportTagApplications && section->tag != kReportTagStrings)
        return Fail(error, where + "unknown tag " + std::to_string(section->tag) + " (1001 or 1002 expected)");
    // Tags must rise strictly, which refuses a repeated tag (1001 after 1001) and the wrong order
    // (1001 after 1002) with one comparison.
    if (!sofar.sections.empty() && sofar.sections.back().tag >= section->tag)
        return Fail(error, where + "tag " + std::to_string(section->tag) + " after tag " +
                               std::to_string(sofar.sections.back().tag) +
                               ": application IDs (1001) come first, and each tag once");
    if (!ReadLanguage(in, where, &section->language, error)) return false;
    if (!sofar.sections.empty() && sofar.sections.front().language != section->language)
        return Fail(error, where + "language '" + ToUtf8(section->language) + "' differs from section 1's '" +
                               ToUtf8(sofar.sections.front().language) + "'");
    const uint32_t count = in.U32();
    if (count == 0) return Fail(error, where + "count is 0; a section lists at least one ID");
    // Computed in 64 bits: in 32 bits a count of 0x40000001 would wrap to 4 bytes and pass the
    // check below. That check also keeps the reserve within what the message can really hold.
    const uint64_t needed = static_cast<uint64_t>(count) * 4;
    if (needed > in.left())
        return Fail(error, where + "count " + std::to_string(count) + " needs " + std::to_string(needed) +
                               " bytes of IDs, but " + std::to_string(in.left()) + " remain");
    section->ids.reserve(count);
    for (uint32_t i = 0; i < count; ++i) section->ids.push_back(static_cast<int32_t>(in.U32()));
    return true;
}

}  // namespace

// The pointer refers into sections, so it holds only as long as that vector is neither changed nor
// destroyed.
const DecodedSection* DecodedReport::Find(uint32_t tag) const noexcept {
    for (const DecodedSection& section : sections)
        if (section.tag == tag) return &section;
    return nullptr;
}

bool DecodeReport(const uint8_t* bytes, size_t length, DecodedReport* report, std::string* error) {
    if (report == nullptr) return Fail(error, "no report to fill");
    if (bytes == nullptr && length != 0) return Fail(error, "no bytes");
    if (length < sizeof(ReportHeader))
        return Fail(error, "header cut short: " + std::to_string(length) + " bytes, a report starts with " +
                               std::to_string(sizeof(ReportHeader)));
    Reader in(bytes, length);
    // Filled on the side and moved into *report only at the end, so a failure halfway leaves no
    // partial result.
    DecodedReport decoded;
    // Copied bytewise because the input need not be aligned for a GUID.
    std::memcpy(&decoded.requestId, in.here(), sizeof(GUID));
    in.Skip(sizeof(GUID));
    decoded.clientTag = in.U32();
    const uint32_t payload = in.U32();
    // The match must be exact, so a cut message and one with surplus bytes both fail here, before
    // any section is read.
    if (payload != in.left())
        return Fail(error, "the payload length field says " + std::to_string(payload) + " bytes, but " +
                               std::to_string(in.left()) + " follow the header");
    if (in.left() == 0) return Fail(error, "no section; a report holds one or two");
    // The loop ends because each section that passes has consumed a header and at least one ID.
    while (in.left() > 0) {
        // A third section would fail the tag order as well; testing here reports it as surplus
        // bytes instead.
        if (decoded.sections.size() == 2)
            return Fail(error, std::to_string(in.left()) + " bytes after the second section (offset " +
                                   std::to_string(in.offset()) + "); a report holds at most two");
        DecodedSection section;
        if (!ReadSection(in, decoded.sections.size() + 1, decoded, &section, error)) return false;
        decoded.sections.push_back(std::move(section));
    }
    *report = std::move(decoded);
    return true;
}

bool CheckReportHeader(const uint8_t* header, uint32_t* payloadLength, std::string* error) {
    if (header == nullptr || payloadLength == nullptr) return Fail(error, "no header");
    Reader in(header, sizeof(ReportHeader));
    in.Skip(sizeof(GUID) + 4);
    const uint32_t payload = in.U32();
    constexpr uint32_t kLeast = sizeof(ReportSectionHeader) + 4;
    constexpr uint32_t kMost = kMaxReportMessageBytes - sizeof(ReportHeader);
    if (payload < kLeast || payload > kMost)
        return Fail(error, "the payload length field says " + std::to_string(payload) +
                               " bytes; a report's payload is " + std::to_string(kLeast) + " to " +
                               std::to_string(kMost) + " bytes");
    *payloadLength = payload;
    return true;
}

bool DecodePostedReport(const PostedMessage& posted, DecodedReport* report, std::string* error) {
    if (posted.envelopeSize != sizeof(ReportEnvelope))
        return Fail(error, "envelope size " + std::to_string(posted.envelopeSize) + ", " +
                               std::to_string(sizeof(ReportEnvelope)) + " expected");
    if (posted.firstCode != kEnvelopeFirstCode || posted.secondCode != kEnvelopeSecondCode ||
        posted.thirdCode != kEnvelopeThirdCode)
        return Fail(error, "envelope codes " + std::to_string(posted.firstCode) + ", " +
                               std::to_string(posted.secondCode) + ", " + std::to_string(posted.thirdCode) +
                               "; 1, 51, 4 expected");
    // The length the envelope claimed is compared with the bytes kept, so DecodeReport can go by
    // the vector's size alone.
    if (posted.messageLength != posted.message.size())
        return Fail(error, "envelope length " + std::to_string(posted.messageLength) + " but " +
                               std::to_string(posted.message.size()) + " bytes recorded");
    return DecodeReport(posted.message.data(), posted.message.size(), report, error);
}

}  // namespace appdetail::hostkit
