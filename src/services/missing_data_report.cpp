#include "services/missing_data_report.h"

#include <algorithm>
#include <cassert>
#include <cstddef>

// The envelope is handed over as a struct of native integers, which are the
// little-endian ones on every target this module builds for.
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "the report envelope is little-endian: this target is not"
#endif

namespace appdetail {
namespace {

constexpr size_t kHeaderBytes = sizeof(ReportHeader);
constexpr size_t kSectionBytes = sizeof(ReportSectionHeader);
constexpr size_t kIdBytes = sizeof(int32_t);
constexpr size_t kMaxMessageBytes = kMaxReportMessageBytes;

// The IDs of one section: a run of one of the two lists.
struct SectionPlan {
    size_t first = 0;
    size_t count = 0;
};

// One message: the run of application IDs, then the run of string IDs, that
// it carries; an empty run has no section.
struct MessagePlan {
    SectionPlan applications;
    SectionPlan strings;
    size_t length = kHeaderBytes;
};

// Adds to the message a section with as many of the `left` IDs from `first`
// on as still fit; none when not even one fits.
SectionPlan TakeFitting(size_t first, size_t left, size_t& length) noexcept {
    SectionPlan section;
    section.first = first;
    if (left == 0 || length + kSectionBytes + kIdBytes > kMaxMessageBytes) return section;
    section.count = std::min(left, (kMaxMessageBytes - length - kSectionBytes) / kIdBytes);
    length += kSectionBytes + section.count * kIdBytes;
    return section;
}

// Cuts the two lists into messages, each as large as fits: every application
// ID in order first, then every string ID in order. Calls visit(plan) once
// per message, in order. Every message takes at least one ID, so this ends.
template <class Visit>
void ForEachMessage(size_t applications, size_t strings, Visit visit) noexcept {
    size_t nextApplication = 0;
    size_t nextString = 0;
    while (nextApplication < applications || nextString < strings) {
        MessagePlan plan;
        plan.applications = TakeFitting(nextApplication, applications - nextApplication, plan.length);
        nextApplication += plan.applications.count;
        // String IDs follow only once the last application ID is placed (a
        // message that could not take them all has less than 4 bytes left).
        if (nextApplication == applications) {
            plan.strings = TakeFitting(nextString, strings - nextString, plan.length);
            nextString += plan.strings.count;
        }
        visit(plan);
    }
}

// Writes integers byte by byte, least significant first, whatever the host's
// byte order.
class LittleEndianWriter {
public:
    explicit LittleEndianWriter(uint8_t* out) noexcept : out_(out) {}

    void U8(uint8_t value) noexcept { out_[written_++] = value; }
    void U16(uint16_t value) noexcept {
        U8(static_cast<uint8_t>(value));
        U8(static_cast<uint8_t>(value >> 8));
    }
    void U32(uint32_t value) noexcept {
        U16(static_cast<uint16_t>(value));
        U16(static_cast<uint16_t>(value >> 16));
    }
    // The system's 16-byte GUID layout: Data1, Data2, Data3 little-endian,
    // then the 8 bytes of Data4.
    void Guid(const GUID& guid) noexcept {
        U32(guid.Data1);
        U16(guid.Data2);
        U16(guid.Data3);
        for (uint8_t byte : guid.Data4) U8(byte);
    }
    size_t written() const noexcept { return written_; }

private:
    uint8_t* out_;
    size_t written_ = 0;
};

// The section's language field: the first 9 units of the language at most,
// then zero units up to its 10.
struct LanguageField {
    wchar16 units[kReportLanguageUnits] = {};

    explicit LanguageField(const wchar16* language) noexcept {
        if (language == nullptr) return;
        for (size_t i = 0; i + 1 < kReportLanguageUnits && language[i] != 0; ++i) units[i] = language[i];
    }
};

void WriteSection(LittleEndianWriter& writer, uint32_t tag, const LanguageField& language, const Vector<int32_t>& ids,
                  const SectionPlan& section) noexcept {
    if (section.count == 0) return;
    writer.U32(tag);
    for (wchar16 unit : language.units) writer.U16(static_cast<uint16_t>(unit));
    writer.U32(static_cast<uint32_t>(section.count));
    for (size_t i = section.first; i < section.first + section.count; ++i) writer.U32(static_cast<uint32_t>(ids[i]));
}

}  // namespace

int SendMissingDataReport(const Vector<int32_t>& missingStrings, const Vector<int32_t>& missingApplications,
                          INotificationSink* sink, const GUID* requestId, uint32_t clientTag,
                          const wchar16* language) noexcept {
    if (sink == nullptr || requestId == nullptr) return 0;
    if (missingStrings.empty() && missingApplications.empty()) return 0;

    // One block, as large as the largest message, serves every message in
    // turn: it is had before anything is posted, so a report either goes out
    // whole or not at all. A report of one message gets a block of exactly
    // its length.
    size_t blockBytes = 0;
    ForEachMessage(missingApplications.size(), missingStrings.size(),
                   [&](const MessagePlan& plan) { blockBytes = std::max(blockBytes, plan.length); });
    uint8_t* block = static_cast<uint8_t*>(AllocateBytes(blockBytes));
    if (block == nullptr) return 0;

    const LanguageField field(language);
    ForEachMessage(missingApplications.size(), missingStrings.size(), [&](const MessagePlan& plan) {
        LittleEndianWriter writer(block);
        writer.Guid(*requestId);
        writer.U32(clientTag);
        writer.U32(static_cast<uint32_t>(plan.length - kHeaderBytes));
        WriteSection(writer, kReportTagApplications, field, missingApplications, plan.applications);
        WriteSection(writer, kReportTagStrings, field, missingStrings, plan.strings);
        assert(writer.written() == plan.length);

        ReportEnvelope envelope;
        envelope.envelopeSize = sizeof(ReportEnvelope);
        envelope.firstCode = kEnvelopeFirstCode;
        envelope.secondCode = kEnvelopeSecondCode;
        envelope.thirdCode = kEnvelopeThirdCode;
        envelope.messageLength = static_cast<uint16_t>(plan.length);
        envelope.message = block;
        sink->PostEnvelope(&envelope);  // the answer is not examined
    });
    FreeBytes(block);  // the sink has copied what it keeps: its calls have returned
    return 1;
}

}  // namespace appdetail
