/*
 * Implements a notification sink as a C struct with a hand-filled vtable, and decodes the messages
 * it keeps. InitReportSink must run before the interface is handed out, since it installs the
 * vtable. Each accepted post becomes a heap copy that stays in the sink until FreeReportSink.
 * DecodeReport uses no sink state: it takes plain bytes and fills a caller's struct.
 */
#include "report_sink.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static ReportSink* SinkOf(INotificationSink* This) {
    return (ReportSink*)This;
}

static HRESULT APPDETAIL_CALL SinkQueryInterface(INotificationSink* This, REFIID iid, void** out) {
    if (out == NULL) return E_POINTER;
    if (memcmp(iid, &IID_IUnknown, sizeof(IID)) != 0) return E_NOINTERFACE;  // the pointer stays as it was
    *out = This;
    ++SinkOf(This)->references;
    return S_OK;
}

static ULONG APPDETAIL_CALL SinkAddRef(INotificationSink* This) {
    return ++SinkOf(This)->references;
}

// The owner frees the sink, so the count never reaches zero here while it lives.
static ULONG APPDETAIL_CALL SinkRelease(INotificationSink* This) {
    return --SinkOf(This)->references;
}

static HRESULT APPDETAIL_CALL SinkNotImplemented(INotificationSink* This) {
    (void)This;
    return E_NOTIMPL;
}

// The envelope and the message live only during this call: keep a copy.
static HRESULT APPDETAIL_CALL SinkPostEnvelope(INotificationSink* This, const ReportEnvelope* envelope) {
    ReportSink* self = SinkOf(This);
    // The slot is claimed before any check, so a refused post still counts and leaves its slot
    // NULL. The fifth post gets index 4 and E_FAIL, and messageCount reads 5.
    const size_t index = self->messageCount++;
    if (envelope == NULL || index >= kMaxKeptMessages) return E_FAIL;
    // malloc(0) may return NULL, which would pass for a lack of memory, so an empty message gets
    // one byte.
    uint8_t* copy = (uint8_t*)malloc(envelope->messageLength > 0 ? envelope->messageLength : 1);
    if (copy == NULL) return E_OUTOFMEMORY;
    memcpy(copy, envelope->message, envelope->messageLength);
    self->messages[index] = copy;
    self->lengths[index] = envelope->messageLength;
    return S_OK;
}

static const INotificationSinkVtbl kSinkVtbl = {
    SinkQueryInterface, SinkAddRef, SinkRelease, SinkNotImplemented, SinkNotImplemented, SinkPostEnvelope,
};

void InitReportSink(ReportSink* sink) {
    memset(sink, 0, sizeof(*sink));
    sink->iface.lpVtbl = &kSinkVtbl;
    sink->references = 1;
}

void FreeReportSink(ReportSink* sink) {
    // Walks the slots, not messageCount, which can exceed the array; free ignores the NULL ones.
    for (size_t i = 0; i < kMaxKeptMessages; ++i) free(sink->messages[i]);
    memset(sink, 0, sizeof(*sink));
}

// A report is little-endian and packed, as is every build this host runs on;
// the layout structs are read with memcpy from any offset.
int DecodeReport(const uint8_t* message, uint16_t length, DecodedReport* report) {
    ReportHeader header;
    // Zeroed first, so the ID counts start at 0 and the language ends in a zero. A refusal further
    // down can leave the report partly filled: use it only after a return of 1.
    memset(report, 0, sizeof(*report));
    if (length < sizeof(header)) {
        fprintf(stderr, "c-consumer: a report shorter than its header\n");
        return 0;
    }
    memcpy(&header, message, sizeof(header));
    if (header.payloadLength != length - sizeof(header)) {
        fprintf(stderr, "c-consumer: the report's payload length is %u, not %u\n", (unsigned)header.payloadLength,
                (unsigned)(length - sizeof(header)));
        return 0;
    }
    report->requestId = header.requestId;
    report->clientTag = header.clientTag;
    size_t offset = sizeof(header);
    while (offset < length) {
        ReportSectionHeader section;
        // A tail too short for a section header ends the loop with offset below length, which the
        // check after it reports.
        if (length - offset < sizeof(section)) break;
        memcpy(&section, message + offset, sizeof(section));
        offset += sizeof(section);
        uint32_t* ids = section.tag == kReportTagApplications ? report->applications : report->strings;
        size_t* count = section.tag == kReportTagApplications ? &report->applicationCount : &report->stringCount;
        // Dividing the bytes left avoids overflow in the count: 12 bytes allow 3 IDs. The total is
        // bounded too: with 14 IDs held, a section of 3 is refused.
        if ((section.tag != kReportTagApplications && section.tag != kReportTagStrings) ||
            section.count > (length - offset) / 4 || *count + section.count > kMaxReportIds) {
            fprintf(stderr, "c-consumer: a section (tag %u) this host cannot read\n", (unsigned)section.tag);
            return 0;
        }
        // Sections with the same tag append to one list, because the count carries on from the
        // previous one.
        for (uint32_t i = 0; i < section.count; ++i, offset += 4) memcpy(&ids[(*count)++], message + offset, 4);
        for (size_t i = 0; i + 1 < kReportLanguageUnits; ++i)
            report->language[i] = section.language[i] < 128 ? (char)section.language[i] : '?';
    }
    if (offset != length) {
        fprintf(stderr, "c-consumer: %u stray bytes after the sections\n", (unsigned)(length - offset));
        return 0;
    }
    return 1;
}
