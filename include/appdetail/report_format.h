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

#include <cstddef>

#include "appdetail/base_types.h"

#pragma pack(push, 1)

struct ReportHeader {
    GUID requestId;          // offset 0: the request GUID the caller received
    uint32_t clientTag;      // offset 16: the value set with SetClientTag
    uint32_t payloadLength;  // offset 20: bytes of all sections (message length - 24)
};

struct ReportSectionHeader {
    uint32_t tag;             // offset 0: kReportTagApplications or kReportTagStrings
    wchar16 language[10];     // offset 4: the request language, terminated, zero-filled
    uint32_t count;           // offset 24: number of 32-bit IDs that follow
};

// Handed to INotificationSink::PostEnvelope; lives only for that call, as does
// the message it points at. On 32-bit builds this is 22 bytes; on 64-bit builds
// the address is 8 bytes wide and the envelope 26.
struct ReportEnvelope {
    uint32_t envelopeSize;    // offset 0: sizeof(ReportEnvelope)
    uint32_t firstCode;       // offset 4: always 1
    uint32_t secondCode;      // offset 8: always 51
    uint32_t thirdCode;       // offset 12: always 4
    uint16_t messageLength;   // offset 16: the message's length in bytes
    const uint8_t* message;   // offset 18: the message block
};

#pragma pack(pop)

constexpr uint32_t kReportTagApplications = 1001;
constexpr uint32_t kReportTagStrings = 1002;
constexpr uint32_t kEnvelopeFirstCode = 1;
constexpr uint32_t kEnvelopeSecondCode = 51;
constexpr uint32_t kEnvelopeThirdCode = 4;
constexpr uint32_t kReportLanguageUnits = 10;
constexpr uint32_t kMaxReportMessageBytes = 65535;

static_assert(sizeof(ReportHeader) == 24, "report header is 24 bytes");
static_assert(offsetof(ReportHeader, clientTag) == 16 && offsetof(ReportHeader, payloadLength) == 20,
              "report header layout");
static_assert(sizeof(ReportSectionHeader) == 28, "section header is 28 bytes");
static_assert(offsetof(ReportSectionHeader, language) == 4 && offsetof(ReportSectionHeader, count) == 24,
              "section header layout");
static_assert(offsetof(ReportEnvelope, messageLength) == 16 && offsetof(ReportEnvelope, message) == 18,
              "envelope layout");
static_assert(sizeof(ReportEnvelope) == 18 + sizeof(void*), "envelope is 22 bytes on 32-bit, 26 on 64-bit");
