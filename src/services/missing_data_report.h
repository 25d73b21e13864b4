// SendMissingDataReport: posts the IDs a query could not resolve to the host's
// notification sink as missing-data report messages (appdetail/report_format.h).
#pragma once

#include <cstdint>

#include "appdetail/notification_sink.h"
#include "core/memory.h"

namespace appdetail {

// Builds the report for the missing application IDs (tag 1001 sections) and
// string IDs (tag 1002 sections), each in list order with duplicates kept,
// under the request GUID, the client tag and the language (its first 9 units
// at most; null reads as the empty language), and hands it to the sink's
// PostEnvelope. A report longer than 65535 bytes goes out as several messages,
// each as large as fits and complete in itself. The sink's answers are not
// examined, and the routine takes no reference on the sink.
//
// 1 when at least one message was posted to the sink, 0 otherwise: both lists
// empty, no sink, no request GUID, or no memory for the message block (then
// nothing at all is posted).
int SendMissingDataReport(const Vector<int32_t>& missingStrings, const Vector<int32_t>& missingApplications,
                          INotificationSink* sink, const GUID* requestId, uint32_t clientTag,
                          const wchar16* language) noexcept;

}  // namespace appdetail
