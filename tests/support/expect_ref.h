// EXPECT_REF(object, count): the references held on `object`, seen through
// one AddRef/Release pair (Release answers the count it leaves), must be
// `count`. A failure names the caller's file and line and both counts; more
// text can follow with <<, as after any EXPECT_.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

namespace testing_support {

template <class T>
::testing::AssertionResult HoldsReferences(const char* objectText, const char* countText, T* object,
                                           uint32_t expected) {
    if (object == nullptr) return ::testing::AssertionFailure() << objectText << " is null";
    object->AddRef();
    const uint32_t count = object->Release();
    if (count == expected) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << objectText << " holds " << count << " references, expected " << countText
                                         << " (" << expected << ")";
}

}  // namespace testing_support

#define EXPECT_REF(object, count) EXPECT_PRED_FORMAT2(::testing_support::HoldsReferences, object, count)
