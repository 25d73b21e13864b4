// A notification sink in C: keeps a copy of every message posted to it, and
// decodes a missing-data report into its ID lists.
#pragma once

#include "appdetail/appdetail.h"

enum { kMaxKeptMessages = 4, kMaxReportIds = 16 };

typedef struct ReportSink {
    INotificationSink iface;  // first, so that the interface pointer is the object's
    ULONG references;
    size_t messageCount;  // messages posted, kept or not
    uint8_t* messages[kMaxKeptMessages];
    uint16_t lengths[kMaxKeptMessages];
} ReportSink;

// One decoded report message.
typedef struct DecodedReport {
    GUID requestId;
    uint32_t clientTag;
    char language[kReportLanguageUnits];  // the first section's, narrowed
    uint32_t applications[kMaxReportIds];
    size_t applicationCount;
    uint32_t strings[kMaxReportIds];
    size_t stringCount;
} DecodedReport;

// The sink starts with one reference, the caller's; its owner frees it with
// FreeReportSink once that is the last one.
void InitReportSink(ReportSink* sink);
void FreeReportSink(ReportSink* sink);

// Reads one message; 0 when it is not a well-formed report (the reason on stderr).
int DecodeReport(const uint8_t* message, uint16_t length, DecodedReport* report);
