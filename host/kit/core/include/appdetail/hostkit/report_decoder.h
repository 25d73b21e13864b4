// Decodes the module's missing-data report (report_format.h) into a value,
// checking every length and field on the way: malformed bytes give false and
// a text naming the first fault and its offset, and nothing is ever read
// outside the bytes given.
//
// Like every C++ helper of the kit, these may throw std::bad_alloc.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "appdetail/base_types.h"
#include "appdetail/hostkit/recording_sink.h"
#include "appdetail/hostkit/text.h"

namespace appdetail::hostkit {

struct DecodedSection {
    uint32_t tag = 0;   // kReportTagApplications (1001) or kReportTagStrings (1002)
    WideText language;  // up to its terminator
    std::vector<int32_t> ids;
};

struct DecodedReport {
    GUID requestId = {};
    uint32_t clientTag = 0;
    std::vector<DecodedSection> sections;  // one or two, 1001 before 1002

    // The section of that tag, or null.
    const DecodedSection* Find(uint32_t tag) const noexcept;
};

// Decodes one message of `length` bytes. A well-formed message is a 24-byte
// header whose payload length is exactly the bytes after it, then one or
// two sections, each a known tag (1001 before 1002, each at most once), a
// language field of 10 units holding a terminator with only zeros after it
// and the same language in every section, a count of at least 1, and that
// many IDs; nothing after the last section.
//   true:  *report holds the message;
//   false: *report is left as it was, *error (when not null) names the fault.
bool DecodeReport(const uint8_t* bytes, size_t length, DecodedReport* report, std::string* error);

// Checks a message's 24-byte header on its own, before its payload is read,
// so that a reader of a file needs no more than one message in memory: the
// payload length field must be one a well-formed message can have, from one
// section with one ID up to kMaxReportMessageBytes in all.
//   true:  *payloadLength holds the field;
//   false: *error (when not null) names the fault.
bool CheckReportHeader(const uint8_t* header, uint32_t* payloadLength, std::string* error);

// Checks a recorded envelope (size of this build's ReportEnvelope, codes 1,
// 51 and 4, a length that matches the copied bytes), then decodes its message.
bool DecodePostedReport(const PostedMessage& posted, DecodedReport* report, std::string* error);

}  // namespace appdetail::hostkit
