// Missing-data messages as a host keeps them: decoded from what the sink
// recorded or from a saved report file, and joined into one MissingData per
// request.
//
// A saved report file holds the messages exactly as the module posted them,
// one after the other, with nothing between them and no envelope. A reader
// finds the next message from the header: each message is 24 bytes plus its
// payload length field. An empty file holds no message (nothing was missing).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "appdetail/hostkit/recording_sink.h"
#include "appdetail/hostkit/report_decoder.h"
#include "query_result.h"

namespace appdetail::host {

struct DecodedMessage {
    hostkit::DecodedReport report;
    size_t offset = 0;  // where the message starts in its file (0 for a posted one)
    size_t length = 0;  // bytes
};

// Checks and decodes what a RecordingSink recorded. Throws RuntimeFailure
// naming the message and the fault when one is malformed.
std::vector<DecodedMessage> DecodePostedMessages(const std::vector<hostkit::PostedMessage>& posted);

// Splits a saved report file's bytes into messages and decodes each.
//   true:  *messages holds them in file order (none for no bytes);
//   false: *error names the first malformed message, its offset and fault.
bool DecodeReportBytes(const uint8_t* bytes, size_t length, std::vector<DecodedMessage>* messages,
                       std::string* error);

// Writes the messages to `path` in the saved-file form, replacing the file.
// Throws RuntimeFailure when the file cannot be written.
void WriteReportFile(const std::string& path, const std::vector<hostkit::PostedMessage>& posted);

// Reads and decodes a saved report file. Throws RuntimeFailure when it
// cannot be read or is malformed.
std::vector<DecodedMessage> ReadReportFile(const std::string& path);

// One MissingData per run of consecutive messages that share the request
// GUID, client tag and language: the IDs of their sections, in order.
std::vector<MissingData> JoinMessages(const std::vector<DecodedMessage>& messages);

}  // namespace appdetail::host
