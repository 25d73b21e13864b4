// RecordingSink: an INotificationSink that keeps a copy of every message the
// module posts, for a host program to decode and show after the call (see
// report_decoder.h).
//
// Ownership: Create() answers the sink holding one reference, the caller's;
// SetNotificationSink takes one more of its own. The sink goes when the last
// reference is released. Counts are atomic, and posting, reading and
// clearing take a lock, so one sink may serve calls on several threads.
// PostEnvelope never throws: without memory it answers E_OUTOFMEMORY, and
// E_FAIL should the lock fail (std::mutex::lock's std::system_error).
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "appdetail/hostkit/ref_counted_object.h"
#include "appdetail/notification_sink.h"

namespace appdetail::hostkit {

// One PostEnvelope call: the envelope's fields as they arrived and a copy of
// the messageLength bytes of the message.
struct PostedMessage {
    uint32_t envelopeSize = 0;
    uint32_t firstCode = 0;
    uint32_t secondCode = 0;
    uint32_t thirdCode = 0;
    uint16_t messageLength = 0;
    std::vector<uint8_t> message;
};

class RecordingSink final : public RefCountedObject<RecordingSink, INotificationSink> {
public:
    // A new empty sink with one reference, or null without memory.
    static RecordingSink* Create() noexcept;

    // Answers IID_IUnknown with this sink (one more reference). Any other ID:
    // E_NOINTERFACE with *out left as it was, the rule of this system's
    // objects. A null out: E_POINTER.
    HRESULT APPDETAIL_CALL QueryInterface(REFIID iid, void** out) noexcept override {
        return AnswerFromTable(this, kInterfaces, iid, out);
    }
    // Slots 3 and 4: E_NOTIMPL.
    HRESULT APPDETAIL_CALL Reserved3() noexcept override { return E_NOTIMPL; }
    HRESULT APPDETAIL_CALL Reserved4() noexcept override { return E_NOTIMPL; }

    // Slot 5: copies the envelope's fields and its message before returning,
    // since neither outlives the call.
    //   S_OK           recorded;
    //   E_POINTER      null envelope, or a null message with a non-zero
    //                  length: nothing recorded;
    //   E_OUTOFMEMORY  the copy could not be made: nothing recorded.
    // The envelope's values are recorded as they are, right or wrong; the
    // decoder judges them.
    HRESULT APPDETAIL_CALL PostEnvelope(const ReportEnvelope* envelope) noexcept override;

    // A copy of what was recorded, oldest first. These three may throw what
    // std::vector and std::mutex throw.
    std::vector<PostedMessage> Messages() const;
    size_t MessageCount() const;
    void Clear();

private:
    friend RefCountedObject;
    static constexpr InterfaceEntry<RecordingSink> kInterfaces[] = {
        {&IID_IUnknown, &PartOf<RecordingSink, IUnknown>},
    };

    RecordingSink() noexcept = default;
    ~RecordingSink() = default;

    mutable std::mutex lock_;
    std::vector<PostedMessage> messages_;
};

}  // namespace appdetail::hostkit
