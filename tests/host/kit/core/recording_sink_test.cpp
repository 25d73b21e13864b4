// RecordingSink: identity and counting, copies taken during the call, the
// refusals, posting from several threads, and the raw slots.
#include "appdetail/hostkit/recording_sink.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "appdetail/interface_ids.h"
#include "appdetail/ref_ptr.h"
#include "support/expect_ref.h"
#include "support/raw_slots.h"

namespace {

using appdetail::hostkit::PostedMessage;
using appdetail::hostkit::RecordingSink;
using appdetail::RefPtr;
using testing_support::CallSlot;

// Create hands out the object with one reference, and adopt takes that one over without adding
// another, so tests start from a count of 1.
RefPtr<RecordingSink> NewSink() {
    RefPtr<RecordingSink> sink = RefPtr<RecordingSink>::adopt(RecordingSink::Create());
    EXPECT_TRUE(sink);
    return sink;
}

// The envelope only points at the bytes of `message`, so the vector must outlive it and must not
// grow while it is in use. The length field has 16 bits: longer messages would be cut by the cast.
ReportEnvelope EnvelopeFor(const std::vector<uint8_t>& message) {
    return ReportEnvelope{sizeof(ReportEnvelope), 1, 51, 4, static_cast<uint16_t>(message.size()), message.data()};
}

TEST(RecordingSink, StartsWithOneReferenceAndAnswersIUnknownOnly) {
    RefPtr<RecordingSink> sink = NewSink();
    EXPECT_REF(sink.get(), 1u);
    void* out = nullptr;
    EXPECT_EQ(sink->QueryInterface(IID_IUnknown, &out), S_OK);
    EXPECT_EQ(out, static_cast<IUnknown*>(sink.get()));
    EXPECT_REF(sink.get(), 2u);
    // The successful query added a reference, which nothing but `out` holds; without this release
    // the final count below would be 2.
    static_cast<IUnknown*>(out)->Release();

    // The sentinel is only compared, never followed. It tells a pointer left untouched from one
    // set to null.
    void* const sentinel = reinterpret_cast<void*>(0xdeadbeef);
    out = sentinel;
    EXPECT_EQ(sink->QueryInterface(IID_IServiceContext, &out), E_NOINTERFACE);
    EXPECT_EQ(out, sentinel) << "left as it was";
    EXPECT_EQ(sink->QueryInterface(IID_IUnknown, nullptr), E_POINTER);
    EXPECT_REF(sink.get(), 1u);
}

TEST(RecordingSink, CopiesTheEnvelopeAndMessageDuringTheCall) {
    RefPtr<RecordingSink> sink = NewSink();
    std::vector<uint8_t> message = {1, 2, 3, 4, 5};
    ReportEnvelope envelope = EnvelopeFor(message);
    envelope.thirdCode = 9;  // recorded as it came; the decoder judges
    EXPECT_EQ(sink->PostEnvelope(&envelope), S_OK);
    // Both the bytes and the envelope are overwritten after the call, so a sink that had kept
    // either pointer would now show 0xEE in its fields.
    std::fill(message.begin(), message.end(), 0xEE);
    std::memset(&envelope, 0xEE, sizeof envelope);

    std::vector<PostedMessage> posted = sink->Messages();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].envelopeSize, sizeof(ReportEnvelope));
    EXPECT_EQ(posted[0].firstCode, 1u);
    EXPECT_EQ(posted[0].secondCode, 51u);
    EXPECT_EQ(posted[0].thirdCode, 9u);
    EXPECT_EQ(posted[0].messageLength, 5u);
    EXPECT_EQ(posted[0].message, (std::vector<uint8_t>{1, 2, 3, 4, 5}));

    sink->Clear();
    EXPECT_EQ(sink->MessageCount(), 0u);
}

TEST(RecordingSink, RefusesAMissingEnvelopeOrMessage) {
    RefPtr<RecordingSink> sink = NewSink();
    EXPECT_EQ(sink->PostEnvelope(nullptr), E_POINTER);
    ReportEnvelope envelope = {sizeof(ReportEnvelope), 1, 51, 4, 60, nullptr};
    EXPECT_EQ(sink->PostEnvelope(&envelope), E_POINTER);
    EXPECT_EQ(sink->MessageCount(), 0u);
    // Still the same null message pointer: with length 60 it was refused, with length 0 it is
    // accepted and recorded.
    envelope.messageLength = 0;
    EXPECT_EQ(sink->PostEnvelope(&envelope), S_OK) << "an empty message needs no bytes";
    ASSERT_EQ(sink->MessageCount(), 1u);
    EXPECT_TRUE(sink->Messages()[0].message.empty());
}

TEST(RecordingSink, KeepsEveryPostFromSeveralThreads) {
    RefPtr<RecordingSink> sink = NewSink();
    const std::vector<uint8_t> message(60, 0x5A);
    std::vector<std::thread> threads;
    // Four threads post 500 times each, 2000 in all. They only read the shared `message`, and each
    // builds its own envelope. The captured references stay valid because every thread is joined
    // before the test ends.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            ReportEnvelope envelope = EnvelopeFor(message);
            for (int i = 0; i < 500; ++i) {
                sink->AddRef();
                sink->PostEnvelope(&envelope);
                sink->Release();
            }
        });
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(sink->MessageCount(), 2000u);
    EXPECT_REF(sink.get(), 1u);
}

TEST(RecordingSink, EverySlotAnswersAtItsPosition) {
    // Held as a plain pointer because the test gives up the last reference itself through slot 2;
    // a RefPtr would release it once more.
    RecordingSink* sink = RecordingSink::Create();
    ASSERT_NE(sink, nullptr);
    const void* raw = static_cast<INotificationSink*>(sink);
    void* out = nullptr;
    EXPECT_EQ(CallSlot<HRESULT>(raw, 0, &IID_IUnknown, &out), S_OK);
    EXPECT_EQ(out, raw);
    // The count runs 1 from Create, 2 after the query in slot 0, 3 here, then 2 after the release
    // in slot 2.
    EXPECT_EQ(CallSlot<ULONG>(raw, 1), 3u);
    EXPECT_EQ(CallSlot<ULONG>(raw, 2), 2u);
    EXPECT_EQ(CallSlot<HRESULT>(raw, 3), E_NOTIMPL);
    EXPECT_EQ(CallSlot<HRESULT>(raw, 4), E_NOTIMPL);
    const std::vector<uint8_t> message = {7};
    ReportEnvelope envelope = EnvelopeFor(message);
    EXPECT_EQ(CallSlot<HRESULT>(raw, 5, static_cast<const ReportEnvelope*>(&envelope)), S_OK);
    EXPECT_EQ(sink->MessageCount(), 1u);
    // From here the object is on its way out: the next release brings the count to 0, so the
    // message count has to be read before these two lines.
    EXPECT_EQ(CallSlot<ULONG>(raw, 2), 1u);
    EXPECT_EQ(CallSlot<ULONG>(raw, 2), 0u);
}

}  // namespace
