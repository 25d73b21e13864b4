// A counting notification sink: copies every envelope and its message during
// PostEnvelope, counts references (starting at 1, the test's own) and fails
// the running test on calls the module must not make.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "appdetail/notification_sink.h"
#include "support/counted_double.h"

namespace testing_support {

struct PostedReport {
    std::vector<uint8_t> envelope;  // the envelope's bytes as passed
    std::vector<uint8_t> message;   // the message's bytes, messageLength of them
};

class FakeSink final : public CountedDouble<INotificationSink> {
public:
    FakeSink() : CountedDouble("sink") {}

    HRESULT APPDETAIL_CALL QueryInterface(REFIID iid, void** out) override;
    HRESULT APPDETAIL_CALL Reserved3() override;
    HRESULT APPDETAIL_CALL Reserved4() override;
    HRESULT APPDETAIL_CALL PostEnvelope(const ReportEnvelope* envelope) override;

    const std::vector<PostedReport>& posts() const { return posts_; }
    void SetAnswer(HRESULT answer) { answer_ = answer; }
    void SetEventLog(std::vector<std::string>* log) { SetReleaseLog(log, "sink.Release"); }
    // Runs inside every PostEnvelope, after the copy: shows what holds while
    // the module waits for the sink (the message block still alive, say).
    void SetOnPost(std::function<void(const ReportEnvelope&)> onPost) { onPost_ = std::move(onPost); }

private:
    HRESULT answer_ = S_OK;
    std::vector<PostedReport> posts_;
    std::function<void(const ReportEnvelope&)> onPost_;
};

}  // namespace testing_support
