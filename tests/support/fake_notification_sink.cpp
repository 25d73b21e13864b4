/*
 * Records what the module posts: PostEnvelope copies the envelope and message, then runs the
 * test's hook, then gives the scripted answer, while the other slots fail the test.
 */
#include "support/fake_notification_sink.h"

#include <gtest/gtest.h>

#include <cstring>

namespace testing_support {

HRESULT APPDETAIL_CALL FakeSink::QueryInterface(REFIID, void**) {
    ADD_FAILURE() << "the module never asks the sink for an interface";
    return E_NOINTERFACE;
}

HRESULT APPDETAIL_CALL FakeSink::Reserved3() {
    ADD_FAILURE() << "the module called sink slot 3";
    return E_NOTIMPL;
}

HRESULT APPDETAIL_CALL FakeSink::Reserved4() {
    ADD_FAILURE() << "the module called sink slot 4";
    return E_NOTIMPL;
}

HRESULT APPDETAIL_CALL FakeSink::PostEnvelope(const ReportEnvelope* envelope) {
    if (envelope == nullptr) {
        ADD_FAILURE() << "PostEnvelope with a null envelope";
        return E_POINTER;
    }
    PostedReport post;
    const uint8_t* raw = reinterpret_cast<const uint8_t*>(envelope);
    // These bytes include the message pointer, which may dangle once the call returns, so the
    // message is copied separately.
    post.envelope.assign(raw, raw + sizeof(ReportEnvelope));
    if (envelope->message != nullptr)
        post.message.assign(envelope->message, envelope->message + envelope->messageLength);
    else
        ADD_FAILURE() << "PostEnvelope with a null message";
    posts_.push_back(std::move(post));
    // The hook gets the caller's own envelope, and posts() already holds this report.
    if (onPost_) onPost_(*envelope);
    return answer_;
}

}  // namespace testing_support
