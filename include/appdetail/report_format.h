// The missing-data report: the binary message the module posts to the host's
// notification sink, and the envelope that carries it. All integers are
// little-endian and nothing is padded.
//
//   MissingDataReport = ReportHeader, then one or two sections, each a
//   ReportSectionHeader followed by `count` 32-bit IDs:
//     - tag 1001 (missing application IDs) first, when there are any,
//     - tag 1002 (missing string IDs) after it, when there are any.
//   A report too large for the envelope's 16-bit length is sent as several
//   messages under the same request GUID and client tag, each well-formed on
//   its own: all application IDs in order first, then all string IDs in order.
#pragma once

#include "appdetail/base_types.h"

#pragma pack(push, 1)

typedef struct ReportHeader {
    GUID requestId;          // offset 0: the request GUID the caller received
    uint32_t clientTag;      // offset 16: the value set with SetClientTag
    uint32_t payloadLength;  // offset 20: bytes of all sections (message length - 24)
} ReportHeader;

typedef struct ReportSectionHeader {
    uint32_t tag;          // offset 0: kReportTagApplications or kReportTagStrings
    wchar16 language[10];  // offset 4: the request language, terminated, zero-filled
    uint32_t count;        // offset 24: number of 32-bit IDs that follow
} ReportSectionHeader;

// Handed to INotificationSink::PostEnvelope; lives only for that call, as does
// the message it points at. On 32-bit builds this is 22 bytes; on 64-bit builds
// the address is 8 bytes wide and the envelope 26.
typedef struct ReportEnvelope {
    uint32_t envelopeSize;   // offset 0: sizeof(ReportEnvelope)
    uint32_t firstCode;      // offset 4: always 1
    uint32_t secondCode;     // offset 8: always 51
    uint32_t thirdCode;      // offset 12: always 4
    uint16_t messageLength;  // offset 16: the message's length in bytes
    const uint8_t* message;  // offset 18: the message block
} ReportEnvelope;

#pragma pack(pop)

#if defined(__cplusplus)
constexpr uint32_t kReportTagApplications = 1001;
constexpr uint32_t kReportTagStrings = 1002;
constexpr uint32_t kEnvelopeFirstCode = 1;
constexpr uint32_t kEnvelopeSecondCode = 51;
constexpr uint32_t kEnvelopeThirdCode = 4;
constexpr uint32_t kReportLanguageUnits = 10;
constexpr uint32_t kMaxReportMessageBytes = 65535;
#else
// C has no typed constants that work in constant expressions; every value fits an int.
enum {
    kReportTagApplications = 1001,
    kReportTagStrings = 1002,
    kEnvelopeFirstCode = 1,
    kEnvelopeSecondCode = 51,
    kEnvelopeThirdCode = 4,
    kReportLanguageUnits = 10,
    kMaxReportMessageBytes = 65535
};
#endif

APPDETAIL_STATIC_ASSERT(sizeof(ReportHeader) == 24, report_header_is_24_bytes);
APPDETAIL_STATIC_ASSERT(offsetof(ReportHeader, clientTag) == 16 && offsetof(ReportHeader, payloadLength) == 20,
                        report_header_layout);
APPDETAIL_STATIC_ASSERT(sizeof(ReportSectionHeader) == 28, section_header_is_28_bytes);
APPDETAIL_STATIC_ASSERT(offsetof(ReportSectionHeader, language) == 4 && offsetof(ReportSectionHeader, count) == 24,
                        section_header_layout);
APPDETAIL_STATIC_ASSERT(offsetof(ReportEnvelope, messageLength) == 16 && offsetof(ReportEnvelope, message) == 18,
                        envelope_layout);
// 22 bytes on 32-bit builds, 26 on 64-bit builds.
APPDETAIL_STATIC_ASSERT(sizeof(ReportEnvelope) == 18 + sizeof(void*), envelope_is_18_bytes_and_an_address);
