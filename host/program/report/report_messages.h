// Missing-data messages as a host keeps them: decoded from what the sink
// recorded or from a saved report file (report_file.h), and joined into one
// MissingData per request.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "appdetail/hostkit/recording_sink.h"
#include "appdetail/hostkit/report_decoder.h"
#include "query/query_result.h"

namespace appdetail::host {

struct DecodedMessage {
    hostkit::DecodedReport report;
    size_t offset = 0;  // where the message starts in its file (0 for a posted one)
    size_t length = 0;  // bytes
};

// Checks and decodes what a RecordingSink recorded. Throws RuntimeFailure
// naming the message and the fault when one is malformed.
std::vector<DecodedMessage> DecodePostedMessages(const std::vector<hostkit::PostedMessage>& posted);

// One MissingData per run of consecutive messages that share the request
// GUID, client tag and language: the IDs of their sections, in order.
std::vector<MissingData> JoinMessages(const std::vector<DecodedMessage>& messages);

}  // namespace appdetail::host
