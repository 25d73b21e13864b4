#include "appdetail/hostkit/recording_sink.h"

#include <new>
#include <system_error>
#include <utility>

namespace appdetail::hostkit {

static_assert(kHeapOnly<RecordingSink>, "made by Create alone, gone by Release alone");

RecordingSink* RecordingSink::Create() noexcept {
    return new (std::nothrow) RecordingSink();
}

HRESULT APPDETAIL_CALL RecordingSink::PostEnvelope(const ReportEnvelope* envelope) noexcept {
    if (envelope == nullptr) return E_POINTER;
    if (envelope->message == nullptr && envelope->messageLength != 0) return E_POINTER;
    try {
        PostedMessage posted;
        posted.envelopeSize = envelope->envelopeSize;
        posted.firstCode = envelope->firstCode;
        posted.secondCode = envelope->secondCode;
        posted.thirdCode = envelope->thirdCode;
        posted.messageLength = envelope->messageLength;
        // A null message of length 0 gets here as an empty range. The bytes are copied before the
        // lock is taken, so other threads wait only for the push_back.
        posted.message.assign(envelope->message, envelope->message + envelope->messageLength);
        std::lock_guard<std::mutex> hold(lock_);
        messages_.push_back(std::move(posted));
        return S_OK;
    } catch (const std::system_error&) {
        return E_FAIL;  // the lock could not be taken
    } catch (...) {
        return E_OUTOFMEMORY;
    }
}

std::vector<PostedMessage> RecordingSink::Messages() const {
    std::lock_guard<std::mutex> hold(lock_);
    return messages_;
}

size_t RecordingSink::MessageCount() const {
    std::lock_guard<std::mutex> hold(lock_);
    return messages_.size();
}

void RecordingSink::Clear() {
    std::lock_guard<std::mutex> hold(lock_);
    messages_.clear();
}

}  // namespace appdetail::hostkit
