/*
 * Draws GUIDs from CreateGuid and checks that they differ from the zero GUID and from one another
 * and carry the marks of a random, version 4 GUID.
 */
#include "platform/guid.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

std::string Bytes(const GUID& g) {
    return std::string(reinterpret_cast<const char*>(&g), sizeof g);
}

TEST(CreateGuid, GivesDistinctNonZeroGuids) {
    std::set<std::string> seen;
    const GUID zero = {};
    for (int i = 0; i < 200; ++i) {
        GUID g = {};
        ASSERT_TRUE(appdetail::CreateGuid(&g));
        EXPECT_FALSE(appdetail::SameGuid(g, zero));
        seen.insert(Bytes(g));
    }
    EXPECT_EQ(seen.size(), 200u);
}

TEST(CreateGuid, MarksVersionFourAndTheStandardVariant) {
    // Holds for CoCreateGuid as well as for our own.
    for (int i = 0; i < 50; ++i) {
        GUID g = {};
        ASSERT_TRUE(appdetail::CreateGuid(&g));
        EXPECT_EQ(g.Data3 >> 12, 4) << "version nibble";
        // 0xC0 keeps the top two bits, which must read 10, so bytes 0x80 to 0xBF pass.
        EXPECT_EQ(g.Data4[0] & 0xC0, 0x80) << "variant bits";
    }
}

}  // namespace
