// GuardedCall: the body's result passes through; an exception that escapes
// it becomes the answer the caller chose, never an exception.
#include "core/guarded_call.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

namespace {

using appdetail::GuardedCall;

// Differs from both kNoMemory and S_FALSE, so a wrong answer cannot pass for one of the other two.
constexpr HRESULT kFallback = static_cast<HRESULT>(0x80000001u);
constexpr HRESULT kNoMemory = E_OUTOFMEMORY;

struct Case {
    const char* label;
    void (*body)();
    HRESULT twoAnswers;  // GuardedCall(kFallback, kNoMemory, body)
};

// std::bad_array_new_length derives from std::bad_alloc, so it must land in the memory answer. The
// thrown int derives from nothing, so only a catch-all handler can turn it into kFallback.
const Case kCases[] = {
    {"no exception", [] {}, S_FALSE},
    {"std::bad_alloc", [] { throw std::bad_alloc(); }, kNoMemory},
    {"std::bad_array_new_length (a bad_alloc)", [] { throw std::bad_array_new_length(); }, kNoMemory},
    {"std::length_error", [] { throw std::length_error("too long"); }, kFallback},
    {"an int", [] { throw 7; }, kFallback},
};

TEST(GuardedCall, AnswersTheBodysResultOrTheChosenFallback) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.label);
        auto body = [&] {
            c.body();
            // A success code other than S_OK: a boundary that answered a fixed S_OK would show
            // here.
            return S_FALSE;
        };
        EXPECT_EQ(GuardedCall(kFallback, kNoMemory, body), c.twoAnswers);
        // The form with one answer does not set memory failures apart, so the two kNoMemory rows
        // expect kFallback here.
        const HRESULT oneAnswer = c.twoAnswers == S_FALSE ? S_FALSE : kFallback;
        EXPECT_EQ(GuardedCall(kFallback, body), oneAnswer) << "one answer for every exception";
    }
}

TEST(GuardedCall, IsNoexceptWhateverTheBody) {
    auto throwing = []() -> HRESULT { throw 1; };
    // The noexcept operator inspects the call without running it; the EXPECT_EQ below runs the
    // throwing body.
    static_assert(noexcept(GuardedCall(E_FAIL, throwing)), "the boundary never throws");
    static_assert(noexcept(GuardedCall(E_FAIL, E_OUTOFMEMORY, throwing)), "the boundary never throws");
    EXPECT_EQ(GuardedCall(E_FAIL, throwing), E_FAIL);
}

}  // namespace
